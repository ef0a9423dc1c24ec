// The typed-list quoting and the name-and-reason prompt of the server job windows.
#include "common/dConfirm.h"
#include "common/iQuvoSQLUtils.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

TEST(String2SQlString, QuotesEveryItemAndKeepsTheSqlValid)
{
    const struct {
        const char *typed;
        const char *sql;
    } cases[] = {
        {"A,B", "'A','B'"},
        {"A, B", "'A','B'"},
        {"A B", "'A','B'"},
        {"A,,B", "'A','','B'"},
        {"A,", "'A',''"},
        {"X", "'X'"},
        {"", ""},
        {"  12 ,\t15  ", "'12','15'"},
        {"\"A B\",C", "'A B','C'"},
        {"\"say \"\"hi\"\"\"", "'say \"hi\"'"},
        {"O'Brien,x", "'O''Brien','x'"},
        {"'); drop table t; --", "''');','drop','table','t;','--'"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(TQuvoSqlHelper::String2SQlString(QString::fromUtf8(c.typed), QLatin1Char(',')),
                  QString::fromUtf8(c.sql))
            << c.typed;
}

struct PromptControls {
    explicit PromptControls(TdlgConfirm &dialog)
        : name(dialog.findChild<QLineEdit *>("edNameSurname")),
          reason(dialog.findChild<QLineEdit *>("edReason")),
          ok(dialog.findChild<QPushButton *>("btOK")),
          cancel(dialog.findChild<QPushButton *>("btCancel"))
    {
    }
    QLineEdit *name;
    QLineEdit *reason;
    QPushButton *ok;
    QPushButton *cancel;
};

TEST(CanConfirm, OkNeedsANameAndForAStopAReasonUntrimmed)
{
    const struct {
        bool reasonNeeded;
        const char *name;
        const char *reason;
        bool enabled;
    } cases[] = {
        {false, "", "", false},      {false, "Novak Ana", "", true},
        {true, "Novak Ana", "", false}, {true, "Novak Ana", "restart", true},
        {true, " ", " ", true},      {true, "", "restart", false},
    };
    for (const auto &c : cases) {
        TdlgConfirm dialog(c.reasonNeeded);
        PromptControls controls(dialog);
        EXPECT_FALSE(controls.ok->isEnabled());
        controls.name->setText(c.name);
        controls.reason->setText(c.reason);
        EXPECT_EQ(controls.ok->isEnabled(), c.enabled) << c.name << "/" << c.reason;
    }
}

TEST(ConfirmPrompt, TextsAreLimitedAndNoButtonIsDefault)
{
    TdlgConfirm dialog(true);
    PromptControls controls(dialog);
    EXPECT_EQ(dialog.windowTitle(), "Confirmation");
    EXPECT_EQ(controls.name->maxLength(), 200);
    EXPECT_EQ(controls.reason->maxLength(), 200);
    EXPECT_FALSE(controls.ok->isDefault() || controls.ok->autoDefault());
    EXPECT_FALSE(controls.cancel->isDefault() || controls.cancel->autoDefault());
}

// Runs the real prompt modally; `act` works on it once it is shown.
TConfirmOutput answerRealPrompt(bool reasonNeeded, const std::function<void(TdlgConfirm &)> &act)
{
    const test::InstalledService real(std::make_unique<QtDialogService>());
    QTimer::singleShot(0, [act] {
        TdlgConfirm *dialog = nullptr;
        suite::eventually([&] { return (dialog = qobject_cast<TdlgConfirm *>(QApplication::activeModalWidget())); });
        if (dialog)
            act(*dialog);
    });
    return TdlgConfirm::GetConfirmation(reasonNeeded);
}

TEST(ConfirmPrompt, EnterAndEscapeDoNothingAndTheTitleBarCancelsWithTheTexts)
{
    bool stillOpen = false;
    const TConfirmOutput closed = answerRealPrompt(true, [&](TdlgConfirm &dialog) {
        PromptControls controls(dialog);
        QTest::keyClicks(controls.name, "Novak Ana");
        controls.reason->setFocus();
        QTest::keyClicks(controls.reason, "restart");
        QTest::keyClick(controls.reason, Qt::Key_Return);
        QTest::keyClick(controls.reason, Qt::Key_Escape);
        // What the keys set going has run once a call queued after them has.
        bool settled = false;
        QMetaObject::invokeMethod(qApp, [&settled] { settled = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(suite::eventually([&] { return settled; }));
        stillOpen = dialog.isVisible();
        dialog.close();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_FALSE(closed.Confirm);
    EXPECT_EQ(closed.SurnameName, "Novak Ana");
    EXPECT_EQ(closed.Reason, "restart");

    const TConfirmOutput confirmed = answerRealPrompt(false, [](TdlgConfirm &dialog) {
        PromptControls controls(dialog);
        controls.name->setText("Novak Ana");
        controls.ok->click();
    });
    EXPECT_TRUE(confirmed.Confirm);
    EXPECT_EQ(confirmed.SurnameName, "Novak Ana");
    EXPECT_EQ(confirmed.Reason, "");
}

TEST(ConfirmPrompt, TheDialogServiceAnswersIt)
{
    quvo::test::DialogScript dialogs;
    dialogs->expectNameAndReason(mrCancel, "Novak Ana", "typed");
    const TConfirmOutput output = TdlgConfirm::GetConfirmation(true);
    EXPECT_FALSE(output.Confirm);
    EXPECT_EQ(output.SurnameName, "Novak Ana");
    EXPECT_EQ(output.Reason, "typed");
    ASSERT_EQ(dialogs->requests().size(), 1);
    EXPECT_TRUE(dialogs->requests()[0].reasonRequired);
}

}  // namespace
