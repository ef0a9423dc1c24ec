// Replacing a package body that has compile errors compiles the new text, whether the old
// body failed on its own or because its specification changed under it.
#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace localdb::test {
namespace {

class ReplaceBody : public EngineTest {
protected:
    ExecuteStatus run(Session &session, const std::string &text)
    {
        auto statement = session.prepare(text);
        statement->execute();
        return statement->status();
    }
};

TEST_F(ReplaceBody, ReplacingABrokenBodyCompilesTheNewText)
{
    auto zelk = makeUser("ZELK");
    ASSERT_EQ(run(*sys, "create package zelk.pp is base constant number := 1; function f return number; end;"),
              ExecuteStatus::Success);
    ASSERT_EQ(run(*sys, "create package body zelk.pp is function f return number is begin return base; end; end;"),
              ExecuteStatus::Success);
    // The new spec drops what the old body uses: the body is broken until it is replaced.
    ASSERT_EQ(run(*sys, "create or replace package zelk.pp is function f return number; function g return number; end;"),
              ExecuteStatus::Success);
    EXPECT_EQ(run(*sys, "alter package zelk.pp compile body"), ExecuteStatus::CompiledWithErrors);
    EXPECT_EQ(run(*sys, "create or replace package body zelk.pp is function f return number is begin return 1; end;"
                        " function g return number is begin return f + 1; end; end;"),
              ExecuteStatus::Success);
    EXPECT_EQ(rows(*sys, "select zelk.pp.g from dual"), "2");

    // A body broken by its own text, replaced by its owner with another broken one and then a good one.
    EXPECT_EQ(run(*zelk, "create or replace package body pp is function f return number is begin return nothing; end;"
                         " function g return number is begin return 2; end; end;"),
              ExecuteStatus::CompiledWithErrors);
    EXPECT_EQ(run(*zelk, "create or replace package body pp is function f return number is begin return still_nothing; end;"
                         " function g return number is begin return 2; end; end;"),
              ExecuteStatus::CompiledWithErrors);
    EXPECT_EQ(rows(*zelk, "select text from user_errors where name = 'PP' and type = 'PACKAGE BODY' and text like 'PLS-%'"),
              "PLS-00201: identifier 'STILL_NOTHING' must be declared");
    EXPECT_EQ(run(*zelk, "create or replace package body pp is function f return number is begin return (; end; end;"),
              ExecuteStatus::CompiledWithErrors);
    EXPECT_EQ(run(*zelk, "create or replace package body pp is function f return number is begin return 10; end;"
                         " function g return number is begin return f * 2; end; end;"),
              ExecuteStatus::Success);
    EXPECT_EQ(rows(*zelk, "select pp.g from dual"), "20");
}

}  // namespace
}  // namespace localdb::test
