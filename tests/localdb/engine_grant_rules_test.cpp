// Who may grant and revoke what: system privileges and roles by their ADMIN OPTION or GRANT ANY
// PRIVILEGE / GRANT ANY ROLE, object privileges by whom granted them, no role inside itself.
#include "engine_fixture.h"

#include <map>

namespace localdb::test {
namespace {

struct GrantCase {
    const char *actor;
    const char *sql;
    int code;
    const char *check;     // a query run as SYS afterwards (empty: none)
    const char *expected;  // its rows
};

std::ostream &operator<<(std::ostream &out, const GrantCase &c)
{
    return out << c.actor << ": " << c.sql;
}

// ZELK owns T and holds DBA; CLERK has CREATE SESSION only; KEEPER holds CREATE TABLE and the
// role APP_ROLE WITH ADMIN OPTION and SELECT on T WITH GRANT OPTION, passed on to HELPER;
// GRANTOR holds the GRANT ANY privileges. R1 is granted to R2, R2 to R3. SYS gave CLERK READ on
// the directory FILES.
class GrantRules : public EngineTest, public ::testing::WithParamInterface<GrantCase> {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char *user : {"ZELK", "CLERK", "KEEPER", "GRANTOR", "HELPER"}) {
            sys->execute(std::string("CREATE USER ") + user + " IDENTIFIED BY pw");
            sys->execute(std::string("GRANT CREATE SESSION TO ") + user);
        }
        sys->execute("GRANT CONNECT, RESOURCE, DBA TO zelk");
        sys->execute("GRANT CREATE TABLE TO keeper WITH ADMIN OPTION");
        sys->execute("GRANT GRANT ANY PRIVILEGE, GRANT ANY ROLE, GRANT ANY OBJECT PRIVILEGE TO grantor");
        for (const char *role : {"APP_ROLE", "R1", "R2", "R3"})
            sys->execute(std::string("CREATE ROLE ") + role);
        sys->execute("GRANT app_role TO keeper WITH ADMIN OPTION");
        sys->execute("GRANT app_role TO clerk");
        sys->execute("GRANT r1 TO r2");
        sys->execute("GRANT r2 TO r3");
        sys->execute("CREATE DIRECTORY files AS '" + folder + "'");
        sys->execute("GRANT READ ON DIRECTORY files TO clerk");
        sessions["SYS"] = sys;
        for (const char *user : {"ZELK", "CLERK", "KEEPER", "GRANTOR", "HELPER"})
            sessions[user] = Session::logon(instance, user, "pw");
        sessions["ZELK"]->execute("CREATE TABLE t (id NUMBER)");
        sessions["ZELK"]->execute("GRANT SELECT ON t TO clerk");
        sessions["ZELK"]->execute("GRANT SELECT ON t TO keeper WITH GRANT OPTION");
        sessions["KEEPER"]->execute("GRANT SELECT ON zelk.t TO helper");
    }

    std::map<std::string, std::shared_ptr<Session>> sessions;
};

TEST_P(GrantRules, FollowsTheRuleOfItsKind)
{
    const GrantCase &c = GetParam();
    EXPECT_EQ(errorOf(*sessions.at(c.actor), c.sql), c.code);
    if (*c.check) {
        EXPECT_EQ(rows(*sys, c.check), c.expected);
    }
}

const char *const kSystemPrivs = "select privilege from dba_sys_privs where grantee = 'CLERK' order by 1";
const char *const kClerkRoles = "select granted_role from dba_role_privs where grantee = 'CLERK' order by 1";
const char *const kReaders = "select grantee || ':' || grantor from dba_tab_privs where table_name = 'T' order by 1";

