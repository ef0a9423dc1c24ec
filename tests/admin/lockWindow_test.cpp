// The locking server window on demo installations: the DBMS_JOB form (11.2) and the
// scheduler form (19.0).
#include "lockWindow_fixture.h"

using namespace quvo;
using quvo::test::DialogScript;

namespace {

class LockWindowJobs : public quvo::test::LockWindowTest {};

TEST_F(LockWindowJobs, StartShowsTheServerHalfASecondLaterAndLogsIt)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    lock.btRefreshClick();
    EXPECT_EQ(text("dbeJob"), "");
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "ignored");
    click("btStart");
    waitForPanelRefresh();
    EXPECT_TRUE(eventually([this] {
        window->btJobRefreshClick();
        return !text("edSID").isEmpty();
    }));
    EXPECT_NE(text("dbeJob"), "");
    EXPECT_EQ(text("dbeUser"), "ZELK");
    EXPECT_EQ(text("edVersion"), "3.2.1");
    EXPECT_EQ(rows("select job_name, job_action, actor_name, nvl(job_info, '-') from zelk.job_start_log"),
              "LOCK_JOB|START|Novak Ana|-");
}

}  // namespace
