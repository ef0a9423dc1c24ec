// TIMESTAMP(9) keeps its nanoseconds through every path a value takes: literal, binds, PL/SQL,
// comparison, order, indexes and aggregates, beside the values older builds stored.
#include "engine_fixture.h"

#include "localdb/types/storage.h"

namespace localdb::test {
namespace {

class TimestampNanoseconds : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        user = makeUser("NANO");
        user->execute("alter session set nls_timestamp_format = 'YYYY-MM-DD HH24:MI:SS.FF9'");
        user->execute("create table t (id number, ts timestamp(9), t6 timestamp(6), d date)");
        user->execute("create unique index t_ts on t (ts)");
        // Rows without nanoseconds are stored as older builds stored them; the others beside them.
        const char *const values[] = {"2020-01-01 00:00:00.000000001", "2020-01-01 00:00:00",
                                      "2019-12-31 23:59:59.999999999", "2020-01-01 00:00:00.000001",
                                      "2020-01-01 00:00:00.000000999", "-4712-01-01 00:00:00.000000001",
                                      "9999-12-31 23:59:59.999999999"};
        int id = 0;
        for (const char *value : values)
            user->execute("insert into t (id, ts) values (" + std::to_string(++id) + ", to_timestamp('" + value +
                          "', 'SYYYY-MM-DD HH24:MI:SS.FF9'))");
    }

    std::string ids(const std::string &condition, const std::vector<std::pair<std::string, Value>> &binds = {})
    {
        return rows(*user, "select id from t where " + condition + " order by id", binds);
    }

    struct Case {
        const char *condition;
        const char *ids;  // "1|2": in order of id
    };
    void expectIds(const std::string &table, std::initializer_list<Case> cases)
    {
        for (const Case &c : cases) {
            std::string expected = c.ids;
            std::replace(expected.begin(), expected.end(), '|', '\n');
            EXPECT_EQ(rows(*user, "select id from " + table + " where " + c.condition + " order by id"), expected)
                << c.condition;
        }
    }

    std::shared_ptr<Session> user;
};

TEST_F(TimestampNanoseconds, LiteralsAndFormatsKeepEveryDigit)
{
    EXPECT_EQ(rows(*user, "select to_char(ts) from t where id in (1, 3) order by id"),
              "2020-01-01 00:00:00.000000001\n2019-12-31 23:59:59.999999999");
    EXPECT_EQ(rows(*user, "select to_char(ts, 'SYYYY-MM-DD HH24:MI:SS.FF9') from t where id = 6"),
              "-4712-01-01 00:00:00.000000001");
    EXPECT_EQ(rows(*user, "select to_char(timestamp '2020-01-01 00:00:00.000000001', 'FF9') from dual"), "000000001");
    EXPECT_EQ(rows(*user, "select to_char(ts, 'FF9-FF3-FF'), extract(second from ts) from t where id = 5"),
              "000000999-000-000000999|.000000999");
    EXPECT_EQ(rows(*user, "select to_char(to_timestamp('2020-01-01 00:00:00.123456789', 'YYYY-MM-DD HH24:MI:SS.FF9'), "
                          "'FF9') from dual"),
              "123456789");
}

TEST_F(TimestampNanoseconds, ComparesOrdersAndIsUniqueByItsNanoseconds)
{
    expectIds("t", {
        {"ts = timestamp '2020-01-01 00:00:00.000000001'", "1"},
        {"ts = timestamp '2020-01-01 00:00:00'", "2"},
        {"ts = date '2020-01-01'", "2"},
        {"ts > timestamp '2020-01-01 00:00:00'", "1|4|5|7"},
        {"ts >= timestamp '2020-01-01 00:00:00.000000001'", "1|4|5|7"},
        {"ts < timestamp '2020-01-01 00:00:00.000001'", "1|2|3|5|6"},
        {"ts <= date '2020-01-01'", "2|3|6"},
        {"ts between timestamp '2020-01-01 00:00:00.000000001' and timestamp '2020-01-01 00:00:00.000000999'", "1|5"},
        {"ts > (select min(ts) from t where id <> 6)", "1|2|4|5|7"},
        {"ts in (select ts from t where id in (1, 5))", "1|5"},
        {"ts > all (select ts from t where id in (1, 2, 3))", "4|5|7"},
        {"ts < any (select ts from t where id in (1, 2))", "2|3|6"},
    });
    EXPECT_EQ(rows(*user, "select id from t order by ts desc"),
              "7\n4\n5\n1\n2\n3\n6");
    // A branch of whole microseconds first: the other's nanoseconds still order the result.
    EXPECT_EQ(rows(*user, "select id, cast(ts as timestamp(6)) from t where id = 4 union all "
                          "select id, ts from t where id in (1, 2) order by 2"),
              "2|01-JAN-20 12.00.00.000000 AM\n1|01-JAN-20 12.00.00.000000001 AM\n4|01-JAN-20 12.00.00.000001 AM");
    EXPECT_EQ(rows(*user, "select to_char(min(ts), 'FF9'), to_char(max(ts), 'YYYY FF9') from t where id <> 6"),
              "999999999|9999 999999999");
    EXPECT_EQ(rows(*user, "select count(distinct ts), count(*) from t"), "7|7");
    // Values one nanosecond apart are two keys; the same nanosecond again is refused.
    user->execute("insert into t (id, ts) values (8, timestamp '2020-01-01 00:00:00.000000002')");
    EXPECT_EQ(errorOf(*user, "insert into t (id, ts) values (9, timestamp '2020-01-01 00:00:00.000000001')"), 1);
}

