// Statements that once ended the process: wrong argument counts, runaway recursion, deep
// nesting, unbounded strings and overflowing numbers. Each must end in a result or an ORA error.
#include "engine_fixture.h"

#include "localdb/error.h"

#include <pthread.h>

#include <functional>
#include <map>
#include <string>

namespace localdb::test {
namespace {

std::string callWithArguments(const std::string &name, int count)
{
    std::string sql = name + "(";
    for (int i = 0; i < count; ++i)
        sql += i ? ", 1" : "1";
    return sql + ")";
}

class LimitsTest : public EngineTest {
protected:
    void expectErrorsOnAnyStack(const std::vector<std::pair<std::string, int>> &cases);
};

std::string repeated(const std::string &piece, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += piece;
    return out;
}

// Runs `work` on a thread with a stack of `stackBytes`, as a worker of the program has.
void onThreadWithStack(size_t stackBytes, const std::function<void()> &work)
{
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    pthread_attr_setstacksize(&attributes, stackBytes);
    pthread_t thread;
    auto run = [](void *argument) -> void * {
        (*static_cast<const std::function<void()> *>(argument))();
        return nullptr;
    };
    ASSERT_EQ(pthread_create(&thread, &attributes, run, const_cast<std::function<void()> *>(&work)), 0);
    pthread_join(thread, nullptr);
    pthread_attr_destroy(&attributes);
}

// Each statement ends in its error on the main thread and on a worker's small stack, and the
// session answers afterwards.
void LimitsTest::expectErrorsOnAnyStack(const std::vector<std::pair<std::string, int>> &cases)
{
    for (size_t stack : {size_t(0), size_t(512 * 1024)}) {
        auto runAll = [&] {
            for (const auto &[sql, code] : cases)
                EXPECT_EQ(errorOf(*sys, sql), code) << sql.substr(0, 60) << " on stack " << stack;
            EXPECT_EQ(rows(*sys, "select 1 + 1 from dual"), "2");
        };
        if (stack == 0)
            runAll();
        else
            onThreadWithStack(stack, runAll);
    }
}

TEST_F(LimitsTest, EveryFunctionChecksItsArgumentCountFirst)
{
    // SYSDATE, USER and UID take no parentheses at all, and TRIM and EXTRACT have syntax of
    // their own: the parser refuses those calls as Oracle's does.
    const std::map<std::string, std::pair<int, int>> ownSyntax = {
        {"TRIM", {936, 907}}, {"EXTRACT", {905, 905}}, {"SYSDATE", {0, 923}}, {"USER", {0, 923}}, {"UID", {0, 923}}};
    auto expectCount = [&](const std::string &name, int minArguments, int maxArguments, const std::string &over) {
        auto special = ownSyntax.find(name);
        if (minArguments > 0) {
            EXPECT_EQ(errorOf(*sys, "select " + callWithArguments(name, 0) + over + " from dual"),
                      special != ownSyntax.end() ? special->second.first : 909)
                << name;
        }
        if (maxArguments >= 0) {
            EXPECT_EQ(errorOf(*sys, "select " + callWithArguments(name, maxArguments + 1) + over + " from dual"),
                      special != ownSyntax.end() ? special->second.second : 939)
                << name;
        }
    };
    for (const FunctionDef &function : allFunctions())
        expectCount(function.name, function.minArguments, function.maxArguments, "");
    for (const WindowFunction &function : allWindowFunctions())
        expectCount(std::string(function.name), function.minArguments, function.maxArguments, " over (order by 1)");
    EXPECT_EQ(errorOf(*sys, "select substr('a') from dual"), 938);
    EXPECT_EQ(errorOf(*sys, "begin dbms_output.put_line(nvl()); end;"), 909);
    EXPECT_EQ(errorOf(*sys, "begin dbms_output.put_line(round(1, 2, 3)); end;"), 939);
}

// Each runaway recursion stops at Oracle's 50 recursive SQL levels, and the session goes on.
TEST_F(LimitsTest, RunawayRecursionStopsAtFiftyLevels)
{
    sys->execute("create table sys.rt(n number)");
    sys->execute("create or replace trigger sys.rt_again after insert on sys.rt for each row "
                 "begin insert into sys.rt values (:new.n + 1); end;");
    sys->execute("create or replace function sys.deeper(n number) return number is r number; "
                 "begin select sys.deeper(n + 1) into r from dual; return r; end;");
    sys->execute("create or replace procedure sys.again(n number) is "
                 "begin execute immediate 'begin sys.again(' || (n + 1) || '); end;'; end;");
    for (const char *runaway : {"insert into sys.rt values (1)", "select sys.deeper(1) from dual", "begin sys.again(1); end;"}) {
        // A worker's small stack ends the recursion sooner, with the error of the guard that
        // sees it first: ORA-00036, ORA-04030 (SQL), ORA-06500 (PL/SQL run) or PLS-00102 (PL/SQL
        // parser).
        onThreadWithStack(256 * 1024, [&] {
            const int code = errorOf(*sys, runaway);
            EXPECT_TRUE(code == 36 || code == 4030 || code == 6500 || code == 6550)
                << runaway << " on a small stack: " << code;
        });
        try {
            auto statement = sys->prepare(runaway);
            statement->execute();
            std::vector<Value> row;
            while (statement->fetch(row)) {
            }
            ADD_FAILURE() << runaway << " ran without end";
        } catch (const Error &error) {
            EXPECT_NE(std::string(error.what()).find("ORA-00036: maximum number of recursive SQL levels (50) exceeded"),
                      std::string::npos)
                << runaway << ": " << error.what();
        }
        EXPECT_EQ(rows(*sys, "select count(*) from sys.rt"), "0") << runaway;
        EXPECT_EQ(rows(*sys, "select 1 + 1 from dual"), "2") << runaway;
    }
}

// Nesting far beyond any real statement ends in an ORA error before the stack does, on the
// main thread and on a worker's small stack; the session stays usable.
TEST_F(LimitsTest, DeepNestingEndsInAnErrorOnAnyStack)
{
    const int n = 20000;  // three times what overflowed an 8 MiB stack in a release build
    const std::vector<std::pair<std::string, int>> cases = {
        {"select " + repeated("(", n) + "1" + repeated(")", n) + " from dual", 4030},
        {"select " + repeated("- ", n) + "1 from dual", 4030},
        {"select " + repeated("abs(", n) + "1" + repeated(")", n) + " from dual", 4030},
        {"select 1 from dual where " + repeated("not ", n) + "1 = 1", 4030},
        {"select " + repeated("(select ", n) + "1" + repeated(" from dual)", n) + " from dual", 4030},
        {repeated("begin ", n) + "null;" + repeated(" end;", n), 6550},
        {"begin if 1 = 1 then " + repeated("if 1 = 1 then ", n) + "null;" + repeated(" end if;", n) + " end if; end;", 6550},
        {"declare function f(n number) return number is begin if n > 0 and not (n is null) then"
         " return f(n + 1) + 1; end if; return 0; end; begin dbms_output.put_line(f(1)); end;",
         6500},
    };
    expectErrorsOnAnyStack(cases);
}

// Nesting in FROM, chains of joins and of WITH subqueries, and statements past SQLite's own
// limits: each ends in a clear ORA error (never ORA-00600) or runs, on any stack.
TEST_F(LimitsTest, NestedSourcesAndSqliteLimitsEndInOracleErrors)
{
    sys->execute("create table sys.mt (a number)");
    const std::string parens = repeated("(", 16400) + "dual" + repeated(")", 16400);
    std::string nestedJoins = "select 1 from dual d0";
    for (int i = 1; i < 5000; ++i)
        nestedJoins += " join (dual d" + std::to_string(i);
    nestedJoins += " join dual dx on 1 = 1" + repeated(") on 1 = 1", 4999);
    std::string joinChain = "select count(*) from dual d0";
    for (int i = 1; i < 30000; ++i)
        joinChain += " join dual d" + std::to_string(i) + " on 1 = 1";
    std::string withChain = "with q0 as (select 1 x from dual)";
    for (int i = 1; i < 30000; ++i)
        withChain += ", q" + std::to_string(i) + " as (select x + 1 x from q" + std::to_string(i - 1) + ")";
    withChain += " select x from q29999";
    std::string manyJoins = "select count(*) from dual d0";
    for (int i = 1; i < 300; ++i)
        manyJoins += " join dual d" + std::to_string(i) + " on 1 = 1";
    std::string branches = "select 0 from dual";
    std::string items = "0", binds = ":b0";
    for (int i = 1; i < 3000; ++i) {
        branches += " union all select " + std::to_string(i) + " from dual";
        items += ", " + std::to_string(i);
        binds += ", :b" + std::to_string(i);
    }
    const std::vector<std::pair<std::string, int>> cases = {
        {"select 1 from " + parens, 4030},
        {"create view sys.deep_v as select 1 x from " + parens, 4030},
        {"merge into sys.mt using " + parens + " on (1 = 1) when matched then update set a = 1", 4030},
        {nestedJoins, 4030},
        {joinChain, 4030},
        {withChain, 4030},
        {manyJoins, 4030},
        {branches, 4030},
        {"select " + items + " from dual", 1792},
        {"select " + binds + " from dual", 1792},
        // A bare value is no condition: CONNECT BY LEVEL would never end.
        {"select count(*) from dual connect by level", 920},
    };
    expectErrorsOnAnyStack(cases);
    // Within the limits the same shapes run.
    EXPECT_EQ(rows(*sys, "select count(*) from " + repeated("(", 200) + "dual" + repeated(")", 200)), "1");
    std::string shortChain = "with q0 as (select 1 x from dual)";
    for (int i = 1; i < 500; ++i)
        shortChain += ", q" + std::to_string(i) + " as (select x + 1 x from q" + std::to_string(i - 1) + ")";
    EXPECT_EQ(rows(*sys, shortChain + " select x from q499"), "500");
}

// A chain of WITH subqueries that pass their columns on reads its first link straight, so
// that its length is no nesting at all, on any stack.
TEST_F(LimitsTest, ChainsOfWithSubqueriesPassingColumnsOnRunOnAnyStack)
{
    std::string chain = "with q0 as (select 1 x, 2 y from dual)";
    for (int i = 1; i < 30000; ++i)
        chain += ", q" + std::to_string(i) + (i % 3 == 0 ? " as (select y x, x y from q" : " as (select * from q") +
                 std::to_string(i - 1) + ")";
    chain += " select x, y from q29999";
    for (size_t stack : {size_t(0), size_t(512 * 1024)}) {
        auto run = [&] { EXPECT_EQ(rows(*sys, chain), "2|1") << "on stack " << stack; };
        if (stack == 0)
            run();
        else
            onThreadWithStack(stack, run);
    }
}

// Legal statements that once translated into SQL nested too deeply for SQLite.
TEST_F(LimitsTest, LongChainsOfLegalSqlRun)
{
    sys->execute("create table sys.branch(n number)");
    sys->execute("insert into sys.branch values (1)");
    std::string unionAll = "select n from sys.branch";
    for (int i = 1; i < 16; ++i)
        unionAll += (i % 2 ? " union all select n + " : " union select n + ") + std::to_string(i) + " from sys.branch";
    EXPECT_EQ(rows(*sys, "select count(*), sum(n) from (" + unionAll + ")"), "16|136");
    std::string conditions = "n = 1";
    for (int i = 0; i < 1000; ++i)
        conditions += " and n < " + std::to_string(i + 2);
    EXPECT_EQ(rows(*sys, "select count(*) from sys.branch where " + conditions), "1");
    EXPECT_EQ(rows(*sys, "select count(*) from sys.branch where " + repeated("n = 0 or ", 1000) + "n = 1"), "1");
    EXPECT_EQ(rows(*sys, "select n" + repeated(" + n", 500) + " - 2 * (n + 1) * 3, 10 - (2 + 3) - n from sys.branch"),
              "489|4");
    sys->execute("delete from sys.branch where " + conditions + " and rownum <= 1");
    EXPECT_EQ(rows(*sys, "select count(*) from sys.branch"), "0");
}

// Chains of a hundred thousand operators are parsed, translated and freed in loops: each
// ends in its result or an ORA error, never in a crash, and costs no stack per term (so the
// same holds on a worker's small stack).
TEST_F(LimitsTest, HundredThousandTermChainsEndCleanly)
{
    const int n = 100000;
    sys->execute("create table sys.branch(n number)");
    sys->execute("insert into sys.branch values (1)");
    sys->execute("create table sys.words(w varchar2(10))");
    sys->execute("insert into sys.words values ('a')");
    const std::string sum = "n" + repeated(" + n", n - 1);
    onThreadWithStack(512 * 1024, [&] {
        EXPECT_EQ(rows(*sys, "select count(*) from sys.branch where " + repeated("n = 0 or ", n) + "n = 1"), "1");
        EXPECT_EQ(rows(*sys, "select count(*) from sys.branch where " + repeated("n > 0 and ", n) + "n = 1"), "1");
        EXPECT_EQ(rows(*sys, "select length(w" + repeated(" || w", 3999) + ") from sys.words"), "4000");
        // NUMBER terms whose digits are not bounded are added in decimal as a balanced tree.
        EXPECT_EQ(rows(*sys, "select " + sum + " from sys.branch"), std::to_string(n));
        EXPECT_EQ(errorOf(*sys, "select " + sum + " from sys.no_such_table"), 942);
        EXPECT_EQ(errorOf(*sys, "select " + repeated("n * ", n) + "n from sys.no_such_table"), 942);
        EXPECT_EQ(errorOf(*sys, "select " + repeated("w || ", n) + "w from sys.no_such_table"), 942);
        EXPECT_EQ(errorOf(*sys, "begin if " + repeated("1 = 1 and ", n) + "1 = 2 then null; end if; end;"), 0);
    });
    EXPECT_EQ(rows(*sys, "select 1 + 1 from dual"), "2");
}

// Strings stop at Oracle's limits (4,000 bytes in SQL, 32,767 in PL/SQL) and numbers kept
// in 64 or 32 bits raise Oracle's overflow errors instead of wrapping.
TEST_F(LimitsTest, StringLimitsAndOverflows)
{
    const std::vector<std::pair<std::string, std::string>> results = {
        {"select length(lpad('x', 300000000)), length(rpad('x', 1e9, 'ab')) from dual", "4000|4000"},
        {"select length(lpad('x', 4000) || '') from dual", "4000"},
        {"select length(rpad('\u00e9', 4000, '\u00e9')), lengthb(rpad('a', 4000, '\u00e9')) from dual", "2000|3999"},
        {"select to_dsinterval('100000 23:59:59') from dual", "+000100000 23:59:59.000000"},
    };
    for (const auto &[sql, expected] : results)
        EXPECT_EQ(rows(*sys, sql), expected) << sql;
    const std::vector<std::pair<std::string, int>> errors = {
        {"select lpad('x', 4000) || 'y' from dual", 1489},
        {"select concat(lpad('x', 4000), 'y') from dual", 1489},
        {"select replace(lpad('x', 100, 'x'), 'x', lpad('y', 100, 'y')) from dual", 1489},
        {"declare v varchar2(32767); begin v := lpad('x', 40000); v := v || 'x'; end;", 6502},
        {"select to_dsinterval('999999999 23:59:59') from dual", 1873},
        {"select numtodsinterval(1e20, 'DAY') from dual", 1873},
        {"select interval '99999' day(9) * 100 from dual", 1873},
        {"select to_timestamp('9999-01-01', 'YYYY-MM-DD') - to_timestamp('0001-01-01', 'YYYY-MM-DD') from dual", 1873},
        {"declare p pls_integer := 2147483647; begin p := p + 1; end;", 1426},
        {"declare p binary_integer := -2147483648; begin p := p - 1; end;", 1426},
        {"begin for i in 2147483647 .. 2147483648 loop null; end loop; end;", 1426},
    };
    for (const auto &[sql, code] : errors)
        EXPECT_EQ(errorOf(*sys, sql), code) << sql;
    EXPECT_EQ(errorOf(*sys, "declare v varchar2(32767); begin v := lpad('x', 40000) || ''; end;"), 0);
    sys->execute("create sequence sys.huge increment by 9000000000000000000 maxvalue 18000000000000000001");
    EXPECT_EQ(rows(*sys, "select sys.huge.nextval from dual"), "1");
    EXPECT_EQ(rows(*sys, "select sys.huge.nextval from dual"), "9000000000000000001");
    EXPECT_EQ(rows(*sys, "select sys.huge.nextval from dual"), "18000000000000000001");
    EXPECT_EQ(errorOf(*sys, "select sys.huge.nextval from dual"), 8004);
}

}  // namespace
}  // namespace localdb::test
