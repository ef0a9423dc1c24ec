// Analytic (OVER) functions, ORDER SIBLINGS BY and SUM / AVG see NUMBERs beyond 15 digits and
// TIMESTAMPs with nanoseconds as their plain aggregates and ORDER BY do: by value, exactly, and
// past 64 bits.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

class AnalyticExact : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        user = makeUser("WIDE");
        // Each group mixes values stored as INTEGERs or REALs with values stored as keys (beyond
        // 15 digits, below a microsecond), inserted in an order that sorts neither way.
        user->execute("create table mw (id number, g number, x number, ts timestamp(9))");
        const char *const rowsOf[] = {
            "1, 1, 12345678901234567890, timestamp '2020-01-01 00:00:00.000000001'",
            "2, 1, 1, timestamp '2020-01-01 00:00:00.5'",
            "3, 1, 123456789012345678901, timestamp '2020-01-01 00:00:00'",
            "4, 1, -5, timestamp '2019-12-31 23:59:59.999999999'",
            "5, 2, 0.1234567890123456, timestamp '2020-01-01 00:00:00.000000999'",
            "6, 2, 0.5, timestamp '2020-01-01 00:00:00.000001'",
            "7, 2, 0.2, timestamp '2020-01-02 00:00:00'",
        };
        for (const char *row : rowsOf)
            user->execute(std::string("insert into mw values (") + row + ")");
    }

    struct Case {
        const char *query;
        const char *expected;  // rows joined by '\n', columns by '|'
    };
    void expectRows(std::initializer_list<Case> cases)
    {
        for (const Case &c : cases) {
            try {
                EXPECT_EQ(rows(*user, c.query), c.expected) << c.query;
            } catch (const Error &error) {
                ADD_FAILURE() << c.query << ": " << error.what();
            }
        }
    }

    std::shared_ptr<Session> user;
};

TEST_F(AnalyticExact, NumbersBeyondFifteenDigitsOverAWindow)
{
    expectRows({
        {"select g, to_char(sum(x) over (partition by g)) from mw where id in (1, 2, 5, 6) order by id",
         "1|12345678901234567891\n1|12345678901234567891\n2|.6234567890123456\n2|.6234567890123456"},
        {"select distinct g, to_char(avg(x) over (partition by g)) from mw order by g",
         "1|33950616978395061696.75\n2|.27448559633744853333333333333333333333"},
        {"select distinct g, to_char(max(x) over (partition by g)), to_char(min(x) over (partition by g)) from mw "
         "order by g",
         "1|123456789012345678901|-5\n2|.5|.1234567890123456"},
        {"select distinct to_char(sum(x) over ()), count(x) over () from mw", "135802467913580246787.8234567890123456|7"},
        // A running sum adds the rows in the values' order.
        {"select id, to_char(sum(x) over (partition by g order by x)) from mw order by id",
         "1|12345678901234567886\n2|-4\n3|135802467913580246787\n4|-5\n5|.1234567890123456\n6|.8234567890123456\n"
         "7|.3234567890123456"},
        // A moving frame takes rows back out of the sum and out of the minimum.
        {"select id, to_char(sum(x) over (order by id rows between 1 preceding and current row)), "
         "to_char(min(x) over (order by id rows between 1 preceding and current row)) from mw order by id",
         "1|12345678901234567890|12345678901234567890\n2|12345678901234567891|1\n3|123456789012345678902|1\n"
         "4|123456789012345678896|-5\n5|-4.8765432109876544|-5\n6|.6234567890123456|.1234567890123456\n7|.7|.2"},
        {"select id, rank() over (order by x), row_number() over (partition by g order by x desc), "
         "count(x) over (order by x range between unbounded preceding and current row) from mw order by id",
         "1|6|2|6\n2|5|3|5\n3|7|1|7\n4|1|4|1\n5|2|3|2\n6|4|1|4\n7|3|2|3"},
        {"select id, nvl(lag(id) over (order by x), 0), to_char(lead(x) over (order by x)), "
         "first_value(id) over (partition by g order by x desc) from mw order by id",
         "1|2|123456789012345678901|3\n2|6|12345678901234567890|3\n3|1||3\n4|0|.1234567890123456|3\n"
         "5|4|.2|6\n6|7|1|6\n7|5|.5|6"},
    });
}

