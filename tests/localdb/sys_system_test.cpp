// ALTER SYSTEM, sessions, rollback segments and the test hooks of an instance.
#include "engine_fixture.h"

#include "localdb/instance/test_hooks.h"
#include "localdb/types/datetime.h"

#include <sqlite3.h>

#include <chrono>
#include <future>
#include <thread>

namespace localdb::test {
namespace {

class SystemTest : public EngineTest {
protected:
    SystemTest() { opening.testHooks = true; }
};

std::string sessionId(const Session &session)
{
    return "'" + std::to_string(session.sid()) + "," + std::to_string(session.serial()) + "'";
}

TEST_F(SystemTest, SetClockDrivesSysdateAndLastDdlTime)
{
    test_hooks::setClock(*instance, makeDateTime(2031, 3, 4, 5, 6, 7), false);
    EXPECT_EQ(rows(*sys, "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS'), TO_CHAR(SYSTIMESTAMP, 'YYYY') FROM dual"),
              "2031-03-04 05:06:07|2031");
    auto scott = makeUser("scott");
    scott->execute("CREATE TABLE t(n NUMBER)");
    EXPECT_EQ(rows(*scott, "SELECT TO_CHAR(last_ddl_time, 'YYYY-MM-DD HH24:MI') FROM user_objects WHERE object_name = 'T'"),
              "2031-03-04 05:06");

    test_hooks::advanceClock(*instance, 86400);
    EXPECT_EQ(rows(*scott, "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM dual"), "2031-03-05 05:06:07");

    test_hooks::clearClock(*instance);
    EXPECT_NE(rows(*scott, "SELECT TO_CHAR(SYSDATE, 'YYYY') FROM dual"), "2031");
}

TEST_F(SystemTest, RunningClockMovesOnFromTheSetTime)
{
    test_hooks::setClock(*instance, makeDateTime(2031, 1, 1, 23, 59, 59), true);
    EXPECT_TRUE(eventually(*sys, "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD') FROM dual", "2031-01-02"));
}

TEST_F(SystemTest, InjectedFaultFailsTheNextMatchingExecutionsOnly)
{
    sys->execute("CREATE TABLE t(n NUMBER)");
    test_hooks::injectFault(*instance, "insert   into T", 1555, 2);
    try {
        sys->execute("INSERT INTO t VALUES (1)");
        FAIL() << "the injected fault did not fire";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 1555);
        EXPECT_EQ(std::string(error.what()).rfind("ORA-01555: snapshot too old", 0), 0u) << error.what();
    }
    EXPECT_EQ(errorOf(*sys, "SELECT * FROM t"), 0);
    EXPECT_EQ(errorOf(*sys, "insert into t values (2)"), 1555);
    EXPECT_EQ(errorOf(*sys, "INSERT INTO t VALUES (3)"), 0);
    EXPECT_EQ(rows(*sys, "SELECT n FROM t"), "3");
}

TEST_F(SystemTest, ReportedVersionShowsInTheViews)
{
    test_hooks::setReportedVersion(*instance, "10.2.0.4.0");
    EXPECT_EQ(instance->version(), "10.2.0.4.0");
    EXPECT_EQ(rows(*sys, "SELECT banner FROM v$version"),
              "Oracle Database 10g Enterprise Edition Release 10.2.0.4.0 - Production");
    EXPECT_EQ(rows(*sys, "SELECT version FROM v$instance"), "10.2.0.4.0");
    EXPECT_EQ(rows(*sys, "SELECT value FROM v$parameter WHERE name = 'compatible'"), "10.2.0.4.0");
}

TEST_F(SystemTest, KilledIdleSessionFailsItsNextCallThenIsGone)
{
    auto scott = makeUser("scott");
    scott->execute("CREATE TABLE t (n NUMBER)");
    scott->execute("INSERT INTO t VALUES (1)");
    sys->execute("ALTER SYSTEM KILL SESSION " + sessionId(*scott) + " IMMEDIATE");
    // Its transaction is undone at once: nobody waits for its write lock.
    sys->setBusyTimeoutMs(100);
    EXPECT_EQ(errorOf(*sys, "INSERT INTO scott.t VALUES (2)"), 0);
    EXPECT_EQ(rows(*sys, "SELECT n FROM scott.t"), "2");
    EXPECT_EQ(errorOf(*scott, "SELECT 1 FROM dual"), 28);
    EXPECT_EQ(errorOf(*scott, "SELECT 1 FROM dual"), 1012);
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM v$session WHERE username = 'SCOTT'"), "0");
}

TEST_F(SystemTest, KilledSessionLearnsOfItOnCommitAndRollback)
{
    for (const bool commit : {true, false}) {
        auto scott = makeUser(commit ? "scott" : "adams");
        sys->execute("ALTER SYSTEM KILL SESSION " + sessionId(*scott));
        int code = 0;
        try {
            commit ? scott->commit() : scott->rollback();
        } catch (const Error &error) {
            code = error.code();
        }
        EXPECT_EQ(code, 28) << (commit ? "commit" : "rollback");
        EXPECT_EQ(errorOf(*scott, "SELECT 1 FROM dual"), 1012);
    }
}

TEST_F(SystemTest, KillEndsTheVictimsRunningCall)
{
    auto scott = makeUser("scott");
    auto running = std::async(std::launch::async, [&] { return errorOf(*scott, "BEGIN LOOP NULL; END LOOP; END;"); });
    ASSERT_TRUE(isRunningCall(*scott));
    sys->execute("ALTER SYSTEM KILL SESSION " + sessionId(*scott));
    ASSERT_EQ(running.wait_for(std::chrono::seconds(60)), std::future_status::ready);
    EXPECT_EQ(running.get(), 28);
}

TEST_F(SystemTest, KillSessionErrors)
{
    auto scott = makeUser("scott");
    const struct {
        std::string target;
        int code;
    } cases[] = {
        {"'" + std::to_string(scott->sid()) + "," + std::to_string(scott->serial() + 1) + "'", 30},
        {"'99999,1'", 30},
        {sessionId(*sys), 27},
        {"'abc'", 26},
    };
    for (const auto &c : cases)
        EXPECT_EQ(errorOf(*sys, "ALTER SYSTEM KILL SESSION " + c.target), c.code) << c.target;
    EXPECT_EQ(errorOf(*scott, "ALTER SYSTEM KILL SESSION " + sessionId(*sys)), 1031);
    EXPECT_EQ(rows(*scott, "SELECT 1 FROM dual"), "1");
}

TEST_F(SystemTest, AlterSystemSetChangesTheParameter)
{
    sys->execute("ALTER SYSTEM SET job_queue_processes = 0");
    sys->execute("ALTER SYSTEM SET utl_file_dir = '/tmp/a', '/tmp/b' SCOPE = BOTH");
    EXPECT_EQ(rows(*sys, "SELECT name, value, isdefault FROM v$parameter "
                         "WHERE name IN ('job_queue_processes', 'utl_file_dir') ORDER BY name"),
              "job_queue_processes|0|FALSE\nutl_file_dir|/tmp/a, /tmp/b|FALSE");
    EXPECT_EQ(errorOf(*sys, "ALTER SYSTEM SET job_queue_processes = 'many'"), 2017);
    EXPECT_EQ(errorOf(*sys, "ALTER SYSTEM SET no_such_parameter = 1"), 2065);
    EXPECT_EQ(errorOf(*sys, "ALTER SYSTEM SET log_archive_start = maybe"), 96);
    // log_archive_start is gone from 10g on.
    const std::string archiveParameters = "SELECT count(*) FROM v$parameter WHERE name IN "
                                          "('log_archive_start', 'standby_archive_dest', 'nls_date_format', 'db_name')";
    EXPECT_EQ(rows(*sys, archiveParameters), "3");
    sys->execute("BEGIN sys.localdb_test.set_version('9.2.0.1.0'); END;");
    EXPECT_EQ(rows(*sys, archiveParameters), "4");
}

// Rows the database file itself holds, read past the write-ahead log.
int64_t rowsInTheDatabaseFile(const std::string &instanceFolder, const std::string &table)
{
    sqlite3 *db = nullptr;
    const std::string uri = "file:" + instanceFolder + "/instance.db?immutable=1";
    EXPECT_EQ(sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr), SQLITE_OK);
    sqlite3_stmt *count = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(db, ("SELECT count(*) FROM \"" + table + "\"").c_str(), -1, &count, nullptr), SQLITE_OK);
    const int64_t rows = sqlite3_step(count) == SQLITE_ROW ? sqlite3_column_int64(count, 0) : -1;
    sqlite3_finalize(count);
    sqlite3_close(db);
    return rows;
}

