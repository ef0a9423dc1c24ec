#include "common/userComm.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QApplication>
#include <QDir>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::TempSettingsFolder;

namespace {

QPlainTextEdit *memo(TfmComments *window)
{
    return window->findChild<QPlainTextEdit *>("meComments");
}

QToolButton *button(TfmComments *window, const char *name)
{
    return window->findChild<QToolButton *>(name);
}

// Closing deletes the window; the deletion happens when the event loop gets to it.
bool closedAndFreed(QPointer<TfmComments> window)
{
    QTest::mouseClick(button(window, "spExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return window.isNull();
}

TEST(Comments, SavedTextIsShownWhenOpenedAgain)
{
    TempSettingsFolder folder;
    QPointer<TfmComments> first = new TfmComments(nullptr, "ENG", folder.path());
    first->show();
    EXPECT_EQ(memo(first)->toPlainText(), "") << "no comments file yet";
    memo(first)->setPlainText("first line\n  second line, indented");
    QTest::mouseClick(button(first, "spSaveComments"), Qt::LeftButton);
    EXPECT_EQ(folder.readFile("sqlComm.txt"), "first line\r\n  second line, indented\r\n");
    EXPECT_TRUE(closedAndFreed(first));

    QPointer<TfmComments> second = new TfmComments(nullptr, "ENG", folder.path() + "/");
    EXPECT_EQ(memo(second)->toPlainText(), "first line\n  second line, indented");
    EXPECT_TRUE(closedAndFreed(second));
}

TEST(Comments, FileKeepsItsEncodingAndLineEndsWhenSaved)
{
    TempSettingsFolder folder;
    // Written by the old tool: Windows-1250, CR LF.
    folder.writeFile("sqlComm.txt", QByteArray("Pripomba \x9A\xE8\r\nzadnja\r\n"));
    QPointer<TfmComments> window = new TfmComments(nullptr, "SLO", folder.path());
    EXPECT_EQ(memo(window)->toPlainText(), QString::fromUtf8("Pripomba šč\nzadnja"));
    memo(window)->appendPlainText(QString::fromUtf8("nova ž"));
    QTest::mouseClick(button(window, "spSaveComments"), Qt::LeftButton);
    EXPECT_EQ(folder.readFile("sqlComm.txt"),
              QByteArray("Pripomba \x9A\xE8\r\nzadnja\r\nnova \x9E\r\n"));
    delete window;
}

TEST(Comments, CaptionsFollowTheLanguage)
{
    struct Case {
        QString language;
        QString caption;
        QString save;
        QString exit;
    };
    const Case cases[] = {
        {"SLO", QString::fromUtf8("Uporabniške pripombe"), "&Shrani", "&Izhod"},
        {"slo", "User Comments", "Save", "Exit"},
        {"", "User Comments", "Save", "Exit"},
    };
    TempSettingsFolder folder;
    for (const Case &c : cases) {
        std::unique_ptr<TfmComments> window(
            new TfmComments(nullptr, c.language, folder.path()));
        EXPECT_EQ(window->windowTitle(), c.caption);
        EXPECT_EQ(button(window.get(), "spSaveComments")->text(), c.save);
        EXPECT_EQ(button(window.get(), "spExit")->text(), c.exit);
        EXPECT_EQ(memo(window.get())->lineWrapMode(), QPlainTextEdit::NoWrap);
    }
    // The main window's own texts are taken when given.
    std::unique_ptr<TfmComments> custom(
        new TfmComments(nullptr, "SLO", folder.path(), "Shrani!", "Ven!"));
    EXPECT_EQ(button(custom.get(), "spSaveComments")->text(), "Shrani!");
    EXPECT_EQ(button(custom.get(), "spExit")->text(), "Ven!");
}

TEST(Comments, UnreadableFileGivesAnEmptyMemoAndAFailedSaveKeepsTheWindowOpen)
{
    TempSettingsFolder folder;
    // A folder where the file should be: it can be neither read nor replaced.
    ASSERT_TRUE(QDir(folder.path()).mkdir("sqlComm.txt"));
    QPointer<TfmComments> window = new TfmComments(nullptr, "ENG", folder.path());
    window->show();
    EXPECT_EQ(memo(window)->toPlainText(), "");
    memo(window)->setPlainText("lost?");
    {
        quvo::test::DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "sqlComm.txt", mrOk);
        QTest::mouseClick(button(window, "spSaveComments"), Qt::LeftButton);
    }
    EXPECT_FALSE(window.isNull());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(memo(window)->toPlainText(), "lost?");
    delete window;
}

}  // namespace

namespace {

// The memo has the focus when the window opens: text typed before any click is kept.
TEST(Comments, TypingRightAfterOpeningGoesIntoTheMemo)
{
    TempSettingsFolder folder;
    QPointer<TfmComments> window = new TfmComments(nullptr, "ENG", folder.path());
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    ASSERT_TRUE(QApplication::focusWidget());
    QTest::keyClicks(QApplication::focusWidget(), "before any click");
    EXPECT_EQ(memo(window)->toPlainText(), "before any click");
    EXPECT_TRUE(closedAndFreed(window));
}

}  // namespace
