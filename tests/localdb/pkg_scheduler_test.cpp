// DBMS_SCHEDULER: a job's states from creation to its end under the instance's test clock,
// calendars, failures up to broken, stopping, runs on request, attributes and the views.
#include "engine_fixture.h"

#include <chrono>
#include <thread>

namespace localdb::test {
namespace {

class SchedulerTest : public EngineTest {
protected:
    SchedulerTest() { opening.testHooks = true; }

    void SetUp() override
    {
        EngineTest::SetUp();
        // Monday 5 January 2026, 10:00, standing still until a test moves it.
        setClock("2026-01-05 10:00:00");
        user = makeUser("PLANNER");
        sys->execute("GRANT EXECUTE ON SYS.DBMS_PIPE TO PLANNER");  // jobs that wait
        sys->execute("GRANT EXECUTE ON SYS.DBMS_LOCK TO PLANNER");
        user->execute("CREATE TABLE runs(n NUMBER, who VARCHAR2(30))");
    }

    void setClock(const std::string &at)
    {
        sys->execute("BEGIN SYS.LOCALDB_TEST.SET_CLOCK(TO_DATE('" + at + "', 'YYYY-MM-DD HH24:MI:SS'), FALSE); END;");
    }

    void advance(int seconds) { sys->execute("BEGIN SYS.LOCALDB_TEST.ADVANCE_CLOCK(" + std::to_string(seconds) + "); END;"); }

    std::string job(const std::string &columns, const std::string &name = "J")
    {
        return rows(*user, "SELECT " + columns + " FROM user_scheduler_jobs WHERE job_name = '" + name + "'");
    }

    std::shared_ptr<Session> user;
};

const char *const kWhen = "TO_CHAR(next_run_date, 'YYYY-MM-DD HH24:MI')";

TEST_F(SchedulerTest, OneOffJobGoesFromDisabledThroughScheduledAndRunningToSucceeded)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB(job_name => 'j', job_type => 'PLSQL_BLOCK', "
                  "job_action => 'DECLARE s INTEGER; BEGIN INSERT INTO runs VALUES(1, USER); COMMIT; "
                  "s := DBMS_PIPE.RECEIVE_MESSAGE(''GO'', 20); END;', start_date => SYSDATE + 1/24, "
                  "auto_drop => FALSE, comments => 'nightly'); END;");
    EXPECT_EQ("DISABLED|FALSE||ONCE|nightly", job("state, enabled, next_run_date, schedule_type, comments"));

    user->execute("BEGIN DBMS_SCHEDULER.ENABLE('J'); END;");
    EXPECT_EQ("SCHEDULED|TRUE|2026-01-05 11:00", job(std::string("state, enabled, ") + kWhen));
    ASSERT_TRUE(queueSettled());
    EXPECT_EQ("0", rows(*user, "SELECT count(*) FROM runs"));  // not due while the clock stands

    advance(3600);
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "RUNNING"));
    ASSERT_TRUE(eventually(*user, "SELECT who FROM runs", "PLANNER"));
    EXPECT_EQ("0|2026-01-05 11:00", job("run_count, TO_CHAR(last_start_date, 'YYYY-MM-DD HH24:MI')"));

    sys->execute("DECLARE s INTEGER; BEGIN s := DBMS_PIPE.SEND_MESSAGE('GO'); END;");
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "SUCCEEDED"));
    EXPECT_EQ("FALSE|1|0|", job("enabled, run_count, failure_count, next_run_date"));
    EXPECT_EQ("J|SUCCEEDED|0|2026-01-05 11:00",
              rows(*user, "SELECT job_name, status, error#, TO_CHAR(actual_start_date, 'YYYY-MM-DD HH24:MI') "
                          "FROM user_scheduler_job_run_details"));
}

TEST_F(SchedulerTest, FinishedJobIsDroppedUnlessAutoDropIsOff)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('GONE', 'PLSQL_BLOCK', 'INSERT INTO runs VALUES(1, NULL);', "
                  "enabled => TRUE); END;");
    ASSERT_TRUE(eventually(*user, "SELECT count(*) FROM runs", "1"));
    EXPECT_TRUE(eventually(*user, "SELECT count(*) FROM user_scheduler_jobs", "0"));
    EXPECT_EQ("GONE|SUCCEEDED", rows(*user, "SELECT job_name, status FROM user_scheduler_job_run_details"));
}

