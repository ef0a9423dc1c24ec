#include "localDbFixture.h"

#include "oracle/oracleDataSet.h"

#include <algorithm>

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

// Each changed row gives its values, in order; the variable keeps the first, and a statement
// that changes nothing leaves NULL and no values.
TEST_P(Query, ReturningIntoOfSeveralRowsKeepsEveryValue)
{
    TOracleSession &session = logOn();
    createNumbered(session, 4);
    exec(session, QStringLiteral("alter table t add (changed date)"));
    TOracleQuery update;
    update.SetSession(&session);
    update.SQL.SetText("update t set name = upper(name), changed = date '2024-02-29' + id where id >= :low "
                       "returning id, name, changed into :ids, :names, :days");
    update.DeclareVariable("low", otInteger);
    update.DeclareVariable("ids", otInteger);
    update.DeclareVariable("names", otString);
    update.DeclareVariable("days", otDate);
    update.SetVariable("low", 2);
    update.Execute();
    EXPECT_EQ(update.RowsProcessed(), 3);
    const QVector<QVariant> ids = update.GetReturnedValues("ids");
    QList<int> sorted;
    for (const QVariant &id : ids)
        sorted.append(id.toInt());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, QList<int>({2, 3, 4}));
    const QVector<QVariant> names = update.GetReturnedValues("names");
    const QVector<QVariant> days = update.GetReturnedValues("days");
    ASSERT_EQ(names.size(), 3);
    ASSERT_EQ(days.size(), 3);
    for (qsizetype row = 0; row < ids.size(); ++row) {
        EXPECT_EQ(names[row].toString(), QStringLiteral("NAME%1").arg(ids[row].toInt()));
        EXPECT_EQ(days[row].toDateTime().date(), QDate(2024, 2, 29).addDays(ids[row].toInt()));
    }
    EXPECT_EQ(update.GetVariable("ids"), ids.first());
    EXPECT_EQ(update.GetVariable("names").toString(), names.first().toString());

    update.SetVariable("low", 10);
    update.Execute();
    EXPECT_EQ(update.RowsProcessed(), 0);
    EXPECT_TRUE(update.GetReturnedValues("ids").isEmpty());
    EXPECT_FALSE(update.GetVariable("names").isValid());

    TOracleQuery remove;
    remove.SetSession(&session);
    remove.SQL.SetText("delete from t where id <= :high returning name into :gone");
    remove.DeclareVariable("high", otInteger);
    remove.DeclareVariable("gone", otString);
    remove.SetVariable("high", 2);
    remove.Execute();
    QStringList gone;
    for (const QVariant &name : remove.GetReturnedValues("gone"))
        gone.append(name.toString());
    gone.sort();
    EXPECT_EQ(gone, QStringList({"NAME2", "name1"}));
}

// A key a BEFORE INSERT trigger takes from a sequence is what RETURNING INTO gives back.
TEST_P(Query, ReturningIntoGivesTheKeyATriggerSet)
{
    TOracleSession &session = logOn();
    exec(session, QStringLiteral("create table keyed (id number primary key, name varchar2(10))"));
    exec(session, QStringLiteral("create sequence keyed_seq start with 100"));
    exec(session, QStringLiteral("create trigger keyed_bi before insert on keyed for each row "
                                 "begin :new.id := keyed_seq.nextval; end;"));
    TOracleQuery insert;
    insert.SetSession(&session);
    insert.SQL.SetText("insert into keyed (name) values (:name) returning id, rowid into :id, :rid");
    insert.DeclareVariable("name", otString);
    insert.DeclareVariable("id", otInteger);
    insert.DeclareVariable("rid", otRowId);
    for (const char *name : {"first", "second"}) {
        insert.SetVariable("name", QString::fromLatin1(name));
        insert.Execute();
        EXPECT_EQ(scalar(session, QStringLiteral("select name from keyed where id = %1 and rowid = '%2'")
                                      .arg(insert.GetVariable("id").toInt())
                                      .arg(insert.GetVariable("rid").toString())).toString(),
                  QString::fromLatin1(name));
    }
    EXPECT_EQ(insert.GetVariable("id").toInt(), 101);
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

// A cursor column gives each row its own cursor, which stays readable after the rows behind
// it were fetched, whether a CURSOR expression or a function returning a REF CURSOR made it.
TEST_P(Query, CursorColumnOpensADataSetForEachRow)
{
    TOracleSession &session = logOn();
    createNumbered(session, 4);
    exec(session, QStringLiteral("create table parts (t_id number(10), part varchar2(10), made date)"));
    exec(session, QStringLiteral("insert into parts values (1, 'b', date '2024-01-02')"));
    exec(session, QStringLiteral("insert into parts values (1, 'a', null)"));
    exec(session, QStringLiteral("insert into parts values (3, 'c', date '2024-03-04')"));
    exec(session, QStringLiteral("create function parts_of(p_id number) return sys_refcursor is c sys_refcursor; "
                                 "begin open c for select part from parts where t_id = p_id order by part; "
                                 "return c; end;"));
    exec(session, QStringLiteral("create function count_of(c sys_refcursor) return number is n number := 0; "
                                 "v varchar2(10); begin loop fetch c into v; exit when c%notfound; n := n + 1; "
                                 "end loop; close c; return n; end;"));
    auto partsOf = [&](const std::shared_ptr<DriverCursor> &cursor) {
        TOracleDataSet rows;
        rows.SetSession(&session);
        rows.OpenCursor(cursor);
        QStringList parts;
        for (; !rows.Eof(); rows.Next()) {
            QString part = rows.FieldByName("PART").AsString();
            if (rows.FieldIndex("MADE") >= 0 && !rows.FieldByName("MADE").IsNull())
                part += rows.FieldByName("MADE").AsDateTime().toString("@MMdd");
            parts.append(part);
        }
        return parts.join(',');
    };

    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText("select t.id, cursor(select p.part, p.made from parts p where p.t_id = t.id order by p.part) "
                      "parts, parts_of(t.id) listed, count_of(cursor(select part from parts p where p.t_id = t.id)) "
                      "counted from t where t.id <= 3 order by t.id");
    query.Execute();
    ASSERT_EQ(query.FieldCount(), 4);
    EXPECT_EQ(query.FieldType(1), otCursor);
    EXPECT_EQ(query.FieldType(2), otCursor);
    QVector<std::shared_ptr<DriverCursor>> nested;
    QVector<std::shared_ptr<DriverCursor>> listed;
    QStringList counted;
    for (; !query.Eof(); query.Next()) {
        counted.append(query.FieldAsString(3));
        ASSERT_TRUE(query.FieldAsCursor("PARTS"));
        nested.append(query.FieldAsCursor("PARTS"));
        listed.append(query.FieldAsCursor("LISTED"));
        EXPECT_EQ(query.FieldAsString(1), "(CURSOR)");
    }
    ASSERT_EQ(nested.size(), 3);
    EXPECT_EQ(partsOf(nested[0]), "a,b@0102");
    EXPECT_EQ(partsOf(nested[1]), "");
    EXPECT_EQ(partsOf(nested[2]), "c@0304");
    EXPECT_EQ(partsOf(listed[0]), "a,b");
    EXPECT_EQ(partsOf(listed[2]), "c");
    EXPECT_EQ(counted, QStringList({"2", "0", "1"}));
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