TEST_F(AnalyticExact, TimestampsWithNanosecondsOverAWindow)
{
    expectRows({
        {"select distinct g, to_char(max(ts) over (partition by g), 'DD HH24:MI:SS.FF9'), "
         "to_char(min(ts) over (partition by g), 'DD HH24:MI:SS.FF9') from mw order by g",
         "1|01 00:00:00.500000000|31 23:59:59.999999999\n2|02 00:00:00.000000000|01 00:00:00.000000999"},
        {"select id, row_number() over (order by ts), rank() over (partition by g order by ts desc), "
         "count(*) over (order by ts rows between unbounded preceding and current row) from mw order by id",
         "1|3|2|3\n2|6|1|6\n3|2|3|2\n4|1|4|1\n5|4|3|4\n6|5|2|5\n7|7|1|7"},
        {"select id, to_char(min(ts) over (order by id rows between 1 preceding and current row), "
         "'DD HH24:MI:SS.FF9') from mw order by id",
         "1|01 00:00:00.000000001\n2|01 00:00:00.000000001\n3|01 00:00:00.000000000\n4|31 23:59:59.999999999\n"
         "5|31 23:59:59.999999999\n6|01 00:00:00.000000999\n7|01 00:00:00.000001000"},
        {"select distinct g, to_char(extract(second from min(ts - timestamp '2020-01-01 00:00:00') over "
         "(partition by g))) from mw where id <> 7 order by g",
         "1|-.000000001\n2|.000000999"},
    });
}

TEST_F(AnalyticExact, OrderSiblingsByValue)
{
    // Every row of group 1 is a root with the rows of group 2 as its children.
    expectRows({
        {"select id from mw start with g = 1 connect by prior g = g - 1 order siblings by x",
         "4\n5\n7\n6\n2\n5\n7\n6\n1\n5\n7\n6\n3\n5\n7\n6"},
        {"select id from mw start with g = 1 connect by prior g = g - 1 order siblings by ts desc",
         "2\n7\n6\n5\n1\n7\n6\n5\n3\n7\n6\n5\n4\n7\n6\n5"},
    });
}

TEST_F(AnalyticExact, SumAndAveragePastSixtyFourBits)
{
    user->execute("create table so (a number(18))");
    user->execute("insert into so select 999999999999999999 from dual connect by level <= 20");
    user->execute("create table si (i integer, g number)");
    user->execute("insert into si values (9223372036854775807, 1)");
    user->execute("insert into si values (9223372036854775807, 1)");
    user->execute("insert into si values (-9223372036854775808, 2)");
    user->execute("insert into si values (-9223372036854775808, 2)");
    expectRows({
        {"select to_char(sum(a)), to_char(avg(a)) from so", "19999999999999999980|999999999999999999"},
        {"select a, to_char(sum(a)) from so group by a", "999999999999999999|19999999999999999980"},
        {"select distinct to_char(sum(a) over ()), to_char(avg(a) over ()) from so",
         "19999999999999999980|999999999999999999"},
        {"select to_char(max(s)) from (select sum(a) over (order by a rows unbounded preceding) s from so)", "19999999999999999980"},
        {"select g, to_char(sum(i)), to_char(avg(i)) from si group by g order by g",
         "1|18446744073709551614|9223372036854775807\n2|-18446744073709551616|-9223372036854775808"},
        {"select to_char(sum(i)) from si", "-2"},
        {"select distinct g, to_char(sum(i) over (partition by g)) from si order by g",
         "1|18446744073709551614\n2|-18446744073709551616"},
    });
}

}  // namespace
}  // namespace localdb::test
