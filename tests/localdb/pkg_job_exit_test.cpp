// A program that ends while an instance is still open and one of its jobs is deep in a long
// statement: the job is broken off and its thread stopped before static objects go, so the
// process ends at once and cleanly, and the job is recorded as failed, to be retried.
#include "engine_fixture.h"

#include <cstdlib>
#include <fstream>
#include <unistd.h>

namespace localdb::test {
namespace {

constexpr const char *kFolderVariable = "QUVO_TEST_JOB_EXIT_FOLDER";

int threadsOfThisProcess()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.starts_with("Threads:"))
            return std::stoi(line.substr(8));
    return 0;
}

// Made before the instance opens, so destroyed at exit after the instances' jobs had to stop:
// a thread still running then ends the process with an exit code of its own.
struct NoThreadLeftAtExit {
    ~NoThreadLeftAtExit()
    {
        if (threadsOfThisProcess() != 1)
            std::_Exit(4);
    }
};

// The instance is made in the test itself: the child process finds it through the environment.
class JobsAtExit : public EngineTest {
protected:
    void SetUp() override {}
    void TearDown() override {}

    // In the child process: opens the instance, lets a job start a statement that would run
    // for hours, and ends the process with the session, the statement and the instance open.
    [[noreturn]] static void exitWhileAJobRuns(const std::string &folder);
};

void JobsAtExit::exitWhileAJobRuns(const std::string &folder)
{
    static NoThreadLeftAtExit noThreadLeft;
    alarm(60);  // a job that is never stopped would keep the process from ending
    auto instance = Instance::open(folder);
    auto sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    auto submit = sys->prepare("begin dbms_job.submit(:job, 'declare n number; begin select count(*) into n from"
                               " (select level a from dual connect by level <= 1000000),"
                               " (select level b from dual connect by level <= 1000000); end;', sysdate); end;");
    submit->bind("JOB", Value::null(OraType::Number));
    submit->execute();
    sys->commit();
    if (!eventually(*sys, "select count(*) from dba_jobs_running", "1"))
        std::_Exit(3);
    // The next start runs no job, so that what this run left can be read.
    sys->execute("alter system set job_queue_processes = 0");
    std::exit(0);
}

TEST_F(JobsAtExit, AProcessEndingWithABusyJobStopsItFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test again from the top and finds the instance in its environment.
    std::string folder;
    if (const char *given = std::getenv(kFolderVariable)) {
        folder = given;
    } else {
        char pattern[] = "/tmp/localdb_job_exit_XXXXXX";
        folder = std::string(mkdtemp(pattern)) + "/db";
        Instance::create(folder, "syspw")->close();
        setenv(kFolderVariable, folder.c_str(), 1);
    }
    EXPECT_EXIT(exitWhileAJobRuns(folder), ::testing::ExitedWithCode(0), "");
    unsetenv(kFolderVariable);

    auto instance = Instance::open(folder);
    auto sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    // Cut off by the program's end: a failure like any other, retried a minute later.
    EXPECT_EQ(rows(*sys, "select broken || ':' || failures || ':' || nvl(to_char(this_date), 'none')"
                                     " from dba_jobs"),
              "N:1:none");
    sys.reset();
    instance->close();
    std::filesystem::remove_all(std::filesystem::path(folder).parent_path());
}

}  // namespace
}  // namespace localdb::test
