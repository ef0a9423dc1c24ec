// A stored unit created by another user (an administrator with a schema prefix) resolves
// the short names inside it in its owner's schema, at compile time and when it runs.
#include "engine_fixture.h"

#include <gtest/gtest.h>

namespace localdb::test {
namespace {

class UnitNames : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        makeUser("ZELK");
        sys->execute("create table zelk.params (name varchar2(10), value varchar2(10))");
        sys->execute("insert into zelk.params values ('USER', 'zelk-user')");
        sys->execute("create sequence zelk.seq_ids start with 41");
        // The administrator's own objects of the same names must not be the ones used.
        sys->execute("create table params (name varchar2(10), value varchar2(10))");
        sys->execute("insert into params values ('USER', 'sys-user')");
        sys->commit();
    }

    ExecuteStatus create(const std::string &text)
    {
        auto statement = sys->prepare(text);
        statement->execute();
        return statement->status();
    }
};

TEST_F(UnitNames, ShortNamesInAUnitCreatedWithASchemaPrefixResolveInItsOwnersSchema)
{
    ASSERT_EQ(create("create function zelk.getSequence return number is n number;"
                     " begin select seq_ids.nextval into n from dual; return n; end;"),
              ExecuteStatus::Success);
    ASSERT_EQ(create("create package zelk.pckLogParam is function getUser return varchar2; end;"),
              ExecuteStatus::Success);
    ASSERT_EQ(create("create package body zelk.pckLogParam is function getUser return varchar2 is v varchar2(10);"
                     " begin select value into v from params where name = 'USER'; return v; end; end;"),
              ExecuteStatus::Success);
    ASSERT_EQ(create("create package zelk.x is function describe return varchar2; end;"), ExecuteStatus::Success);
    EXPECT_EQ(create("create package body zelk.x is function describe return varchar2 is"
                     " begin return pckLogParam.getUser || ':' || getSequence; end; end;"),
              ExecuteStatus::Success);
    EXPECT_EQ(rows(*sys, "select status from dba_objects where owner = 'ZELK' and object_name = 'X'"
                         " order by object_type"),
              "VALID\nVALID");
    EXPECT_EQ(rows(*sys, "select zelk.x.describe from dual"), "zelk-user:41");
    // The creator's session is itself again afterwards.
    EXPECT_EQ(sys->currentSchema(), "SYS");
    EXPECT_EQ(rows(*sys, "select value from params"), "sys-user");
}

TEST_F(UnitNames, RecompileByAnotherUserResolvesInTheOwnersSchema)
{
    sys->execute("create table zelk.settings (value varchar2(10))");
    sys->execute("insert into zelk.settings values ('stored')");
    sys->commit();
    ASSERT_EQ(create("create procedure zelk.read_setting(v out varchar2) is begin select value into v from settings; end;"),
              ExecuteStatus::Success);
    // Explicitly, and implicitly on the next call, after a change made the procedure invalid.
    sys->execute("alter table zelk.settings add note varchar2(10)");
    EXPECT_EQ(create("alter procedure zelk.read_setting compile"), ExecuteStatus::Success);
    sys->execute("alter table zelk.settings add remark varchar2(10)");
    auto call = sys->prepare("begin zelk.read_setting(:v); end;");
    call->bind("V", Value());
    call->execute();
    EXPECT_EQ(call->boundValue("V").asText(), "stored");
    EXPECT_EQ(rows(*sys, "select status from dba_objects where owner = 'ZELK' and object_name = 'READ_SETTING'"), "VALID");
}

}  // namespace
}  // namespace localdb::test