TEST_F(TimestampNanoseconds, BindsAndPlsqlCarryNanoseconds)
{
    const Value fine = Value::timestamp({2020, 1, 1, 0, 0, 0, 1});
    EXPECT_EQ(ids("ts = :b", {{"B", fine}}), "1");
    EXPECT_EQ(ids("ts > :b", {{"B", fine}}), "4\n5\n7");
    // A column of whole microseconds against a bind with nanoseconds.
    user->execute("update t set t6 = ts, d = ts where id in (1, 2, 4)");
    EXPECT_EQ(ids("t6 > :b", {{"B", fine}}), "4");
    EXPECT_EQ(ids("t6 >= :b", {{"B", fine}}), "4");
    EXPECT_EQ(ids("t6 < :b", {{"B", fine}}), "1\n2");
    EXPECT_EQ(ids("d <= :b", {{"B", fine}}), "1\n2\n4");

    auto insert = user->prepare("insert into t (id, ts) values (10, :v) returning ts into :back");
    insert->bind("V", Value::timestamp({2021, 6, 30, 12, 0, 0, 123456789}));
    insert->bind("BACK", Value::null(OraType::Timestamp));
    insert->execute();
    EXPECT_EQ(insert->boundValue("BACK").asDateTime().nanosecond, 123456789);
    auto query = user->prepare("select ts from t where id = 10");
    query->execute();
    std::vector<Value> row;
    ASSERT_TRUE(query->fetch(row));
    EXPECT_EQ(row[0].asDateTime(), (DateTime{2021, 6, 30, 12, 0, 0, 123456789}));

    user->execute("create table log (at timestamp(9))");
    user->execute(R"(declare
  v timestamp(9) := timestamp '2020-01-01 00:00:00.000000007';
  w timestamp(9);
begin
  insert into log values (v);
  select at into w from log;
  if w = v and w > timestamp '2020-01-01 00:00:00.000000006' then
    w := w + interval '0.000000001' second;
    insert into log values (w);
  end if;
end;)");
    EXPECT_EQ(rows(*user, "select to_char(at) from log order by at"),
              "2020-01-01 00:00:00.000000007\n2020-01-01 00:00:00.000000008");
}

TEST_F(TimestampNanoseconds, FewerDigitsRoundTheFraction)
{
    user->execute("create table r (t6 timestamp(6), t0 timestamp(0), t3 timestamp(3), d date)");
    user->execute("insert into r select ts, ts, ts, ts from t where id = 3");
    EXPECT_EQ(rows(*user, "select to_char(t6), to_char(t0), to_char(t3), to_char(d, 'YYYY-MM-DD HH24:MI:SS') from r"),
              "2020-01-01 00:00:00.000000000|2020-01-01 00:00:00.000000000|2020-01-01 00:00:00.000000000|"
              "2019-12-31 23:59:59");
    EXPECT_EQ(rows(*user, "select to_char(cast(timestamp '2020-01-01 00:00:00.0000005' as timestamp(6))), "
                          "to_char(cast(timestamp '2020-01-01 00:00:00.0000004' as timestamp(6))) from dual"),
              "2020-01-01 00:00:00.000001000|2020-01-01 00:00:00.000000000");
    EXPECT_EQ(errorOf(*user, "insert into r (t6) select ts from t where id = 7"), 1841);  // rounds past 9999
    // A PL/SQL variable rounds as a column does.
    user->execute(R"(declare
  t6 timestamp(6) := timestamp '2019-12-31 23:59:59.9999995';
  t0 timestamp(0);
  s3 interval day to second(3) := interval '0.0015' second;
  t9 timestamp(9);
begin
  t0 := t6 - interval '0.5' second;
  t9 := timestamp '2020-01-01 00:00:00' + s3;
  insert into r (t6, t0, t3) values (t6, t0, t9);
end;)");
    EXPECT_EQ(rows(*user, "select to_char(t6), to_char(t0), to_char(t3) from r where d is null"),
              "2020-01-01 00:00:00.000000000|2020-01-01 00:00:00.000000000|2020-01-01 00:00:00.002000000");
}

TEST_F(TimestampNanoseconds, IntervalsToTheNanosecond)
{
    user->execute("create table spans (id number, took interval day(2) to second(9))");
    user->execute("insert into spans select id, ts - timestamp '2020-01-01 00:00:00' from t where id in (1, 2, 3, 5)");
    EXPECT_EQ(rows(*user, "select id, took from spans order by took"),
              "3|-000000000 00:00:00.000000001\n2|+000000000 00:00:00.000000\n1|+000000000 00:00:00.000000001\n"
              "5|+000000000 00:00:00.000000999");
    expectIds("spans", {
        {"took > interval '0' second", "1|5"},
        {"took < interval '0.000000999' second", "1|2|3"},
        {"took = interval '0.000000001' second", "1"},
        {"took = (select max(took) from spans)", "5"},
        {"timestamp '2020-01-01 00:00:00' + took = (select ts from t where id = 5)", "5"},
    });
    EXPECT_EQ(rows(*user, "select extract(second from took) from spans where id = 5"), ".000000999");
    // SECOND(6) rounds the fraction as TIMESTAMP(6) does.
    user->execute("create table coarse (took interval day to second(6))");
    user->execute("insert into coarse select took from spans where id in (3, 5)");
    EXPECT_EQ(rows(*user, "select took from coarse order by took"),
              "+000000000 00:00:00.000000\n+000000000 00:00:00.000001");
}

}  // namespace
}  // namespace localdb::test
