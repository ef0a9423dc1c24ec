// DBMS_REPAIR and SYS.LOCALDB_TEST acting on the damage model, as a script would use them.
#include "engine_fixture.h"

namespace localdb::test {
namespace {

class RepairTest : public EngineTest {
protected:
    RepairTest() { opening.testHooks = true; }

    void SetUp() override
    {
        EngineTest::SetUp();
        sys->execute("CREATE USER scott IDENTIFIED BY pw");
        sys->execute("GRANT CONNECT, RESOURCE TO scott");
        sys->execute("CREATE TABLE scott.emp(id NUMBER PRIMARY KEY, name VARCHAR2(30))");
        sys->execute("INSERT INTO scott.emp SELECT level, 'E' || level FROM dual CONNECT BY level <= 200");
        sys->commit();
    }

    int64_t outNumber(const std::string &block, const std::string &bind) { return outNumber(*sys, block, bind); }
    static int64_t outNumber(Session &session, const std::string &block, const std::string &bind)
    {
        auto statement = session.prepare(block);
        statement->bind(bind, Value::null(OraType::Number));
        statement->execute();
        return static_cast<int64_t>(statement->boundValue(bind).asNumber().toDouble());
    }
};

TEST_F(RepairTest, CheckFixAndSkipAgreeWithAnalyze)
{
    sys->execute("BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 150); END;");
    EXPECT_EQ(errorOf(*sys, "ANALYZE TABLE scott.emp VALIDATE STRUCTURE"), 1498);
    EXPECT_EQ(errorOf(*sys, "SELECT name FROM scott.emp"), 1578);

    sys->execute("BEGIN DBMS_REPAIR.ADMIN_TABLES('REPAIR_TABLE', DBMS_REPAIR.REPAIR_TABLE, "
                 "DBMS_REPAIR.CREATE_ACTION, 'USERS'); END;");
    sys->execute("BEGIN DBMS_REPAIR.ADMIN_TABLES('ORPHAN_KEY_TABLE', DBMS_REPAIR.ORPHAN_TABLE, "
                 "DBMS_REPAIR.CREATE_ACTION, 'USERS'); END;");
    // Rows 150..200 lie in the modelled blocks 132 and 133.
    EXPECT_EQ(outNumber("BEGIN DBMS_REPAIR.CHECK_OBJECT(schema_name => 'SCOTT', object_name => 'EMP', "
                        "corrupt_count => :n); END;", "n"),
              2);
    EXPECT_EQ(rows(*sys, "SELECT block_id, marked_corrupt FROM sys.repair_table ORDER BY block_id"),
              "132|FALSE\n133|FALSE");

    sys->execute("BEGIN DBMS_REPAIR.SKIP_CORRUPT_BLOCKS('SCOTT', 'EMP'); END;");
    EXPECT_EQ(errorOf(*sys, "SELECT name FROM scott.emp"), 1578) << "blocks are skipped only once marked";
    EXPECT_EQ(outNumber("BEGIN DBMS_REPAIR.FIX_CORRUPT_BLOCKS(schema_name => 'SCOTT', object_name => 'EMP', "
                        "fix_count => :n); END;", "n"),
              2);
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM sys.repair_table WHERE marked_corrupt = 'TRUE' "
                         "AND fix_timestamp IS NOT NULL"),
              "2");
    EXPECT_EQ(rows(*sys, "SELECT count(name), max(id) FROM scott.emp"), "149|149");
    sys->execute("ANALYZE TABLE scott.emp COMPUTE STATISTICS");
    EXPECT_EQ(rows(*sys, "SELECT num_rows FROM dba_tables WHERE owner = 'SCOTT' AND table_name = 'EMP'"), "149");

    sys->execute("BEGIN DBMS_REPAIR.SKIP_CORRUPT_BLOCKS('SCOTT', 'EMP', DBMS_REPAIR.TABLE_OBJECT, "
                 "DBMS_REPAIR.NOSKIP_FLAG); END;");
    EXPECT_EQ(errorOf(*sys, "SELECT name FROM scott.emp"), 1578);
}

TEST_F(RepairTest, OrphanKeysAndAdminErrors)
{
    sys->execute("CREATE INDEX scott.emp_name ON scott.emp(name)");
    sys->execute("BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 199); END;");
    sys->execute("BEGIN DBMS_REPAIR.ADMIN_TABLES('ORPHAN_KEY_TABLE', DBMS_REPAIR.ORPHAN_TABLE, "
                 "DBMS_REPAIR.CREATE_ACTION); END;");
    EXPECT_EQ(outNumber("BEGIN DBMS_REPAIR.DUMP_ORPHAN_KEYS(schema_name => 'SCOTT', object_name => 'EMP_NAME', "
                        "key_count => :n); END;", "n"),
              2);
    EXPECT_EQ(rows(*sys, "SELECT /*+ INDEX(e emp_name) */ e.name FROM sys.orphan_key_table o "
                         "JOIN scott.emp e ON e.rowid = o.keyrowid ORDER BY 1"),
              "E199\nE200");
    EXPECT_EQ(errorOf(*sys, "BEGIN DBMS_REPAIR.ADMIN_TABLES('MY_TABLE', DBMS_REPAIR.REPAIR_TABLE, "
                            "DBMS_REPAIR.CREATE_ACTION); END;"),
              24129);
    EXPECT_EQ(errorOf(*sys, "BEGIN DBMS_REPAIR.ADMIN_TABLES('ORPHAN_KEY_TABLE', DBMS_REPAIR.ORPHAN_TABLE, "
                            "DBMS_REPAIR.DROP_ACTION); END;"),
              0);
    EXPECT_EQ(errorOf(*sys, "SELECT * FROM sys.orphan_key_table"), 942);
}