TEST_F(SchedulerTest, CalendarGivesTheNextRunsOfRepeatingJobs)
{
    struct Case {
        const char *interval;
        const char *first;  // from 10:00
        int untilFirst;     // seconds
        const char *second;
    };
    const Case cases[] = {
        {"FREQ=DAILY;BYHOUR=2;BYMINUTE=30", "2026-01-06 02:30", 16 * 3600 + 1800, "2026-01-07 02:30"},
        {"FREQ=MINUTELY;INTERVAL=5", "2026-01-05 10:00", 0, "2026-01-05 10:05"},
        {"freq=hourly; byminute=15,45", "2026-01-05 10:15", 15 * 60, "2026-01-05 10:45"},
        {"FREQ=WEEKLY;INTERVAL=2", "2026-01-05 10:00", 0, "2026-01-19 10:00"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.interval);
        setClock("2026-01-05 10:00:00");
        user->execute("TRUNCATE TABLE runs");
        user->execute(std::string("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'INSERT INTO runs VALUES(1, "
                                  "NULL);', start_date => SYSTIMESTAMP, repeat_interval => '") +
                      c.interval + "'); END;");
        user->execute("BEGIN DBMS_SCHEDULER.ENABLE('J'); END;");
        if (c.untilFirst > 0) {
            EXPECT_EQ(std::string("SCHEDULED|") + c.first, job(std::string("state, ") + kWhen));
            advance(c.untilFirst);
        }
        ASSERT_TRUE(eventually(*user, "SELECT run_count FROM user_scheduler_jobs", "1"));
        EXPECT_TRUE(eventually(*user, std::string("SELECT state || ' ' || ") + kWhen + " FROM user_scheduler_jobs",
                               std::string("SCHEDULED ") + c.second));
        EXPECT_EQ("1", rows(*user, "SELECT count(*) FROM runs"));
        user->execute("BEGIN DBMS_SCHEDULER.DROP_JOB('J'); END;");
    }
}

TEST_F(SchedulerTest, FailuresCountUpToMaxFailuresThenTheJobIsBrokenUntilEnabled)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', "
                  "'RAISE_APPLICATION_ERROR(-20001, ''no luck'');', start_date => SYSDATE + 1/1440, "
                  "repeat_interval => 'FREQ=MINUTELY'); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'MAX_FAILURES', 2); DBMS_SCHEDULER.ENABLE('J'); END;");
    advance(60);
    ASSERT_TRUE(eventually(*user, "SELECT failure_count || state FROM user_scheduler_jobs", "1SCHEDULED"));
    EXPECT_EQ("0|2026-01-05 10:02", job(std::string("run_count, ") + kWhen));
    advance(60);
    ASSERT_TRUE(eventually(*user, "SELECT failure_count || state FROM user_scheduler_jobs", "2BROKEN"));
    EXPECT_EQ("FALSE", job("enabled"));
    EXPECT_EQ("FAILED|20001|1\nFAILED|20001|1",
              rows(*user, "SELECT status, error#, CASE WHEN additional_info LIKE 'ORA-20001: no luck%' THEN 1 END "
                          "FROM user_scheduler_job_run_details"));

    user->execute("BEGIN DBMS_SCHEDULER.ENABLE('J'); END;");
    EXPECT_EQ("SCHEDULED|TRUE|0|2026-01-05 10:03", job(std::string("state, enabled, failure_count, ") + kWhen));
}

TEST_F(SchedulerTest, StopJobEndsARunningJob)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'DECLARE s INTEGER; BEGIN LOOP "
                  "s := DBMS_PIPE.RECEIVE_MESSAGE(''NEVER''); END LOOP; END;', enabled => TRUE, "
                  "auto_drop => FALSE); END;");
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "RUNNING"));
    EXPECT_EQ(27478, errorOf(*user, "BEGIN DBMS_SCHEDULER.DROP_JOB('J'); END;"));
    EXPECT_EQ(27478, errorOf(*user, "BEGIN DBMS_SCHEDULER.DISABLE('J'); END;"));
    EXPECT_EQ(27478, errorOf(*user, "BEGIN DBMS_SCHEDULER.RUN_JOB('J'); END;"));

    user->execute("BEGIN DBMS_SCHEDULER.STOP_JOB('J'); END;");
    EXPECT_EQ("STOPPED|FALSE|0|0", job("state, enabled, run_count, failure_count"));
    EXPECT_EQ("STOPPED", rows(*user, "SELECT status FROM user_scheduler_job_run_details"));
    EXPECT_EQ(27366, errorOf(*user, "BEGIN DBMS_SCHEDULER.STOP_JOB('J'); END;"));
    user->execute("BEGIN DBMS_SCHEDULER.DROP_JOB('J'); END;");
    EXPECT_EQ("0", rows(*user, "SELECT count(*) FROM user_scheduler_jobs"));
}

