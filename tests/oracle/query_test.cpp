#include "localDbFixture.h"

#include "oracle/oracleDataSet.h"

namespace oracle::test {
namespace {

using Query = EveryDriver<>;

TEST_P(Query, EveryTypeTravelsBothWays)
{
    TOracleSession &session = logOn();
    exec(session, "create table every (s varchar2(20), c char(5), i number(10), f number, d date, "
                  "l long, r raw(16), b blob, k clob)");
    const QDateTime date(QDate(2021, 12, 31), QTime(23, 59, 58), Qt::UTC);
    const QByteArray raw = QByteArray::fromHex("00ff10");
    const QByteArray blob(70000, '\x07');
    const QString longText = QString(40000, QLatin1Char('x'));
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into every values (:s, :c, :i, :f, :d, :l, :r, :b, :k)");
    const struct {
        const char *name;
        TOracleType type;
        QVariant value;
    } binds[] = {{"s", otString, QString("text")}, {"c", otChar, QString("ab")},
                 {"i", otInteger, qlonglong(-1234567890)}, {"f", otFloat, 2.5},
                 {"d", otDate, date}, {"l", otLong, longText}, {"r", otRaw, raw},
                 {"b", otBlob, blob}, {"k", otClob, QString("clob \u017e")}};
    for (const auto &bind : binds) {
        insert.DeclareVariable(bind.name, bind.type);
        insert.SetVariable(bind.name, bind.value);
    }
    insert.Execute();
    EXPECT_EQ(insert.RowsProcessed(), 1);

    TOracleQuery select;
    select.SetSession(&session);
    select.SQL.SetText("select s, c, i, f, d, l, r, b, k from every");
    select.Execute();
    ASSERT_FALSE(select.Eof());
    EXPECT_EQ(select.Field("S").toString(), "text");
    EXPECT_EQ(select.Field("C").toString(), "ab   ") << "a query keeps CHAR padding";
    EXPECT_EQ(select.Field("I").toLongLong(), -1234567890);
    EXPECT_EQ(select.FieldType(select.FieldIndex("I")), otInteger);
    EXPECT_DOUBLE_EQ(select.Field("F").toDouble(), 2.5);
    EXPECT_EQ(select.FieldType(select.FieldIndex("F")), otFloat);
    EXPECT_EQ(select.Field("D").toDateTime(), date);
    EXPECT_EQ(select.Field("L").toString(), longText);
    EXPECT_EQ(select.Field("R").toByteArray(), raw);
    EXPECT_EQ(select.Field("B").toByteArray(), blob);
    EXPECT_EQ(select.Field("K").toString(), QString("clob \u017e"));
    const TOracleType types[] = {otString, otChar, otInteger, otFloat, otDate, otLong, otRaw, otBlob, otClob};
    for (int i = 0; i < select.FieldCount(); ++i)
        EXPECT_EQ(select.FieldType(i), types[i]) << select.FieldName(i).toStdString();
    select.Next();
    EXPECT_TRUE(select.Eof());
}

TEST_P(Query, OutAndInOutVariablesOfABlock)
{
    TOracleSession &session = logOn();
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.Add("begin");
    block.SQL.Add("  :s := upper(:s) || '!';");
    block.SQL.Add("  :n := :n * 3; :f := 1 / 4; :d := to_date('2020-02-29', 'YYYY-MM-DD') + 1;");
    block.SQL.Add("  :r := hextoraw('ABCD'); :e := null;");
    block.SQL.Add("end;");
    block.DeclareVariable("s", otString);
    block.DeclareVariable("n", otInteger);
    block.DeclareVariable("f", otFloat);
    block.DeclareVariable("d", otDate);
    block.DeclareVariable("r", otRaw);
    block.DeclareVariable("e", otString);
    block.SetVariable("s", "abc");
    block.SetVariable("n", 14);
    block.SetVariable("e", "set before");
    block.Execute();
    EXPECT_EQ(block.GetVariable("s").toString(), "ABC!");
    EXPECT_EQ(block.GetVariable("n").toLongLong(), 42);
    EXPECT_DOUBLE_EQ(block.GetVariable("f").toDouble(), 0.25);
    EXPECT_EQ(block.GetVariable("d").toDateTime(), QDateTime(QDate(2020, 3, 1), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(block.GetVariable("r").toByteArray(), QByteArray::fromHex("abcd"));
    EXPECT_FALSE(block.GetVariable("e").isValid());
}

// A prepared statement executed again gets the variables' current values: those its last run
// gave back, those set since (also back to an earlier value), and none left from before.
TEST_P(Query, RepeatedExecuteBindsTheCurrentValues)
{
    TOracleSession &session = logOn();
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText("begin :n := :n + 1; end;");
    block.DeclareVariable("n", otInteger);
    block.SetVariable("n", 1);
    for (int run = 0; run < 3; ++run)
        block.Execute();
    EXPECT_EQ(block.GetVariable("n").toLongLong(), 4) << "each run starts from what the last gave back";
    block.SetVariable("n", 1);
    block.Execute();
    EXPECT_EQ(block.GetVariable("n").toLongLong(), 2);

    exec(session, "create table seen (v varchar2(10), d date)");
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into seen values (:v, :d)");
    insert.DeclareVariable("v", otString);
    insert.DeclareVariable("d", otDate);
    const QDateTime noon(QDate(2024, 5, 6), QTime(12, 0), Qt::UTC);
    const struct {
        QVariant value;
        QVariant date;
    } runs[] = {{"a", noon}, {"b", noon}, {"a", QVariant()}, {QVariant(), QVariant()}, {"a", noon}};
    for (const auto &run : runs) {
        insert.SetVariable("v", run.value);
        insert.SetVariable("d", run.date);
        insert.Execute();
    }
    insert.DeclareVariable("v", otString);  // declared again: no value; d keeps its own
    insert.Execute();
    TOracleQuery seen;
    seen.SetSession(&session);
    seen.SQL.SetText("select nvl(v, '-') || nvl(to_char(d, 'HH24'), '-') from seen order by rowid");
    QStringList stored;
    for (seen.Execute(); !seen.Eof(); seen.Next())
        stored.append(seen.FieldAsString(0));
    EXPECT_EQ(stored.join(','), "a12,b12,a-,--,a12,-12");
}

TEST_P(Query, ReturningIntoFillsOutVariables)
{
    TOracleSession &session = logOn();
    createNumbered(session, 2);
    TOracleQuery update;
    update.SetSession(&session);
    update.SQL.SetText("update t set name = upper(name) where id = :id returning name, rowid into :new_name, :rid");
    update.DeclareVariable("id", otInteger);
    update.DeclareVariable("new_name", otString);
    update.DeclareVariable("rid", otRowId);
    update.SetVariable("id", 2);
    update.Execute();
    EXPECT_EQ(update.GetVariable("new_name").toString(), "NAME2");
    EXPECT_FALSE(update.GetVariable("rid").toString().isEmpty());
    EXPECT_EQ(scalar(session, QStringLiteral("select id from t where rowid = '%1'")
                                  .arg(update.GetVariable("rid").toString())).toInt(), 2);
}

TEST_P(Query, UndeclaredVariableIsNotBound)
{
    TOracleSession &session = logOn();
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select :a + :b from dual");
    query.DeclareVariable("a", otInteger);
    query.SetVariable("a", 1);
    EXPECT_THROW(query.Execute(), EOracleError);
    EXPECT_EQ(query.ErrorCode(), 1008);
}

TEST_P(Query, RefCursorOpensADataSet)
{
    TOracleSession &session = logOn();
    createNumbered(session, 5);
    TOracleDataSet cursorRows;
    TOracleQuery block;
    block.SetSession(&session);
    block.SQL.SetText("begin open :c for select id, name from t where id > :low order by id; end;");
    block.DeclareVariable("c", otCursor);
    block.DeclareVariable("low", otInteger);
    block.SetVariable("low", 3);
    block.SetComplexVariable("c", &cursorRows);
    block.Execute();
    ASSERT_TRUE(cursorRows.Active());
    EXPECT_EQ(cursorRows.FieldNames(), QStringList({"ID", "NAME"}));
    EXPECT_EQ(cursorRows.FieldByName("id").AsInteger(), 4);
    cursorRows.Next();
    EXPECT_EQ(cursorRows.FieldByName("NAME").AsString(), "name5");
    cursorRows.Next();
    EXPECT_TRUE(cursorRows.Eof());
}

TEST_P(Query, ErrorKeepsCodeLineAndPosition)
{
    TOracleSession &session = logOn();
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.Add("select *");
    query.SQL.Add("  from no_such_table");
    try {
        query.Execute();
        FAIL() << "a missing table was accepted";
    } catch (const EOracleError &error) {
        EXPECT_EQ(error.ErrorCode(), 942);
        EXPECT_TRUE(error.Message().startsWith("ORA-00942: "));
        EXPECT_EQ(error.Line(), 2);
        EXPECT_EQ(error.Position(), 8);
    }
    EXPECT_EQ(query.ErrorCode(), 942);
    EXPECT_EQ(query.ErrorLine(), 2);
    EXPECT_EQ(query.ErrorPosition(), 8);
}

TEST_P(Query, CompileErrorsAreAWarningNotAnException)
{
    TOracleSession &session = logOn();
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("create or replace procedure broken is begin undefined_thing; end;");
    ASSERT_NO_THROW(query.Execute());
    EXPECT_TRUE(query.Warning());
    EXPECT_EQ(query.WarningCode(), 24344);
    EXPECT_EQ(scalar(session, "select status from user_objects where object_name = 'BROKEN'").toString(), "INVALID");

    query.SQL.SetText("create or replace procedure fine is begin null; end;");
    query.Execute();
    EXPECT_FALSE(query.Warning());
}

TEST_P(Query, RowsProcessedOfDmlAndQuery)
{
    TOracleSession &session = logOn();
    createNumbered(session, 10);
    EXPECT_EQ(exec(session, "update t set name = 'x' where id <= 4"), 4);
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select id from t order by id");
    query.Execute();
    while (!query.Eof())
        query.Next();
    EXPECT_EQ(query.RowsProcessed(), 10);
}

INSTANTIATE_FOR_EVERY_DRIVER(Query);

}  // namespace
}  // namespace oracle::test