// A checkpoint copies what was committed from the log into the database file, also while
// another session is inside a transaction; GLOBAL and LOCAL are accepted.
TEST_F(SystemTest, CheckpointWritesCommittedRowsToTheDatabaseFile)
{
    sys->execute("CREATE TABLE sys.cp_rows (n NUMBER)");
    sys->execute("ALTER SYSTEM CHECKPOINT");
    sys->execute("INSERT INTO sys.cp_rows SELECT level FROM dual CONNECT BY level <= 50");
    sys->commit();
    EXPECT_EQ(rowsInTheDatabaseFile(folder + "/db", "SYS.CP_ROWS"), 0);
    // A checkpoint never waits for a reader of an older snapshot (the job queue looks for due
    // jobs every tenth of a second), which keeps the log's newer pages: it is repeated until
    // no such reader was in its way.
    const auto checkpointed = [&](const std::string &how, int64_t expected) {
        return suite::eventually([&] {
            sys->execute("ALTER SYSTEM CHECKPOINT" + how);
            return rowsInTheDatabaseFile(folder + "/db", "SYS.CP_ROWS") == expected;
        });
    };
    auto other = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    other->execute("INSERT INTO sys.cp_rows VALUES (51)");
    EXPECT_TRUE(checkpointed("", 50));
    other->commit();
    EXPECT_TRUE(checkpointed(" GLOBAL", 51));
    EXPECT_EQ(errorOf(*sys, "ALTER SYSTEM CHECKPOINT NOW"), 933);
}