INSTANTIATE_TEST_SUITE_P(
    Cases, GrantRules,
    ::testing::Values(
        // What nobody without a right may do.
        GrantCase{"CLERK", "revoke dba from zelk", 1031, "select granted_role from dba_role_privs where grantee = 'ZELK' order by 1",
                  "CONNECT\nDBA\nRESOURCE"},
        GrantCase{"CLERK", "revoke create session from keeper", 1031, "", ""},
        GrantCase{"CLERK", "revoke all privileges from system", 1031,
                  "select count(*) from dba_sys_privs where grantee = 'SYSTEM'", "1"},
        GrantCase{"CLERK", "revoke app_role from clerk", 1031, kClerkRoles, "APP_ROLE"},
        GrantCase{"CLERK", "grant create table to clerk", 1031, kSystemPrivs, "CREATE SESSION"},
        GrantCase{"CLERK", "grant select on zelk.t to helper", 1031, "", ""},
        // ADMIN OPTION covers its own privilege or role, nothing else.
        GrantCase{"KEEPER", "grant create table to clerk", 0, kSystemPrivs, "CREATE SESSION\nCREATE TABLE"},
        GrantCase{"KEEPER", "grant create view to clerk", 1031, kSystemPrivs, "CREATE SESSION"},
        GrantCase{"KEEPER", "revoke create table from clerk", 1952, "", ""},
        GrantCase{"KEEPER", "revoke create session from clerk", 1031, kSystemPrivs, "CREATE SESSION"},
        GrantCase{"KEEPER", "revoke app_role from clerk", 0, kClerkRoles, ""},
        GrantCase{"KEEPER", "grant r1 to clerk", 1031, kClerkRoles, "APP_ROLE"},
        // The GRANT ANY privileges, which stop short of SYSDBA.
        GrantCase{"GRANTOR", "revoke r1 from r2", 0, "select count(*) from dba_role_privs where grantee = 'R2'", "0"},
        GrantCase{"GRANTOR", "grant create view to clerk", 0, kSystemPrivs, "CREATE SESSION\nCREATE VIEW"},
        GrantCase{"GRANTOR", "grant sysdba to grantor", 1031, "", ""},
        GrantCase{"ZELK", "grant sysdba to clerk", 1031, "", ""},
        GrantCase{"ZELK", "revoke create session from clerk", 0, kSystemPrivs, ""},
        // What was never granted.
        GrantCase{"SYS", "revoke app_role from zelk", 1951, "", ""},
        GrantCase{"SYS", "revoke create view from clerk", 1952, "", ""},
        // A single name that is neither a system privilege nor a role is taken for a role;
        // several words that name no privilege are no privilege at all.
        GrantCase{"CLERK", "revoke nosuch from zelk", 1919, "", ""},
        GrantCase{"SYS", "grant nosuch to clerk", 1919, kClerkRoles, "APP_ROLE"},
        GrantCase{"SYS", "revoke zelk from clerk", 1919, "", ""},
        GrantCase{"SYS", "grant create nothing to clerk", 990, "", ""},
        GrantCase{"SYS", "revoke select from clerk", 990, "", ""},
        // No role inside itself, however far round.
        GrantCase{"SYS", "grant r1 to r1", 1934, "", ""},
        GrantCase{"SYS", "grant r2 to r1", 1934, "", ""},
        GrantCase{"SYS", "grant r3 to r1", 1934, "select count(*) from dba_role_privs where grantee = 'R1'", "0"},
        GrantCase{"SYS", "grant r1 to r3", 0, "", ""},
        // Object privileges: only by who granted them; taking one back takes it from everyone
        // it was passed on to.
        GrantCase{"CLERK", "revoke select on zelk.t from clerk", 1927, kReaders, "CLERK:ZELK\nHELPER:KEEPER\nKEEPER:ZELK"},
        GrantCase{"KEEPER", "revoke select on zelk.t from clerk", 1927, "", ""},
        GrantCase{"KEEPER", "revoke select on zelk.t from helper", 0, kReaders, "CLERK:ZELK\nKEEPER:ZELK"},
        GrantCase{"ZELK", "revoke select on t from keeper", 0, kReaders, "CLERK:ZELK"},
        GrantCase{"ZELK", "revoke insert on t from clerk", 1927, "", ""},
        GrantCase{"GRANTOR", "revoke select on zelk.t from clerk", 0, kReaders, "HELPER:KEEPER\nKEEPER:ZELK"},
        GrantCase{"GRANTOR", "revoke select on zelk.t from helper", 1927, "", ""},
        GrantCase{"GRANTOR", "grant insert on zelk.t to clerk", 0,
                  "select grantor from dba_tab_privs where table_name = 'T' and privilege = 'INSERT'", "ZELK"},
        GrantCase{"CLERK", "revoke read on directory files from clerk", 1927, "", ""},
        GrantCase{"SYS", "revoke read on directory files from clerk", 0,
                  "select count(*) from dba_tab_privs where table_name = 'FILES' and grantee = 'CLERK'", "0"}));

TEST_F(EngineTest, AUserWithOnlyCreateSessionLocksNobodyOut)
{
    sys->execute("CREATE USER zelk IDENTIFIED BY pw");
    sys->execute("GRANT CONNECT, DBA TO zelk");
    sys->execute("CREATE USER clerk IDENTIFIED BY pw");
    sys->execute("GRANT CREATE SESSION TO clerk");
    auto clerk = Session::logon(instance, "CLERK", "pw");
    for (const char *sql : {"revoke dba from zelk", "revoke connect from zelk", "revoke all privileges from system"})
        EXPECT_EQ(errorOf(*clerk, sql), 1031) << sql;
    EXPECT_NO_THROW(Session::logon(instance, "ZELK", "pw"));
    EXPECT_NO_THROW(Session::logon(instance, "SYSTEM", "syspw"));
}

}  // namespace
}  // namespace localdb::test
