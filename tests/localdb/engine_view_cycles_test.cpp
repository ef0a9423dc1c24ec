// Views that read themselves, directly or through others: Oracle keeps a FORCE view of such a
// query with its errors and answers ORA-01731 where it is used; a plain CREATE refuses it.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

struct CycleCase {
    const char *name;
    std::vector<std::string> script;  // run in order; each must succeed
    const char *failing;               // a CREATE that closes a cycle without FORCE, or ""
    const char *query;
    int queryError;                    // 0: the query runs
    const char *statuses;              // USER_OBJECTS' status of the views, by name
};

TEST_F(EngineTest, CircularViewsAreStoredInvalidAndAnswerOracleErrors)
{
    const CycleCase cases[] = {
        {"two FORCE views",
         {"create force view rv1 as select * from rv2", "create force view rv2 as select * from rv1"},
         "", "select * from rv1", 1731, "RV1 INVALID\nRV2 INVALID"},
        {"the other of the two",
         {"create force view rv1 as select * from rv2", "create force view rv2 as select * from rv1"},
         "", "select count(*) from rv2", 1731, "RV1 INVALID\nRV2 INVALID"},
        {"a FORCE view of itself", {"create force view sv as select * from sv"}, "", "select * from sv", 1731,
         "SV INVALID"},
        {"three FORCE views, one joined",
         {"create force view t1 as select * from t2", "create force view t2 as select * from t3",
          "create force view t3 as select a.* from t1 a, dual"},
         "", "select * from t2", 1731, "T1 INVALID\nT2 INVALID\nT3 INVALID"},
        {"a valid view replaced to read its reader",
         {"create view a1 as select 1 x from dual", "create view b1 as select x from a1"},
         "create or replace view a1 as select x from b1", "select x from b1", 0, "A1 VALID\nB1 VALID"},
        {"the same replaced with FORCE",
         {"create view a1 as select 1 x from dual", "create view b1 as select x from a1",
          "create or replace force view a1 as select x from b1"},
         "", "select x from b1", 1731, "A1 INVALID\nB1 INVALID"},
        {"a cycle broken again",
         {"create force view rv1 as select * from rv2", "create force view rv2 as select * from rv1",
          "create or replace view rv2 as select 7 x from dual"},
         "", "select * from rv1", 0, "RV1 VALID\nRV2 VALID"},
    };
    for (const CycleCase &c : cases) {
        SCOPED_TRACE(c.name);
        auto user = makeUser("CYC");
        for (const std::string &statement : c.script)
            EXPECT_NO_THROW(user->execute(statement)) << statement;
        if (*c.failing) {
            EXPECT_EQ(errorOf(*user, c.failing), 1731);
        }
        EXPECT_EQ(errorOf(*user, c.query), c.queryError);
        EXPECT_EQ(errorOf(*user, c.query), c.queryError) << "asked again";
        EXPECT_EQ(rows(*user, "select object_name || ' ' || status from user_objects where object_type = 'VIEW' "
                              "order by 1"),
                  c.statuses);
        user.reset();
        sys->execute("drop user cyc cascade");
    }
}

TEST_F(EngineTest, ACircularViewShowsItsErrorAmongTheUsersErrors)
{
    auto user = makeUser("CYC");
    user->execute("create force view rv1 as select * from rv2");
    user->execute("create force view rv2 as select * from rv1");
    EXPECT_EQ(errorOf(*user, "alter view rv1 compile"), 0);
    EXPECT_EQ(rows(*user, "select name || ': ' || text from user_errors where name = 'RV1'"),
              "RV1: ORA-01731: circular view definition encountered");
}

}  // namespace
}  // namespace localdb::test