// A tablespace's data files are real files in the instance folder; the dictionary lists them
// with their free space until a test fills the tablespace.
TEST_F(SystemTest, TablespacesHaveDataFilesAndFreeSpace)
{
    sys->execute("CREATE TABLESPACE zelk_pr DATAFILE 'zelk_pr01.dbf' SIZE 2M, '" + folder
                 + "/zelk_pr02.dbf' SIZE 512K AUTOEXTEND ON NEXT 1M MAXSIZE UNLIMITED LOGGING");
    const std::string file = folder + "/db/zelk_pr01.dbf";
    EXPECT_EQ(std::filesystem::file_size(file), 2u * 1024 * 1024);
    EXPECT_EQ(rows(*sys, "SELECT tablespace_name, contents FROM dba_tablespaces WHERE tablespace_name LIKE 'ZELK%'"),
              "ZELK_PR|PERMANENT");
    EXPECT_EQ(rows(*sys, "SELECT file_name, bytes FROM dba_data_files WHERE tablespace_name = 'ZELK_PR' ORDER BY 1"),
              file + "|2097152\n" + folder + "/zelk_pr02.dbf|524288");
    EXPECT_EQ(rows(*sys, "SELECT sum(bytes) FROM dba_free_space WHERE tablespace_name = 'ZELK_PR'"), "2621440");
    EXPECT_EQ(errorOf(*sys, "CREATE TABLESPACE zelk_pr DATAFILE 'other.dbf' SIZE 1M"), 1543);
    EXPECT_EQ(errorOf(*sys, "CREATE TABLESPACE users DATAFILE 'other.dbf' SIZE 1M"), 1543);
    EXPECT_EQ(errorOf(*sys, "CREATE TABLESPACE zelk_x DATAFILE 'zelk_pr01.dbf' SIZE 1M"), 1119);

    sys->execute("BEGIN sys.localdb_test.fill_tablespace('ZELK_PR'); END;");
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_free_space WHERE tablespace_name = 'ZELK_PR'"), "0");

    sys->execute("CREATE USER in_zelk_pr IDENTIFIED BY Secret1 DEFAULT TABLESPACE zelk_pr TEMPORARY TABLESPACE temp");
    sys->execute("DROP TABLESPACE zelk_pr INCLUDING CONTENTS AND DATAFILES");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_data_files WHERE tablespace_name = 'ZELK_PR'"), "0");
    EXPECT_EQ(errorOf(*sys, "DROP TABLESPACE zelk_pr"), 959);
    // A user is given only a tablespace that exists.
    EXPECT_EQ(errorOf(*sys, "CREATE USER u959 IDENTIFIED BY Secret1 DEFAULT TABLESPACE zelk_pr"), 959);
    EXPECT_EQ(errorOf(*sys, "CREATE USER u959 IDENTIFIED BY Secret1 TEMPORARY TABLESPACE tmp_x"), 959);
    EXPECT_EQ(errorOf(*sys, "ALTER USER in_zelk_pr DEFAULT TABLESPACE zelk_pr"), 959);
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM dba_users WHERE username = 'U959'"), "0");
}

