// The statements the job windows send, built without a server.
#include "admin/serverJobs.h"

#include "oracle/oracleSession.h"

#include <gtest/gtest.h>

using namespace quvo;

namespace {

TEST(ServerJobStatements, DbmsJobStartBindsItsTextsAndCountsEveryUsersJobs)
{
    oracle::TOracleSession session;
    const ServerJobs jobs(session, JobForm::DbmsJob, lockingServerJob());
    const QString start = jobs.startBlock();
    // The job text and search pattern are bound, and the job is submitted to run now with a null
    // interval.
    EXPECT_TRUE(start.contains("from dba_jobs where upper(what) like :pattern"));
    EXPECT_TRUE(start.contains("dbms_job.submit(job, :what, sysdate, null); commit;"));
    // The package name reaches the start block only through the binds.
    EXPECT_FALSE(start.contains("PCKSEMAPHORSERVER", Qt::CaseInsensitive));
    // The job is marked broken before it is removed, with a commit after each step.
    EXPECT_EQ(jobs.stopBlock(),
              "begin dbms_job.broken(:job,true); commit; dbms_job.remove(:job); commit; end;");
    // The panel query carries the pattern as a literal instead.
    EXPECT_EQ(jobs.panelQuery(), "select job, log_user, next_date, broken, what, failures from "
                                 "dba_jobs where upper(what) like '%PCKSEMAPHORSERVER.SERVER%'");
}

TEST(ServerJobStatements, SchedulerStartCreatesSetsSevenAttributesInOrderAndEnables)
{
    oracle::TOracleSession session;
    const ServerJobs jobs(session, JobForm::Scheduler, auditServerJob());
    const QString start = jobs.startBlock();
    // The scheduler form names the job literally and starts it outside the current session before
    // enabling it.
    EXPECT_TRUE(start.contains("dbms_scheduler.run_job(job_name=>'ZELK.AUDIT_JOB', "
                               "USE_CURRENT_SESSION=>FALSE); DBMS_SCHEDULER.ENABLE('ZELK.AUDIT_JOB');"));
    EXPECT_TRUE(start.contains("job_action => 'BEGIN ZELK.PCKAUDITSERVER.SERVER; END;', "
                               "comments => 'Job za AUDIT. Stalno tece.'"));
    const QStringList attributes = {"RESTARTABLE", "LOGGING_LEVEL", "MAX_FAILURES", "AUTO_DROP",
                                    "RESTART_ON_RECOVERY", "RESTART_ON_FAILURE",
                                    "STOP_ON_WINDOW_CLOSE"};
    // Each attribute must appear after CREATE_JOB and after the one before it, so the loop moves
    // the search start forward and checks the order.
    qsizetype at = start.indexOf("CREATE_JOB");
    ASSERT_GT(at, 0);
    for (const QString &attribute : attributes) {
        const qsizetype next = start.indexOf("attribute => '" + attribute + "'", at);
        EXPECT_GT(next, at) << attribute.toStdString();
        at = next;
    }
    EXPECT_GT(start.indexOf("SYS.DBMS_SCHEDULER.ENABLE('ZELK.AUDIT_JOB'); :rez := 'OK'", at), at);
    EXPECT_TRUE(jobs.stopBlock().contains("dbms_scheduler.stop_job(job_name=>'ZELK.AUDIT_JOB', "
                                          "force=>TRUE); DBMS_SCHEDULER.DISABLE(name => "
                                          "'ZELK.AUDIT_JOB'); COMMIT;"));
}

TEST(ServerJobRules, StopOwnerFailureCountAndKillStatement)
{
    EXPECT_TRUE(ServerJobs::mayStop("ZELK", "ZELK"));
    EXPECT_FALSE(ServerJobs::mayStop("SYSTEM", "ZELK"));
    // Owners are compared exactly, so "zelk" is not "ZELK".
    EXPECT_FALSE(ServerJobs::mayStop("zelk", "ZELK"));
    for (const auto &[count, failing] :
         {std::pair{"", false}, std::pair{"0", false}, std::pair{"1", true}, std::pair{"16", true}})
        EXPECT_EQ(ServerJobs::isFailing(count), failing) << count;
    // The session id and serial number are joined with ", " inside the quotes.
    EXPECT_EQ(ServerJobs::killSessionStatement(123, 4567), "alter system kill session '123, 4567'");
}

}  // namespace
