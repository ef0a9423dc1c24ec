// PL/SQL variables used in embedded SQL keep their types: two NUMBER variables compare as
// numbers and two DATE variables as dates, not as their texts.
#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace localdb::test {
namespace {

class PlsqlBindTypes : public EngineTest {
protected:
    // Runs `declare <declarations> begin select <expression> into :r from dual; end;`.
    std::string selected(const std::string &declarations, const std::string &expression)
    {
        auto block = sys->prepare("declare " + declarations + " begin select " + expression +
                                  " into :r from dual; end;");
        block->bind("R", Value());
        block->execute();
        return displayText(block->boundValue("R"), FunctionContext{});
    }
};

TEST_F(PlsqlBindTypes, VariablesCompareByTheirTypesInsideSql)
{
    const std::string numbers = "f number := 32767.5; n number := 1000000000;";
    const std::string dates = "a date := date '2026-09-01'; b date := date '2026-10-01';";
    struct Case {
        std::string declarations, expression, expected;
    } cases[] = {
        {numbers, "case when f < n then 1 else 2 end", "1"},
        {numbers, "case when n > f then 'yes' else 'no' end", "yes"},
        {numbers, "case when f between 9 and n then 1 else 0 end", "1"},
        {numbers, "case when f in (n, 32767.5) then 1 else 0 end", "1"},
        {numbers, "greatest(f, n)", "1000000000"},
        {numbers, "case when f + 1 = 32768.5 then 1 else 0 end", "1"},
        {numbers, "'f=' || f || ', n=' || n", "f=32767.5, n=1000000000"},
        {dates, "case when a < b then 'earlier' else 'later' end", "earlier"},
        {dates, "to_char(greatest(a, b), 'YYYY-MM-DD')", "2026-10-01"},
        {dates, "b - a", "30"},
        {"s varchar2(5) := '9'; t varchar2(5) := '10';", "case when s > t then 1 else 0 end", "1"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(selected(c.declarations, c.expression), c.expected) << c.expression;
}

}  // namespace
}  // namespace localdb::test
