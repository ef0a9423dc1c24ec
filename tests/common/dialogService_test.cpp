#include "common/dialogService.h"
#include "support/processRunner.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

TEST(DialogService, ScriptedAnswersInOrderAndRecords)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Confirmation, "Delete", mrYes)
        .expect(DialogKind::OpenFile, {}, mrOk, "/tmp/a.sql");
    EXPECT_EQ(askYesNo("Delete the rows?", "Question"), mrYes);
    EXPECT_EQ(askOpenFile("Open", "/tmp", "*.sql"), "/tmp/a.sql");
    ASSERT_EQ(dialogs->requests().size(), 2);
    EXPECT_EQ(dialogs->requests()[0].title, "Question");
}

TEST(DialogService, UnexpectedDialogFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript dialogs;
            showError("Something broke");
        },
        "Unexpected dialog (Error)");
}

TEST(DialogService, ExpectedDialogThatNeverCameFailsTheTest)
{
    EXPECT_NONFATAL_FAILURE(
        {
            DialogScript dialogs;
            dialogs->expect(DialogKind::Information, "done", mrOk);
        },
        "expected dialogs were not shown");
}

TEST(DialogService, CancelledInputKeepsTheValue)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::InputText, {}, mrCancel);
    QString value = "old";
    EXPECT_FALSE(askText("Title", "Name:", value));
    EXPECT_EQ(value, "old");
}

// A long title is not cut short by a box sized for a short text.
TEST(DialogService, MessageBoxIsWideEnoughForItsTitle)
{
    const QString title = QStringLiteral("EXECUTE SCRIPT  (QUVO_UTIL@PRODUCTION_SERVER_2)");
    int boxWidth = 0;
    int titleWidth = 0;
    QTimer::singleShot(0, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        QFont bold = box->font();
        bold.setBold(true);
        titleWidth = QFontMetrics(bold).horizontalAdvance(title);
        boxWidth = box->width();
        box->done(0);
    });
    DialogRequest request;
    request.kind = DialogKind::Error;
    request.title = title;
    request.text = QStringLiteral("No file!");
    QtDialogService().ask(request);
    EXPECT_GT(boxWidth, titleWidth);
}

TEST(ProcessRunner, ReportsExitCodeOutputAndTimeLimit)
{
    const auto env = quvo::test::testEnvironment();
    auto ok = quvo::test::runProcess("/bin/echo", {"hello"}, env, 5000);
    EXPECT_TRUE(ok.started);
    EXPECT_EQ(ok.exitCode, 0);
    EXPECT_EQ(ok.output.trimmed(), "hello");
    auto failed = quvo::test::runProcess("/bin/false", {}, env, 5000);
    EXPECT_EQ(failed.exitCode, 1);
    auto slow = quvo::test::runProcess("/bin/sleep", {"30"}, env, 200);
    EXPECT_TRUE(slow.timedOut);
    auto missing = quvo::test::runProcess("/nonexistent/program", {}, env, 1000);
    EXPECT_FALSE(missing.started);
}

}  // namespace