TEST_F(SchedulerTest, JobRunningWhenTheInstanceClosesIsDueAgainAfterItOpens)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'DECLARE s INTEGER; BEGIN "
                  "INSERT INTO runs VALUES(1, NULL); COMMIT; s := DBMS_PIPE.RECEIVE_MESSAGE(''NEVER''); END;', "
                  "enabled => TRUE); END;");
    // RUNNING is recorded before the block starts: the close must come after its insert.
    ASSERT_TRUE(eventually(*user, "SELECT count(*) FROM runs", "1"));
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "RUNNING"));
    user.reset();
    sys.reset();
    instance->close();
    instance.reset();

    reopen();
    sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    EXPECT_TRUE(eventually(*sys, "SELECT count(*) FROM planner.runs", "2"));
    EXPECT_EQ("RUNNING|0|0", rows(*sys, "SELECT state, run_count, failure_count FROM dba_scheduler_jobs"));
}

TEST_F(SchedulerTest, DropJobWithForceStopsTheRunFirst)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'DBMS_LOCK.SLEEP(600);', enabled => TRUE); END;");
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "RUNNING"));
    const auto start = std::chrono::steady_clock::now();
    user->execute("BEGIN DBMS_SCHEDULER.DROP_JOB('J', force => TRUE); END;");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "far sooner than the job's sleep";
    EXPECT_EQ("0", rows(*user, "SELECT count(*) FROM user_scheduler_jobs"));
}

TEST_F(SchedulerTest, RunJobInTheCallersSessionLeavesTheScheduleAlone)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'STORED_PROCEDURE', 'PLANNER.NOTE_RUN'); END;");
    user->execute("CREATE PROCEDURE note_run IS BEGIN INSERT INTO runs VALUES(1, USER); END;");
    user->execute("BEGIN DBMS_SCHEDULER.RUN_JOB('J'); END;");
    EXPECT_EQ("1", rows(*user, "SELECT count(*) FROM runs"));
    EXPECT_EQ("DISABLED|FALSE|1", job("state, enabled, run_count"));

    user->execute("CREATE OR REPLACE PROCEDURE note_run IS BEGIN RAISE_APPLICATION_ERROR(-20002, 'bad'); END;");
    EXPECT_EQ(20002, errorOf(*user, "BEGIN DBMS_SCHEDULER.RUN_JOB('J', use_current_session => TRUE); END;"));
    EXPECT_EQ("DISABLED|1|1", job("state, run_count, failure_count"));
    EXPECT_EQ("SUCCEEDED\nFAILED", rows(*user, "SELECT status FROM user_scheduler_job_run_details ORDER BY log_id"));
}

TEST_F(SchedulerTest, RunJobInTheBackgroundRunsADisabledJobAsItsOwner)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'INSERT INTO runs VALUES(1, USER);'); "
                  "DBMS_SCHEDULER.RUN_JOB('J', FALSE); END;");
    ASSERT_TRUE(eventually(*user, "SELECT who FROM runs", "PLANNER"));
    EXPECT_TRUE(eventually(*user, "SELECT state || run_count FROM user_scheduler_jobs", "DISABLED1"));
}

// A one-time job restarted with RUN_JOB in the background and ENABLE has that one run:
// when it ends the job is done, not started again by its past start date.
TEST_F(SchedulerTest, OneTimeJobRunInTheBackgroundThenEnabledRunsOnce)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB(job_name => 'J', job_type => 'PLSQL_BLOCK', "
                  "job_action => 'DECLARE s INTEGER; BEGIN INSERT INTO runs VALUES(1, USER); COMMIT; "
                  "s := DBMS_PIPE.RECEIVE_MESSAGE(''GO'', 20); END;', start_date => SYSDATE - 1, "
                  "auto_drop => FALSE); "
                  "DBMS_SCHEDULER.RUN_JOB(job_name => 'J', use_current_session => FALSE); "
                  "DBMS_SCHEDULER.ENABLE('J'); END;");
    ASSERT_TRUE(eventually(*user, "SELECT state || enabled FROM user_scheduler_jobs", "RUNNINGTRUE"));
    sys->execute("DECLARE s INTEGER; BEGIN s := DBMS_PIPE.SEND_MESSAGE('GO'); END;");
    ASSERT_TRUE(eventually(*user, "SELECT state FROM user_scheduler_jobs", "SUCCEEDED"));
    ASSERT_TRUE(queueSettled());
    EXPECT_EQ("SUCCEEDED|FALSE|1|", job("state, enabled, run_count, next_run_date"));
    EXPECT_EQ("1", rows(*user, "SELECT count(*) FROM runs"));
}