TEST_F(SystemTest, LogModeFollowsTheTestHook)
{
    EXPECT_EQ(rows(*sys, "SELECT log_mode FROM v$database"), "NOARCHIVELOG");
    sys->execute("BEGIN sys.localdb_test.set_log_mode('ARCHIVELOG'); END;");
    EXPECT_EQ(rows(*sys, "SELECT log_mode FROM v$database"), "ARCHIVELOG");
}

// A user's instance has no test hooks: to its DBA accounts SYS.LOCALDB_TEST is a name nothing
// declares, as on Oracle. The same instance opened by a test with the hooks has them.
TEST_F(EngineTest, TestPackageIsThereOnlyWhenATestOpensTheInstanceWithTheHooks)
{
    sys->execute("CREATE USER dba_user IDENTIFIED BY pw");
    sys->execute("GRANT DBA TO dba_user");
    sys->execute("CREATE USER scott IDENTIFIED BY pw");
    auto dba = Session::logon(instance, "DBA_USER", "pw");
    auto system = Session::logon(instance, "SYSTEM", "syspw");
    struct Case {
        const char *statement;
        const char *ordinary;  // what an ordinary instance answers
    };
    const Case cases[] = {
        {"BEGIN EXECUTE IMMEDIATE 'BEGIN SYS.LOCALDB_TEST.CLEAR_CLOCK; END;'; END;",
         "PLS-00201: identifier 'SYS.LOCALDB_TEST' must be declared"},
        {"BEGIN SYS.LOCALDB_TEST.SET_CLOCK(TIMESTAMP '2031-03-04 05:06:07', FALSE); END;",
         "PLS-00201: identifier 'SYS.LOCALDB_TEST' must be declared"},
        {"DECLARE n NUMBER; BEGIN sys.localdb_test.inject_fault('SELECT 1 FROM DUAL', 54); n := 1; END;",
         "PLS-00201: identifier 'SYS.LOCALDB_TEST' must be declared"},
        {"BEGIN sys.localdb_test.set_version('9.2.0.1.0'); END;",
         "PLS-00201: identifier 'SYS.LOCALDB_TEST' must be declared"},
        {"GRANT EXECUTE ON SYS.LOCALDB_TEST TO scott", "ORA-00942: table or view does not exist"},
    };
    for (Session *session : {sys.get(), system.get(), dba.get()}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(session->user() + ": " + c.statement);
            EXPECT_NE(failure(*session, c.statement).find(c.ordinary), std::string::npos) << failure(*session, c.statement);
        }
    }
    EXPECT_EQ(rows(*sys, "SELECT banner FROM v$version WHERE ROWNUM = 1"),
              "Oracle Database 19c Enterprise Edition Release 19.0.0.0.0 - Production");

    // A test opening the folder again with the hooks gives the open instance the package.
    ASSERT_EQ(Instance::open(folder + "/db", {.testHooks = true}), instance);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.statement);
        EXPECT_EQ(failure(*system, c.statement), "");
    }
    EXPECT_EQ(rows(*dba, "SELECT TO_CHAR(SYSDATE, 'YYYY-MM-DD HH24:MI:SS') FROM dual"), "2031-03-04 05:06:07");
    EXPECT_EQ(rows(*dba, "SELECT version FROM v$instance"), "9.2.0.1.0");
}

