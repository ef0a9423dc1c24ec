#include "localDbFixture.h"

#include "oracle/oracleDataSet.h"
#include "oracle/oracleQuery.h"

#include <QSignalSpy>

namespace oracle::test {
namespace {

class DataSet : public EveryDriver<> {
protected:
    void SetUp() override
    {
        LocalDbTest::SetUp();
        session = &logOn();
        other = &logOn();
    }

    std::unique_ptr<TOracleDataSet> openOn(TOracleSession &on, const QString &sql)
    {
        auto dataSet = std::make_unique<TOracleDataSet>();
        dataSet->SetSession(&on);
        dataSet->SQL.SetText(sql);
        return dataSet;
    }

    QString nameInDatabase(int id)
    {
        return scalar(*other, QStringLiteral("select name from t where id = %1").arg(id)).toString();
    }

    TOracleSession *session = nullptr;
    TOracleSession *other = nullptr;
};

TEST_P(DataSet, FetchesOneReadBufferAtATime)
{
    createNumbered(*session, 120);
    auto rows = openOn(*session, "select id from t order by id");
    rows->SetQueryAllRecords(false);
    rows->SetReadBuffer(50);
    QSignalSpy fetched(rows.get(), &TOracleDataSet::rowsFetched);
    rows->Open();
    EXPECT_EQ(rows->RecordCount(), 50);
    EXPECT_FALSE(rows->AllFetched());
    rows->SetRecNo(50);
    EXPECT_EQ(rows->RecordCount(), 50) << "the 51st row is read only when asked for";
    rows->Next();
    EXPECT_EQ(rows->RecordCount(), 100);
    EXPECT_EQ(rows->FieldByName("ID").AsInteger(), 51);
    EXPECT_EQ(fetched.count(), 2);
    EXPECT_EQ(rows->MoveBy(200), 69) << "moving past the fetched rows reads on, up to the last row";
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(rows->MoveBy(-119), -119);
    EXPECT_EQ(rows->RecNo(), 1);
    rows->Last();
    EXPECT_EQ(rows->RecordCount(), 120);
    EXPECT_TRUE(rows->AllFetched());
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(rows->FieldByName("ID").AsInteger(), 120);

    rows->Close();
    rows->SetQueryAllRecords(true);
    rows->Open();
    EXPECT_EQ(rows->RecordCount(), 120);
}

TEST_P(DataSet, BreakBetweenTwoFetchesEndsTheReading)
{
    createNumbered(*session, 120);
    auto rows = openOn(*session, "select id from t order by id");
    rows->SetQueryAllRecords(false);
    rows->SetReadBuffer(50);
    rows->Open();
    session->BreakExecution();
    EXPECT_EQ(errorCodeOf([&] { rows->Last(); }), 1013);
    EXPECT_EQ(rows->RecordCount(), 50) << "the rows read before the break stay";
    EXPECT_TRUE(rows->AllFetched()) << "a cancelled query delivers no more rows";
    EXPECT_EQ(scalar(*session, "select count(*) from t").toInt(), 120) << "the session stays usable";
}

TEST_P(DataSet, NavigationAndTrimmedStrings)
{
    exec(*session, "create table p (k number(3), c char(6), v varchar2(10))");
    exec(*session, "insert into p values (1, 'ab', 'x  ')");
    exec(*session, "insert into p values (2, 'cd', null)");
    auto rows = openOn(*session, "select k, c, v from p order by k");
    rows->Open();
    EXPECT_TRUE(rows->Bof());
    EXPECT_EQ(rows->FieldByName("C").AsString(), "ab");
    EXPECT_EQ(rows->FieldByName("V").AsString(), "x");
    rows->Next();
    EXPECT_TRUE(rows->FieldByName("V").IsNull());
    EXPECT_FALSE(rows->Eof());
    rows->Next();
    EXPECT_TRUE(rows->Eof());
    EXPECT_EQ(rows->RecNo(), 2);
    EXPECT_EQ(rows->MoveBy(-5), -1);
    EXPECT_TRUE(rows->Bof());
    EXPECT_THROW(rows->FieldByName("NOPE"), EOracleMisuse);
}

TEST_P(DataSet, EditInsertDeleteWriteAtOnceAndRereadTheRow)
{
    createNumbered(*session, 3);
    auto rows = openOn(*session, "select rowid, id, name, upper(name) name_up, note from t order by id");
    rows->Open();
    ASSERT_TRUE(rows->CanModify());
    EXPECT_EQ(rows->UpdatingTable(), "t");

    rows->Edit();
    rows->FieldByName("NAME").SetAsString("changed");
    EXPECT_EQ(rows->State(), dsEdit);
    rows->Post();
    EXPECT_EQ(rows->FieldByName("NAME_UP").AsString(), "CHANGED") << "the row is re-read after post";
    session->Commit();
    EXPECT_EQ(nameInDatabase(1), "changed");

    rows->Insert();
    rows->FieldByName("ID").SetValue(10);
    rows->FieldByName("NAME").SetValue("new");
    rows->Post();
    EXPECT_EQ(rows->FieldByName("NOTE").AsString(), "fresh") << "the column default shows after the re-read";
    EXPECT_FALSE(rows->FieldByName("ROWID").IsNull());
    EXPECT_EQ(rows->RecordCount(), 4);

    rows->SetRecNo(3);
    const qlonglong deletedId = rows->FieldByName("ID").AsInteger();
    rows->Delete();
    EXPECT_EQ(rows->RecordCount(), 3);
    session->Commit();
    EXPECT_EQ(nameInDatabase(10), "new");
    EXPECT_EQ(scalar(*other, QStringLiteral("select count(*) from t where id = %1").arg(deletedId)).toInt(), 0);

    rows->Edit();
    rows->FieldByName("NAME").SetValue("dropped");
    rows->Cancel();
    EXPECT_NE(rows->FieldByName("NAME").AsString(), "dropped");
}

TEST_P(DataSet, DateTypedAsTextIsReadInTheSessionsDateFormat)
{
    exec(*session, "alter session set nls_date_format = 'DD.MM.YYYY'");
    exec(*session, "create table d (id number(3), made date)");
    auto rows = openOn(*session, "select rowid, id, made from d");
    rows->Open();
    rows->Insert();
    rows->FieldByName("ID").SetValue(1);
    rows->FieldByName("MADE").SetAsString("1.1.2011");
    rows->Post();
    auto stored = [&] {
        return scalar(*session, "select to_char(made, 'YYYY-MM-DD') from d where id = 1").toString();
    };
    EXPECT_EQ(stored(), "2011-01-01");

    rows->Edit();
    rows->FieldByName("MADE").SetAsString("29.2.2012");
    rows->Post();
    EXPECT_EQ(stored(), "2012-02-29");

    rows->Edit();
    rows->FieldByName("MADE").SetAsString("2012-13-01");
    EXPECT_NE(errorCodeOf([&] { rows->Post(); }), 0) << "a text that is no date is refused, not stored";
    rows->Cancel();
    EXPECT_EQ(stored(), "2012-02-29");

    TOracleQuery query;
    query.SetSession(session);
    query.SQL.SetText("select count(*) from d where made = :made");
    query.DeclareVariable("made", otDate);
    query.SetVariable("made", QStringLiteral("29.02.2012"));
    query.Execute();
    EXPECT_EQ(query.FieldAsString(0), "1") << "a date variable given as text";
}

TEST_P(DataSet, QueryWithoutRowIdIsReadOnly)
{
    createNumbered(*session, 1);
    auto rows = openOn(*session, "select id, name from t");
    rows->Open();
    EXPECT_FALSE(rows->CanModify());
    EXPECT_THROW(rows->Edit(), EOracleMisuse);
    EXPECT_THROW(rows->SetUpdatingTable("t where 1=1; drop table t"), EOracleError);
    EXPECT_NO_THROW(rows->SetUpdatingTable("system.\"T\""));
}

TEST_P(DataSet, LockedRowRefusesAnotherSessionsEdit)
{
    createNumbered(*session, 2);
    auto mine = openOn(*session, "select rowid, id, name from t order by id");
    auto theirs = openOn(*other, "select rowid, id, name from t order by id");
    mine->Open();
    theirs->Open();
    mine->Edit();
    try {
        theirs->Edit();
        FAIL() << "the second session could edit a locked row";
    } catch (const EOracleError &error) {
        EXPECT_EQ(error.ErrorCode(), 54);
    }
    EXPECT_EQ(theirs->State(), dsBrowse);
    mine->Post();
    session->Rollback();

    mine->SetLockingMode(lmNone);
    theirs->SetLockingMode(lmNone);
    mine->Edit();
    EXPECT_NO_THROW(theirs->Edit()) << "without locking nothing is locked on edit";
}

TEST_P(DataSet, CachedUpdatesWaitForApplyOrAreCancelled)
{
    createNumbered(*session, 3);
    auto rows = openOn(*session, "select rowid, id, name from t order by id");
    rows->SetCachedUpdates(true);
    rows->SetLockingMode(lmNone);
    rows->Open();
    rows->Edit();
    rows->FieldByName("NAME").SetValue("edited");
    rows->Post();
    rows->Next();
    rows->Delete();
    rows->Append();
    rows->FieldByName("ID").SetValue(4);
    rows->FieldByName("NAME").SetValue("added");
    rows->Post();
    EXPECT_TRUE(rows->UpdatesPending());
    EXPECT_FALSE(session->InTransaction()) << "nothing reaches the database before apply";

    rows->CancelUpdates();
    EXPECT_FALSE(rows->UpdatesPending());
    ASSERT_EQ(rows->RecordCount(), 3);
    rows->First();
    for (int id = 1; id <= 3; ++id, rows->Next())
        EXPECT_EQ(rows->FieldByName("NAME").AsString(), QStringLiteral("name%1").arg(id));

    rows->First();
    rows->Edit();
    rows->FieldByName("NAME").SetValue("edited");
    rows->Post();
    rows->Next();
    rows->Delete();
    rows->Append();
    rows->FieldByName("ID").SetValue(4);
    rows->FieldByName("NAME").SetValue("added");
    rows->Post();
    session->ApplyUpdates({rows.get()}, true);
    EXPECT_FALSE(rows->UpdatesPending());
    EXPECT_FALSE(session->InTransaction());
    EXPECT_EQ(nameInDatabase(1), "edited");
    EXPECT_EQ(scalar(*other, "select count(*) from t where id = 2").toInt(), 0);
    EXPECT_EQ(nameInDatabase(4), "added");
}

TEST_P(DataSet, FailedApplyKeepsChangesPendingAndUndoesThePartDone)
{
    createNumbered(*session, 2);
    auto rows = openOn(*session, "select rowid, id, name from t order by id");
    rows->SetCachedUpdates(true);
    rows->SetLockingMode(lmNone);
    rows->Open();
    rows->Edit();
    rows->FieldByName("NAME").SetValue("first");
    rows->Post();
    rows->Append();
    rows->FieldByName("ID").SetValue(2);  // duplicate key
    rows->Post();
    EXPECT_THROW(session->ApplyUpdates({rows.get()}, true), EOracleError);
    EXPECT_TRUE(rows->UpdatesPending());
    session->Commit();
    EXPECT_EQ(nameInDatabase(1), "name1");
}

TEST_P(DataSet, DetailFollowsTheMastersCurrentRecord)
{
    exec(*session, "create table dept (deptno number(2), dname varchar2(10))");
    exec(*session, "create table emp (empno number(4), ename varchar2(10), deptno number(2))");
    exec(*session, "insert into dept values (10, 'A')");
    exec(*session, "insert into dept values (20, 'B')");
    exec(*session, "insert into emp values (1, 'ONE', 10)");
    exec(*session, "insert into emp values (2, 'TWO', 20)");
    exec(*session, "insert into emp values (3, 'THREE', 20)");
    auto master = openOn(*session, "select deptno, dname from dept order by deptno");
    auto detail = openOn(*session, "select empno, ename from emp where deptno = :deptno order by empno");
    detail->DeclareVariable("DEPTNO", otInteger);
    detail->SetMaster(master.get());
    detail->SetMasterFields("DEPTNO");
    detail->SetDetailFields("DEPTNO");
    master->Open();
    ASSERT_TRUE(detail->Active());
    EXPECT_EQ(detail->RecordCount(), 1);
    EXPECT_EQ(detail->FieldByName("ENAME").AsString(), "ONE");
    master->Next();
    EXPECT_EQ(detail->RecordCount(), 2);
    EXPECT_EQ(detail->GetVariable("DEPTNO").toLongLong(), 20);

    master->DisableControls();
    master->First();
    EXPECT_EQ(detail->RecordCount(), 2) << "a master with its controls disabled does not move its detail";
    master->EnableControls();
    EXPECT_EQ(detail->RecordCount(), 1);
    master->Close();
    EXPECT_FALSE(detail->Active());

    master->Open();
    master->Last();
    detail->Close();
    detail->Open();  // opened by hand, it still takes the master's current values
    EXPECT_EQ(detail->RecordCount(), 2);
}

TEST_P(DataSet, QueryByExampleFiltersByTheTypedValues)
{
    createNumbered(*session, 30);
    auto rows = openOn(*session, "select rowid, id, name from t where id <= :top order by id");
    rows->DeclareVariable("top", otInteger);
    rows->SetVariable("top", 25);
    rows->SetQBEMode(true);
    rows->Open();
    EXPECT_EQ(rows->State(), dsQBE);
    EXPECT_EQ(rows->FieldNames(), QStringList({"ROWID", "ID", "NAME"}));
    rows->FieldByName("ID").SetAsString(">15");
    rows->FieldByName("NAME").SetAsString("name2%");
    rows->ExecuteQBE();
    EXPECT_EQ(rows->State(), dsBrowse);
    QList<qlonglong> ids;
    for (rows->First(); !rows->Eof(); rows->Next())
        ids.append(rows->FieldByName("ID").AsInteger());
    EXPECT_EQ(ids, QList<qlonglong>({20, 21, 22, 23, 24, 25}));

    rows->First();
    rows->Edit();  // rows found by example stay editable
    rows->FieldByName("NAME").SetValue("by example");
    rows->Post();
    EXPECT_EQ(rows->FieldByName("NAME").AsString(), "by example");

    rows->EnterQBE();
    EXPECT_EQ(rows->FieldByName("ID").AsString(), ">15") << "the criteria are kept";
}

INSTANTIATE_FOR_EVERY_DRIVER(DataSet);

}  // namespace
}  // namespace oracle::test
