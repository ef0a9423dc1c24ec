// LIKE as Oracle matches it, the same in SQL (literal or bound pattern) and in PL/SQL: any
// pattern length, `_` as one character, and Oracle's errors for a bad ESCAPE.
#include "engine_fixture.h"

#include <optional>

namespace localdb::test {
namespace {

class LikeTest : public EngineTest {
protected:
    // "1", "0", "NULL" or "ORA-n": the outcome of `text LIKE pattern [ESCAPE escape]` in SQL
    // with the pattern as a literal, in SQL with everything bound, and in PL/SQL.
    std::vector<std::string> outcomes(const std::string &text, const std::string &pattern, const std::optional<std::string> &escape)
    {
        auto quote = [](const std::string &value) {
            std::string out = "'";
            for (char c : value)
                out += c == '\'' ? std::string("''") : std::string(1, c);
            return out + "'";
        };
        const std::string escapeLiteral = escape ? " escape " + quote(*escape) : "";
        const std::string escapeBind = escape ? " escape :e" : "";
        std::vector<std::pair<std::string, Value>> binds{{"t", Value::text(text)}, {"p", Value::text(pattern)}};
        if (escape)
            binds.emplace_back("e", Value::text(*escape));
        auto attempt = [](const std::function<std::string()> &run) {
            try {
                const std::string got = run();
                return got.empty() ? std::string("NULL") : got;
            } catch (const Error &error) {
                return "ORA-" + std::to_string(error.code());
            }
        };
        const std::string decide = "case when %s then 1 when not (%s) then 0 end";
        auto condition = [&](const std::string &like) {
            std::string out = decide;
            for (size_t at; (at = out.find("%s")) != std::string::npos;)
                out.replace(at, 2, like);
            return out;
        };
        return {
            attempt([&] {
                return rows(*sys, "select " + condition(quote(text) + " like " + quote(pattern) + escapeLiteral) + " from dual");
            }),
            attempt([&] { return rows(*sys, "select " + condition(":t like :p" + escapeBind) + " from dual", binds); }),
            attempt([&] {
                return blockOutput(*sys, "declare t varchar2(32767) := " + quote(text) + "; p varchar2(32767) := " + quote(pattern) +
                              "; begin dbms_output.put_line(" + condition("t like p" + escapeLiteral) + "); end;");
            }),
        };
    }
};

TEST_F(LikeTest, MatchesAndErrorsAreOracleOnesWhereverTheConditionRuns)
{
    struct Case {
        const char *text;
        const char *pattern;
        std::optional<std::string> escape;
        const char *expected;
    };
    const Case cases[] = {
        {"abc", "a%", {}, "1"},
        {"abc", "%c", {}, "1"},
        {"abc", "a_c", {}, "1"},
        {"abc", "A%", {}, "0"},  // case counts
        {"abc", "ab", {}, "0"},
        {"abc", "abc_", {}, "0"},
        {"aXbXc", "%b%c", {}, "1"},
        {"abab", "%ab%ab", {}, "1"},
        {"abcab", "%ab", {}, "1"},
        {"ab", "%ab%ab%", {}, "0"},
        {"ž", "_", {}, "1"},            // `_` is one character, not one byte
        {"žb", "__b", {}, "0"},
        {"žžž", "%ž_", {}, "1"},
        {"a%b", "a\\%b", "\\", "1"},
        {"axb", "a\\%b", "\\", "0"},
        {"a_b", "a!_%", "!", "1"},
        {"a!b", "a!!b", "!", "1"},
        {"100%", "100ž%", "ž", "1"},    // an escape of two bytes is one character
        {"ab", "a\\b", "\\", "ORA-1424"},  // only %, _ and itself may follow the escape
        {"ab", "ab\\", "\\", "ORA-1424"},
        {"ab", "ab", "\\\\", "ORA-1425"},  // two characters
        {"a", "a", "", "NULL"},                // a NULL escape: unknown
    };
    for (const Case &c : cases) {
        const std::vector<std::string> expected(3, c.expected);
        EXPECT_EQ(outcomes(c.text, c.pattern, c.escape), expected)
            << "'" << c.text << "' like '" << c.pattern << "'" << (c.escape ? " escape '" + *c.escape + "'" : "");
    }
}

TEST_F(LikeTest, PatternsOfAnyLengthRun)
{
    // Past 50,000 bytes SQLite's own LIKE gives up; Oracle matches a CLOB pattern of any size.
    const std::string wide(60000, 'a');
    const std::string tail = wide.substr(0, 49999) + "%b";
    EXPECT_EQ(rows(*sys, "select count(*) from dual where :t like :p",
                   {{"t", Value::text(wide)}, {"p", Value::text(wide)}}), "1");
    EXPECT_EQ(rows(*sys, "select count(*) from dual where :t like :p",
                   {{"t", Value::text(wide + "b")}, {"p", Value::text(tail)}}), "1");
    EXPECT_EQ(rows(*sys, "select count(*) from dual where :t like :p",
                   {{"t", Value::text(wide + "c")}, {"p", Value::text(tail)}}), "0");
    sys->execute("create table sys.notes(n number, body clob)");
    sys->execute("declare c clob := rpad('x', 30000, 'x'); begin c := c || c || 'ž'; "
                 "insert into sys.notes values (1, c); end;");
    EXPECT_EQ(blockOutput(*sys, "declare p clob; t clob; n number; begin select body into p from sys.notes; t := p; "
                     "select count(*) into n from sys.notes where body like p; dbms_output.put_line(n); "
                     "select count(*) into n from sys.notes where body like substr(p, 1, 60000) || '_'; "
                     "dbms_output.put_line(n); "
                     "select count(*) into n from sys.notes where body like substr(p, 1, 59999) || '_'; "
                     "dbms_output.put_line(n); "
                     "dbms_output.put_line(case when t like p then 'yes' else 'no' end); end;"),
              "1\n1\n0\nyes");
}

}  // namespace
}  // namespace localdb::test