TEST_F(SystemTest, RestrictedSessionKeepsOutUsersWithoutThePrivilege)
{
    makeUser("scott");
    makeUser("admin");
    sys->execute("GRANT RESTRICTED SESSION TO admin");
    sys->execute("ALTER SYSTEM ENABLE RESTRICTED SESSION");
    try {
        Session::logon(instance, "scott", "pw");
        FAIL() << "logon allowed in restricted session";
    } catch (const Error &error) {
        EXPECT_EQ(error.code(), 1035);
    }
    EXPECT_NO_THROW(Session::logon(instance, "admin", "pw"));
    sys->execute("ALTER SYSTEM DISABLE RESTRICTED SESSION");
    EXPECT_NO_THROW(Session::logon(instance, "scott", "pw"));
}

TEST_F(SystemTest, SessionViewsShowLiveSessionsAndGrowingCounters)
{
    auto scott = makeUser("scott");
    scott->execute("CREATE TABLE t(n NUMBER)");
    const std::string sid = std::to_string(scott->sid());
    EXPECT_EQ(rows(*sys, "SELECT username, status, NVL2(terminal, 1, 0), inst_id FROM gv$session WHERE sid = " + sid),
              "SCOTT|INACTIVE|1|1");
    const std::string io = "SELECT block_gets + consistent_gets + block_changes FROM v$sess_io WHERE sid = " + sid;
    const long before = std::stol(rows(*sys, io));
    scott->execute("INSERT INTO t SELECT level FROM dual CONNECT BY level <= 10");
    rows(*scott, "SELECT * FROM t");
    EXPECT_GE(std::stol(rows(*sys, io)), before + 20);
    EXPECT_EQ(rows(*scott, "SELECT count(*) FROM v$mystat m JOIN v$statname n ON n.statistic# = m.statistic# "
                           "WHERE n.name = 'db block changes' AND m.value >= 10"),
              "1");
}

TEST_F(SystemTest, RollbackSegmentsGoOnlineAndOffline)
{
    EXPECT_EQ(rows(*sys, "SELECT r.name, s.status FROM v$rollname r JOIN v$rollstat s ON s.usn = r.usn "
                         "WHERE r.name = 'LARGERB'"),
              "LARGERB|OFFLINE");
    sys->execute("ALTER ROLLBACK SEGMENT largerb ONLINE");
    EXPECT_EQ(rows(*sys, "SELECT status FROM dba_rollback_segs WHERE segment_name = 'LARGERB'"), "ONLINE");
    sys->execute("SET TRANSACTION USE ROLLBACK SEGMENT largerb");
    sys->execute("COMMIT");
    sys->execute("ALTER ROLLBACK SEGMENT largerb OFFLINE");
    EXPECT_EQ(rows(*sys, "SELECT status FROM v$rollstat s JOIN v$rollname r ON r.usn = s.usn WHERE r.name = 'LARGERB'"),
              "OFFLINE");

    sys->execute("CREATE PUBLIC ROLLBACK SEGMENT rbs2 TABLESPACE rbs");
    EXPECT_EQ(rows(*sys, "SELECT owner, status FROM dba_rollback_segs WHERE segment_name = 'RBS2'"), "PUBLIC|OFFLINE");
    EXPECT_EQ(errorOf(*sys, "CREATE ROLLBACK SEGMENT rbs2"), 1535);
    sys->execute("DROP ROLLBACK SEGMENT rbs2");
    EXPECT_EQ(errorOf(*sys, "ALTER ROLLBACK SEGMENT rbs2 ONLINE"), 1534);
    auto scott = makeUser("scott");
    EXPECT_EQ(errorOf(*scott, "ALTER ROLLBACK SEGMENT largerb ONLINE"), 1031);
}

}  // namespace
}  // namespace localdb::test
