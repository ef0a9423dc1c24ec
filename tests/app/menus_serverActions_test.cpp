// The menu actions the main window does itself: the large rollback segment, the
// restricted session and the list of sessions it would lock out. The statements
// are checked against a recorded server.
#include "app/Main.h"
#include "app/mainOps.h"
#include "menus_recordedServer.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include "oracle/oracleSession.h"

#include <QAction>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::RecordedAnswer;
using quvo::test::RecordedDriver;
using quvo::test::RecordedServer;
using quvo::test::TempSettingsFolder;

namespace {

const QString kProbe = QStringLiteral("CanUseLargeRB");
const QString kSwitch = QStringLiteral("activateLARGERB");

class ServerActions : public ::testing::Test {
protected:
    ServerActions() : server(RecordedDriver::start())
    {
        settings.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LARGERB=RBS_BIG\r\n");
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername("ZELK");
        main->osOracle->SetLogonPassword("x");
        main->osOracle->SetLogonDatabase("RECORDED");
        main->osOracle->LogOn();
    }
    ~ServerActions() override { main->osOracle->LogOff(); }

    void probeAnswers(const QString &value)
    {
        server.answers.append(RecordedAnswer::returning(kProbe, {"LARGERB"}, {{value}}));
    }
    QAction *largeRB() const { return main->action("mmActivateLargeRB"); }

    TempSettingsFolder settings;
    RecordedServer &server;
    std::unique_ptr<TfmMain> main;
};

TEST_F(ServerActions, LargeSegmentIsSwitchedOnlyWhenTheServerAllowsIt)
{
    probeAnswers("N");
    largeRB()->trigger();
    EXPECT_EQ(server.calls.size(), 1);  // the probe only: no switch, no message
    EXPECT_TRUE(server.callsContaining(kSwitch).isEmpty());
    EXPECT_FALSE(largeRB()->isChecked());
}

TEST_F(ServerActions, LargeSegmentGoesOnlineAndOfflineThroughBinds)
{
    probeAnswers("d");  // compared upper-cased
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "RBS_BIG :ONLINE", mrOk);
        largeRB()->trigger();
    }
    EXPECT_TRUE(largeRB()->isChecked());
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "RBS_BIG :OFFLINE", mrOk);
        largeRB()->trigger();
    }
    EXPECT_FALSE(largeRB()->isChecked());

    const auto switches = server.callsContaining(kSwitch);
    ASSERT_EQ(switches.size(), 2);
    EXPECT_FALSE(switches[0].sql.contains("RBS_BIG"));  // the name travels as a bind
    EXPECT_EQ(switches[0].binds.value("SEG").toString(), "RBS_BIG");
    EXPECT_EQ(switches[0].binds.value("SEGMODE").toString(), "ONLINE");
    EXPECT_EQ(switches[1].binds.value("SEGMODE").toString(), "OFFLINE");
}

TEST_F(ServerActions, FailedProbeCountsAsPermissionAndFailedSwitchIsReported)
{
    server.answers.append(
        RecordedAnswer::failing(kProbe, 904, "\"ZELK\".\"PCKLOGPARAM\": invalid identifier"));
    server.answers.append(RecordedAnswer::failing(kSwitch, 1031, "insufficient privileges"));
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ERROR ON PUTING RBS_BIG ONLINE", mrOk);
    largeRB()->trigger();
    EXPECT_EQ(server.callsContaining(kSwitch).size(), 1);
    EXPECT_FALSE(largeRB()->isChecked());
    EXPECT_TRUE(dialogs->requests().first().text.contains("ORA-01031"));
}

TEST_F(ServerActions, BatchModeSwitchesWithoutTheMessage)
{
    probeAnswers("D");
    main->batchRun().commandLine.declRunParam = true;
    largeRB()->trigger();  // no dialog expected
    EXPECT_TRUE(largeRB()->isChecked());
}

