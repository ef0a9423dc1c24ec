// CLOB values past VARCHAR2's limits: `||` and the character functions give CLOBs of any
// length in SQL and PL/SQL, while VARCHAR2 results keep their 4,000 and 32,767 byte limits.
#include "engine_fixture.h"

#include <string>
#include <utility>
#include <vector>

namespace localdb::test {
namespace {

class ClobTest : public EngineTest {
protected:
    // Runs a block that sets :r and gives :r as text.
    std::string blockResult(const std::string &block)
    {
        auto statement = sys->prepare(block);
        statement->bind("R", Value::null(OraType::Clob));
        statement->execute();
        const Value &result = statement->boundValue("R");
        return result.isNull() ? "<null>" : result.asText();
    }
};

TEST_F(ClobTest, TenMegabyteClobDoubledInSql)
{
    const std::string half(10 * 1024 * 1024, 'a');
    sys->execute("create table sys.doc (id number, c clob)");
    auto insert = sys->prepare("insert into sys.doc values (1, :c)");
    insert->bind("C", Value::text(half + "z", OraType::Clob));
    insert->execute();
    sys->execute("update sys.doc set c = c || c");
    const std::string expected = std::to_string(2 * (half.size() + 1));
    EXPECT_EQ(rows(*sys, "select length(c), instr(c, 'z', 1, 2), substr(c, -2) from sys.doc"),
              expected + "|" + expected + "|az");
}

TEST_F(ClobTest, ConcatenationTypesFollowTheOperands)
{
    sys->execute("create table sys.doc (c clob, v varchar2(4000))");
    // Built by `||` in SQL: 6,001 characters with the one 'z' at the end.
    sys->execute("insert into sys.doc values (to_clob(rpad('a', 4000, 'a')) || rpad(' b', 2000, 'b') || 'z', 'v')");
    const std::vector<std::pair<std::string, std::string>> results = {
        {"select length(c), length(c || c), length(v || c), length(concat(v, c)), length(concat(c, c)) from sys.doc",
         "6001|12002|6002|6002|12002"},
        {"select length(c || lpad('x', 4000) || 'y') from sys.doc", "10002"},
        {"select instr(c, 'z'), substr(c, 6000), length(substr(c, 2, 5000)) from sys.doc", "6001|bz|5000"},
        {"select length(lower(c)), length(ltrim(c, 'a')), length(rtrim(c, 'z')), length(trim('a' from c)) from sys.doc",
         "6001|2001|6000|2001"},
        {"select length(lpad(c, 7000, '-')), length(rpad(c, 5000)), length(translate(c, 'ab', 'c')) from sys.doc",
         "7000|5000|4002"},
        // INITCAP reads a CLOB as a VARCHAR2: its first 4,000 bytes.
        {"select length(initcap(c)) from sys.doc", "4000"},
    };
    for (const auto &[sql, expected] : results)
        EXPECT_EQ(rows(*sys, sql), expected) << sql;
    // Texts joined before the first CLOB are a VARCHAR2 of their own, with its limit.
    const std::vector<std::pair<std::string, int>> errors = {
        {"select 'a' || lpad('x', 4000) || c from sys.doc", 1489},
        {"select v || lpad('x', 4000) from sys.doc", 1489},
        {"select concat(v, lpad('x', 4000)) from sys.doc", 1489},
    };
    for (const auto &[sql, code] : errors)
        EXPECT_EQ(errorOf(*sys, sql), code) << sql;
}

TEST_F(ClobTest, AppendsToAClobVariableKeepOracleResults)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        // Built piece by piece past VARCHAR2's 32,767 bytes, and doubled.
        {"declare c clob; begin for i in 1 .. 5000 loop c := c || 'piece ' || to_char(i) || chr(10); end loop;"
         " c := c || c; :r := length(c) || ':' || substr(c, -12); end;",
         "107786:\npiece 5000\n"},
        // NULL pieces add nothing; a CLOB that stays NULL is NULL.
        {"declare c clob; begin c := c || null || ''; :r := c; end;", "<null>"},
        {"declare c clob := 'ab'; begin c := c || null || 'c'; :r := c; end;", "abc"},
        // A failing piece leaves the variable as it was.
        {"declare c clob := 'abc'; begin begin c := c || 'x' || to_number('q'); exception when others then null; end;"
         " :r := c; end;",
         "abc"},
        // A function that changes the variable runs after it was read.
        {"declare c clob := 'abc'; function f return varchar2 is begin c := 'zzz'; return 'x'; end;"
         " begin c := c || f; :r := c; end;",
         "abcx"},
        // A long CLOB read by functions, twice in one call, and by one that fails: the
        // variable keeps its value throughout.
        {"declare c clob := rpad('x', 32767, 'x'); n number; begin c := c || c || c;"
         " :r := length(c) || ',' || instr(c, c) || ',' || substr(c, length(c) - 1);"
         " begin n := to_number(c); exception when invalid_number or value_error then null; end;"
         " :r := :r || ',' || length(c); end;",
         "98301,1,xx,98301"},
        // A CLOB variable in a SQL statement is a CLOB there too.
        {"declare c clob := rpad('x', 32767, 'x'); n number; begin c := c || c;"
         " select length(c || 'y') into n from dual; :r := to_char(n); end;",
         "65535"},
        // Numbers and dates join as TO_CHAR shows them.
        {"declare c clob := 'n='; begin c := c || 1.5 || to_date('2024-01-02', 'YYYY-MM-DD'); :r := c; end;",
         "n=1.502-JAN-24"},
    };
    for (const auto &[block, expected] : cases)
        EXPECT_EQ(blockResult(block), expected) << block;
    // A VARCHAR2 variable keeps its limit.
    EXPECT_EQ(errorOf(*sys, "declare v varchar2(32767) := lpad('x', 32767); begin v := v || 'x'; end;"), 6502);
}

}  // namespace
}  // namespace localdb::test