TEST_F(SchedulerTest, AttributesAreCheckedAndStored)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'NULL;', start_date => SYSTIMESTAMP + 1, "
                  "repeat_interval => 'FREQ=DAILY'); END;");
    user->execute("BEGIN DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'RESTARTABLE', TRUE); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'AUTO_DROP', FALSE); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'MAX_RUNS', 3); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'LOGGING_LEVEL', DBMS_SCHEDULER.LOGGING_FAILED_RUNS); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'JOB_ACTION', 'INSERT INTO runs VALUES(2, NULL);'); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'REPEAT_INTERVAL', 'FREQ=HOURLY;BYMINUTE=0'); END;");
    EXPECT_EQ("TRUE|FALSE|3|FAILED RUNS|INSERT INTO runs VALUES(2, NULL);|FREQ=HOURLY;BYMINUTE=0",
              job("restartable, auto_drop, max_runs, logging_level, job_action, repeat_interval"));

    const std::pair<const char *, int> errors[] = {
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'COLOUR', 'red')", 27469},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'AUTO_DROP', 'yes')", 27465},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'MAX_FAILURES', 0)", 27465},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'LOGGING_LEVEL', 65)", 27465},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'REPEAT_INTERVAL', 'FREQ=SOMETIMES')", 27465},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'END_DATE', SYSTIMESTAMP)", 27483},
        {"DBMS_SCHEDULER.SET_ATTRIBUTE('NOPE', 'AUTO_DROP', TRUE)", 27475},
        {"DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'NULL;')", 27477},
        {"DBMS_SCHEDULER.CREATE_JOB('K', 'EXECUTABLE', '/bin/true')", 27465},
        {"DBMS_SCHEDULER.CREATE_JOB('1K', 'PLSQL_BLOCK', 'NULL;')", 27452},
        {"DBMS_SCHEDULER.CREATE_JOB('K', 'PLSQL_BLOCK', 'NULL;', repeat_interval => 'FREQ=DAILY;BYHOUR=25')", 27465},
        {"DBMS_SCHEDULER.ENABLE('J, NOPE')", 27475},
    };
    for (const auto &[call, code] : errors)
        EXPECT_EQ(code, errorOf(*user, std::string("BEGIN ") + call + "; END;")) << call;
    EXPECT_EQ("DISABLED", job("state"));  // the failed ENABLE of a list changed nothing
}

TEST_F(SchedulerTest, ChangingTheCalendarOfAnEnabledJobMovesItsNextRun)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'NULL;', start_date => SYSTIMESTAMP + 1, "
                  "repeat_interval => 'FREQ=DAILY', enabled => TRUE); END;");
    EXPECT_EQ("2026-01-06 10:00", job(kWhen));
    user->execute("BEGIN DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'START_DATE', SYSTIMESTAMP + 2); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'REPEAT_INTERVAL', 'FREQ=DAILY;BYHOUR=6'); END;");
    EXPECT_EQ("2026-01-08 06:00", job(kWhen));
    user->execute("BEGIN DBMS_SCHEDULER.DISABLE('J'); END;");
    EXPECT_EQ("DISABLED|FALSE", job("state, enabled"));
}

TEST_F(SchedulerTest, LoggingLevelDecidesWhichRunsLeaveDetails)
{
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'INSERT INTO runs VALUES(1, NULL);'); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'LOGGING_LEVEL', DBMS_SCHEDULER.LOGGING_OFF); "
                  "DBMS_SCHEDULER.RUN_JOB('J'); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'LOGGING_LEVEL', DBMS_SCHEDULER.LOGGING_FAILED_RUNS); "
                  "DBMS_SCHEDULER.RUN_JOB('J'); "
                  "DBMS_SCHEDULER.SET_ATTRIBUTE('J', 'LOGGING_LEVEL', DBMS_SCHEDULER.LOGGING_RUNS); "
                  "DBMS_SCHEDULER.RUN_JOB('J'); END;");
    EXPECT_EQ("3|1", rows(*user, "SELECT (SELECT count(*) FROM runs), count(*) FROM user_scheduler_job_run_details"));
}

TEST_F(SchedulerTest, ViewsShowJobsToTheirOwnerAndToDictionaryReaders)
{
    auto other = makeUser("OUTSIDER");
    user->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB('J', 'PLSQL_BLOCK', 'NULL;'); DBMS_SCHEDULER.RUN_JOB('J'); END;");
    EXPECT_EQ("PLANNER|J", rows(*user, "SELECT owner, job_name FROM all_scheduler_jobs"));
    EXPECT_EQ("", rows(*other, "SELECT job_name FROM all_scheduler_jobs"));
    EXPECT_EQ("", rows(*other, "SELECT job_name FROM all_scheduler_job_run_details"));
    EXPECT_EQ("PLANNER|J|SUCCEEDED", rows(*sys, "SELECT owner, job_name, status FROM dba_scheduler_job_run_details"));
}

}  // namespace
}  // namespace localdb::test