TEST_F(RepairTest, RunsForSysAndGranteesAndHidesWhatTheCallerCannotSee)
{
    sys->execute("CREATE INDEX scott.emp_name ON scott.emp(name)");
    sys->execute("BEGIN SYS.LOCALDB_TEST.DAMAGE_TABLE('SCOTT', 'EMP', 150); "
                 "DBMS_REPAIR.ADMIN_TABLES('REPAIR_TABLE', DBMS_REPAIR.REPAIR_TABLE, DBMS_REPAIR.CREATE_ACTION); "
                 "DBMS_REPAIR.ADMIN_TABLES('ORPHAN_KEY_TABLE', DBMS_REPAIR.ORPHAN_TABLE, DBMS_REPAIR.CREATE_ACTION); END;");
    const std::string check = "BEGIN DBMS_REPAIR.CHECK_OBJECT('SCOTT', 'EMP', corrupt_count => :n); END;";
    // Not public, and EXECUTE ANY PROCEDURE does not reach it: owning the table is no help.
    auto scott = Session::logon(instance, "scott", "pw");
    sys->execute("CREATE USER dba_user IDENTIFIED BY pw");
    sys->execute("GRANT CREATE SESSION, DBA, EXECUTE ANY PROCEDURE TO dba_user");
    auto dbaUser = Session::logon(instance, "dba_user", "pw");
    for (Session *caller : {scott.get(), dbaUser.get()})
        EXPECT_EQ(errorOf(*caller, "BEGIN DBMS_REPAIR.SKIP_CORRUPT_BLOCKS('SCOTT', 'EMP'); END;"), 6550);

    sys->execute("CREATE USER clerk IDENTIFIED BY pw");
    sys->execute("GRANT CREATE SESSION TO clerk");
    sys->execute("GRANT EXECUTE ON SYS.DBMS_REPAIR TO clerk");
    EXPECT_EQ(rows(*sys, "SELECT grantee FROM dba_tab_privs WHERE table_name = 'DBMS_REPAIR'"), "CLERK");
    auto clerk = Session::logon(instance, "clerk", "pw");
    // A table the grantee cannot see answers as one that does not exist.
    const std::pair<const char *, int> hidden[] = {
        {"BEGIN DBMS_REPAIR.CHECK_OBJECT('SCOTT', 'EMP', corrupt_count => :n); END;", 942},
        {"BEGIN DBMS_REPAIR.CHECK_OBJECT('SCOTT', 'NO_SUCH', corrupt_count => :n); END;", 942},
        {"BEGIN DBMS_REPAIR.SKIP_CORRUPT_BLOCKS('SCOTT', 'EMP'); END;", 942},
        {"BEGIN DBMS_REPAIR.DUMP_ORPHAN_KEYS('SCOTT', 'EMP_NAME', key_count => :n); END;", 1418},
    };
    for (const auto &[block, code] : hidden) {
        auto statement = clerk->prepare(block);
        if (std::string(block).find(":n") != std::string::npos)
            statement->bind("n", Value::null(OraType::Number));
        int error = 0;
        try {
            statement->execute();
        } catch (const Error &e) {
            error = e.code();
        }
        EXPECT_EQ(error, code) << block;
    }
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM sys.repair_table"), "0");

    // Seeing the table lets the grantee check it; marking it takes the right to alter it.
    sys->execute("GRANT SELECT ON scott.emp TO clerk");
    EXPECT_EQ(outNumber(*clerk, check, "n"), 2);
    clerk->commit();
    const std::string fix = "BEGIN DBMS_REPAIR.FIX_CORRUPT_BLOCKS('SCOTT', 'EMP', fix_count => :n); END;";
    EXPECT_EQ(errorOf(*clerk, "BEGIN DBMS_REPAIR.SKIP_CORRUPT_BLOCKS('SCOTT', 'EMP'); END;"), 1031);
    sys->execute("GRANT ALTER ON scott.emp TO clerk");
    EXPECT_EQ(outNumber(*clerk, fix, "n"), 2);
}

TEST_F(RepairTest, TestPackageIsForAdministratorsOnly)
{
    auto scott = Session::logon(instance, "scott", "pw");
    EXPECT_EQ(errorOf(*scott, "BEGIN SYS.LOCALDB_TEST.CLEAR_CLOCK; END;"), 1031);
    sys->execute("BEGIN SYS.LOCALDB_TEST.SET_CLOCK(TO_DATE('2030-02-03 04:05:06', 'YYYY-MM-DD HH24:MI:SS'), FALSE); "
                 "SYS.LOCALDB_TEST.INJECT_FAULT('FROM SCOTT.EMP', 1555, 1); END;");
    EXPECT_EQ(rows(*scott, "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM dual"), "2030-02-03 04:05:06");
    EXPECT_EQ(errorOf(*scott, "SELECT * FROM scott.emp"), 1555);
    EXPECT_EQ(errorOf(*scott, "SELECT * FROM scott.emp"), 0);
}

}  // namespace
}  // namespace localdb::test