TEST_F(ServerActions, ClosingAfterABatchSwitchesTheSegmentOffQuietly)
{
    probeAnswers("D");
    main->batchRun().currLargeRB = "D";
    main->show();
    EXPECT_TRUE(main->close());  // no dialog expected: the batch ended well
    const auto switches = server.callsContaining(kSwitch);
    ASSERT_EQ(switches.size(), 1);
    EXPECT_EQ(switches[0].binds.value("SEGMODE").toString(), "OFFLINE");
    EXPECT_EQ(main->batchRun().currLargeRB, "N");
    EXPECT_FALSE(largeRB()->isChecked());
}

TEST_F(ServerActions, ClosingAfterABatchStillReportsAFailedSwitch)
{
    probeAnswers("D");
    server.answers.append(
        RecordedAnswer::failing(kSwitch, 1598, "rollback segment \"RBS_BIG\" is not online"));
    main->batchRun().currLargeRB = "D";
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ERROR ON PUTING RBS_BIG OFFLINE", mrOk);
    main->show();
    EXPECT_TRUE(main->close());
}

TEST_F(ServerActions, RestrictedSessionAsksFirstAndReportsRefusal)
{
    struct Case {
        const char *entry;
        int answer;
        const char *question;
        const char *statement;  // nullptr: nothing reaches the server
    };
    const Case cases[] = {
        {"mmRestrictedEnable", mrYes, kRestrictedEnableQuestion,
         "ALTER SYSTEM ENABLE RESTRICTED SESSION"},
        {"mmRestrictedDisable", mrYes, kRestrictedDisableQuestion,
         "ALTER SYSTEM DISABLE RESTRICTED SESSION"},
        {"mmRestrictedEnable", mrNo, kRestrictedEnableQuestion, nullptr},
    };
    for (const Case &c : cases) {
        server.calls.clear();
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, QString::fromUtf8(c.question), c.answer);
        main->action(c.entry)->trigger();
        if (c.statement) {
            ASSERT_EQ(server.calls.size(), 1) << c.entry;
            EXPECT_EQ(server.calls[0].sql.trimmed(), c.statement);
        } else {
            EXPECT_TRUE(server.calls.isEmpty()) << c.entry;
        }
    }

    server.answers.append(RecordedAnswer::failing("ALTER SYSTEM", 1031, "insufficient privileges"));
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ERROR ON RESTRICTED SESSION", mrOk);
    EXPECT_FALSE(main->setRestrictedSession("ENABLE"));
    // A mode other than the two never reaches the server.
    server.calls.clear();
    dialogs->expect(DialogKind::Error, "ERROR ON RESTRICTED SESSION", mrOk);
    EXPECT_FALSE(main->setRestrictedSession("ENABLE RESTRICTED SESSION; DROP"));
    EXPECT_TRUE(server.calls.isEmpty());
}

TEST_F(ServerActions, RestrictedSessionQuestionsFollowTheLanguage)
{
    main->settings().currLanguage = "SLO";
    DialogScript dialogs;
    dialogs->expect(DialogKind::Confirmation, QString::fromUtf8(kRestrictedEnableQuestionSlovene),
                    mrNo);
    dialogs->expect(DialogKind::Confirmation,
                    QString::fromUtf8(kRestrictedDisableQuestionSlovene), mrNo);
    main->action("mmRestrictedEnable")->trigger();
    main->action("mmRestrictedDisable")->trigger();
    EXPECT_TRUE(server.calls.isEmpty());
}

TEST_F(ServerActions, UnrestrictedSessionsAreListedOrShown)
{
    server.answers.append(RecordedAnswer::returning(
        "from v$session", {"USERNAME", "OSUSER", "TERMINAL", "PROGRAM"},
        {{"MARKO", "marko", "PC12", "excel.exe"}, {"ANA", "ana", "PC7", QVariant()}}));
    QString text;
    EXPECT_TRUE(main->listUnrestrictedSessions(main.get(), "K", text));  // no dialog
    EXPECT_EQ(text, "MARKO excel.exe PC12 marko\r\nANA  PC7 ana\r\n");
    ASSERT_EQ(server.calls.size(), 1);
    EXPECT_EQ(server.calls[0].binds.value("GRUPA").toString(), "ZDR");

    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, "MARKO excel.exe PC12 marko", mrOk);
    main->action("mmShowSession")->trigger();
}

}  // namespace
