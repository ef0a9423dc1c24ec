// The analyze window offscreen on a demo installation: the job's panel, start, committed stop,
// the start refused without the right, in both languages.
#include "admin/aly.h"

#include "admin/demoWindow_fixture.h"
#include "support/scriptedDialogs.h"

#include <QPushButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

using AlyWindowTest = test::DemoWindowTest;

TEST_F(AlyWindowTest, StartsOnceAndAStopSurvivesARollback)
{
    open<TfmAly>();
    auto *start = control<QPushButton>("btStart");
    EXPECT_FALSE(start->isEnabled());  // nothing known before the first refresh
    control<QPushButton>("btJobRefresh")->click();
    EXPECT_TRUE(control<QLineEdit>("dbeJob")->text().isEmpty());
    ASSERT_TRUE(start->isEnabled());
    EXPECT_EQ(start->text(), u"&Start Job"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, TfmAly::kStartQuestion, mrYes);
        start->click();
    }
    EXPECT_FALSE(control<QLineEdit>("dbeJob")->text().isEmpty());
    EXPECT_TRUE(control<QLineEdit>("dbeWhat")->text().contains(u"QUVO_ANALYZE"_qs));
    EXPECT_EQ(control<QLineEdit>("dbeUser")->text(), u"ZELK"_qs);
    EXPECT_FALSE(start->isEnabled());
    EXPECT_EQ(scalar(other(), u"select interval from dba_jobs where what like '%QUVO_ANALYZE%'"_qs)
                  .toString(),
              u"sysdate+1"_qs);
    screenshot(u"aly_en"_qs);

    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, u"STOP THE JOB? "_qs, mrYes);
        dialogs->expect(DialogKind::Information, u"JOB STOPPED !"_qs, mrOk);
        control<QPushButton>("btStopJob")->click();
    }
    main->osOracle->Rollback();
    control<QPushButton>("btJobRefresh")->click();
    EXPECT_TRUE(control<QLineEdit>("dbeJob")->text().isEmpty());
    EXPECT_EQ(scalar(other(), u"select count(*) from dba_jobs where what like '%QUVO_ANALYZE%'"_qs).toInt(), 0);
}

TEST_F(AlyWindowTest, StartRefusedWithoutTheRightAndNoNewJob)
{
    logOnMain(u"DEMO_ADMIN"_qs);
    open<TfmAly>(true);
    control<QPushButton>("btJobRefresh")->click();
    EXPECT_EQ(control<QPushButton>("btStart")->text(), u"Vključi opravilo"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information,
                        u"Uporabnik DEMO_ADMIN potrebuje EXECUTE ANY PROCEDURE pravico"_qs, mrOk);
        control<QPushButton>("btStart")->click();
    }
    EXPECT_EQ(scalar(other(), u"select count(*) from dba_jobs where what like '%QUVO_ANALYZE%'"_qs).toInt(), 0);
    screenshot(u"aly_slo"_qs);
}

}  // namespace
