#include "common/IDialogs.h"
#include "support/scopedState.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quvo;
using quvo::test::InstalledService;

namespace {

// The buttons of a dialog in the order they stand, as "name:caption".
QStringList buttonRow(const TMessageForm &form)
{
    QList<QPushButton *> buttons = form.findChildren<QPushButton *>();
    std::sort(buttons.begin(), buttons.end(),
              [](QPushButton *a, QPushButton *b) { return a->x() < b->x(); });
    QStringList row;
    for (QPushButton *button : buttons)
        row << button->objectName() + ':' + button->text();
    return row;
}

QString defaultButtonName(const TMessageForm &form)
{
    for (QPushButton *button : form.findChildren<QPushButton *>()) {
        if (button->isDefault())
            return button->objectName();
    }
    return {};
}

TEST(MessageDialog, ButtonsStandInBitOrderWithCaptionsOfTheLanguage)
{
    // Every kind requested, plus bits 10-15 that name no kind.
    const TMsgDlgButtons everything = 0xFFFF;
    struct Case {
        QString language;
        QStringList row;
    };
    const QStringList english = {"Yes:&Yes",      "No:&No",     "OK:&OK",     "Cancel:&Cancel",
                                 "Abort:&Abort",  "Retry:&Repeat", "Ignore:&Ignore", "All:A&ll",
                                 "Help:&Help",    "Popravi:&Edit"};
    const QStringList slovene = {"Yes:&Da",          "No:&Ne",         "OK:&OK",
                                 "Cancel:&Prekliči", "Abort:Pre&kini", "Retry:Po&novi",
                                 "Ignore:Prez&ri",   "All:&Vse",       "Help:Po&moč",
                                 "Popravi:&Popravi"};
    for (const Case &c : {Case{"SLO", slovene}, Case{"slo", english}, Case{"ENG", english},
                          Case{"", english}, Case{"SLO ", english}}) {
        std::unique_ptr<TMessageForm> form(
            createMessageDialog("Text", mtConfirmation, everything, c.language));
        EXPECT_EQ(buttonRow(*form), c.row) << c.language.toStdString();
    }
}

TEST(MessageDialog, DefaultAndCancelButtonsFollowTheRequestedSet)
{
    struct Case {
        TMsgDlgButtons buttons;
        QString defaultButton;  // empty: none
        QString cancelButton;   // empty: Esc answers nothing
    };
    const Case cases[] = {
        {msgButtons({mbYes, mbNo}), "Yes", "No"},
        {msgButtons({mbYes}), "Yes", ""},
        {msgButtons({mbYes, mbNo, mbCancel}), "Yes", "Cancel"},
        {msgButtons({mbAbort, mbIgnore}), "", "Ignore"},
        {msgButtons({mbOK}), "OK", "OK"},
        {msgButtons({mbYes, mbOK}), "OK", "OK"},
        {msgButtons({mbRetry, mbPopravi}), "Retry", ""},
        {msgButtons({mbNo, mbIgnore}), "", "No"},
    };
    for (const Case &c : cases) {
        std::unique_ptr<TMessageForm> form(createMessageDialog("?", mtConfirmation, c.buttons, {}));
        EXPECT_EQ(defaultButtonName(*form), c.defaultButton) << c.buttons;
        EXPECT_EQ(form->cancelButton() ? form->cancelButton()->objectName() : QString(),
                  c.cancelButton)
            << c.buttons;
    }
}

TEST(MessageDialog, CaptionIsTheApplicationTitleForEveryKindAndIconOnlyWhenTheKindHasOne)
{
    const QString title = messageDialogTitle();
    const QString previousName = QCoreApplication::applicationName();
    // The title was fixed before; renaming the application later does not reach it.
    QCoreApplication::setApplicationName("renamed later");
    const suite::ScopeExit nameBack([&] { QCoreApplication::setApplicationName(previousName); });
    for (const TMsgDlgType kind : {mtWarning, mtError, mtInformation, mtConfirmation, mtCustom}) {
        std::unique_ptr<TMessageForm> form(
            createMessageDialog("Text", kind, msgButtons({mbOK}), {}));
        EXPECT_EQ(form->windowTitle(), title);
        EXPECT_EQ(form->findChild<QLabel *>("Image") != nullptr, kind != mtCustom) << kind;
    }
    EXPECT_FALSE(title.isEmpty());
}

TEST(MessageDialog, LongMessageWrapsWithinHalfTheScreenAndButtonsAreCentred)
{
    const int halfScreen = QGuiApplication::primaryScreen()->geometry().width() / 2;
    QString longText;
    for (int word = 0; word < 120; ++word)
        longText += QStringLiteral("word%1 ").arg(word);
    std::unique_ptr<TMessageForm> form(
        createMessageDialog(longText.trimmed(), mtWarning, msgButtons({mbYes, mbNo}), {}));
    const QLabel *message = form->findChild<QLabel *>("Message");
    ASSERT_NE(message, nullptr);
    const int lineHeight = form->fontMetrics().height();
    EXPECT_LE(message->width(), halfScreen);
    EXPECT_GT(message->height(), 3 * lineHeight);
    EXPECT_GT(form->height(), message->geometry().bottom());
    // The text stands right of the icon.
    EXPECT_GT(message->x(), form->findChild<QLabel *>("Image")->geometry().right());

    const QPushButton *yes = form->findChild<QPushButton *>("Yes");
    const QPushButton *no = form->findChild<QPushButton *>("No");
    EXPECT_EQ(yes->size(), no->size());
    EXPECT_GT(yes->y(), message->geometry().bottom());
    const int leftGap = yes->x();
    const int rightGap = form->width() - (no->geometry().right() + 1);
    EXPECT_LE(std::abs(leftGap - rightGap), 1);
}

TEST(MessageDialog, ManyButtonsWidenTheDialogBeyondAShortText)
{
    std::unique_ptr<TMessageForm> oneButton(
        createMessageDialog("Hi", mtCustom, msgButtons({mbOK}), {}));
    std::unique_ptr<TMessageForm> allButtons(
        createMessageDialog("Hi", mtCustom, msgButtons({mbYes, mbNo, mbOK, mbCancel, mbAbort,
                                                        mbRetry, mbIgnore, mbAll, mbHelp,
                                                        mbPopravi}),
                            {}));
    const QPushButton *first = allButtons->findChild<QPushButton *>("Yes");
    const QPushButton *last = allButtons->findChild<QPushButton *>("Popravi");
    EXPECT_GT(allButtons->width(), oneButton->width());
    EXPECT_GT(first->x(), 0);
    EXPECT_LT(last->geometry().right(), allButtons->width());
    // Without an icon the text starts at the margin.
    EXPECT_EQ(allButtons->findChild<QLabel *>("Message")->x(),
              oneButton->findChild<QLabel *>("Message")->x());
}

// Records the request and answers with a fixed result, as an unattended run would.
class RecordingDialogs : public DialogService {
public:
    explicit RecordingDialogs(int result) : m_result(result) {}
    DialogAnswer ask(const DialogRequest &request) override
    {
        last = request;
        ++count;
        DialogAnswer answer;
        answer.result = m_result;
        return answer;
    }
    DialogRequest last;
    int count = 0;

private:
    int m_result;
};

TEST(MessageDialog, GoesThroughTheDialogServiceWithCaptionsResultsAndDefault)
{
    auto recording = std::make_unique<RecordingDialogs>(mrRetry);
    RecordingDialogs *service = recording.get();
    InstalledService installed(std::move(recording));

    setMessageDialogLanguage("SLO");
    const int result =
        showMessageDialog("Popravim?", mtInformation, msgButtons({mbYes, mbPopravi, mbAll}), 0);
    setMessageDialogLanguage({});

    EXPECT_EQ(result, mrRetry);
    ASSERT_EQ(service->count, 1);
    const DialogRequest &request = service->last;
    EXPECT_EQ(request.kind, DialogKind::Information);
    EXPECT_EQ(request.title, messageDialogTitle());
    EXPECT_EQ(request.text, "Popravim?");
    ASSERT_EQ(request.buttons.size(), 3);
    EXPECT_EQ(request.buttons[0].caption, "&Da");
    EXPECT_EQ(request.buttons[0].result, mrYes);
    EXPECT_EQ(request.buttons[1].caption, "&Vse");
    EXPECT_EQ(request.buttons[1].result, 12);
    EXPECT_EQ(request.buttons[2].caption, "&Popravi");
    EXPECT_EQ(request.buttons[2].result, 4);
    EXPECT_EQ(request.defaultButton, mrYes);
    EXPECT_TRUE(bool(request.presenter));
}

TEST(MessageDialog, ScriptedAnswerReachesTheCaller)
{
    quvo::test::DialogScript dialogs;
    dialogs->expect(DialogKind::Confirmation, "Commit?", mrNo);
    EXPECT_EQ(showMessageDialog("Commit?", mtConfirmation, msgButtons({mbYes, mbNo}), 0, "ENG"),
              mrNo);
}

// Shows the real dialog through the default service and lets `act` press its keys
// and buttons; a dialog still open after five seconds is closed and fails the test.
class RealDialog {
public:
    RealDialog() : m_installed(std::make_unique<QtDialogService>()) {}

    int show(const QString &msg, TMsgDlgButtons buttons,
             const std::function<void(TMessageForm &)> &act, int x = -1, int y = -1,
             const QString &language = {}, int helpCtx = 0)
    {
        QTimer::singleShot(0, [act] {
            auto *form = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr) << "no message dialog shown";
            act(*form);
        });
        QTimer watchdog;
        watchdog.setSingleShot(true);
        QObject::connect(&watchdog, &QTimer::timeout, [] {
            if (QWidget *open = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "message dialog left open";
                open->close();
            }
        });
        watchdog.start(5000);
        return showMessageDialogAt(msg, mtConfirmation, buttons, helpCtx, x, y, language);
    }

private:
    InstalledService m_installed;
};

void pressKey(TMessageForm &form, Qt::Key key)
{
    QWidget *target = form.focusWidget() ? form.focusWidget() : &form;
    QTest::keyClick(target, key);
}

void clickButton(TMessageForm &form, const char *name)
{
    QPushButton *button = form.findChild<QPushButton *>(name);
    ASSERT_NE(button, nullptr) << name;
    QTest::mouseClick(button, Qt::LeftButton);
}

TEST(MessageDialog, RealDialogAnswersKeysAndButtons)
{
    struct Case {
        const char *what;
        TMsgDlgButtons buttons;
        std::function<void(TMessageForm &)> act;
        int expected;
    };
    const Case cases[] = {
        {"Enter on Yes/No", msgButtons({mbYes, mbNo}),
         [](TMessageForm &f) { pressKey(f, Qt::Key_Return); }, mrYes},
        {"Esc on Yes/No", msgButtons({mbYes, mbNo}),
         [](TMessageForm &f) { pressKey(f, Qt::Key_Escape); }, mrNo},
        {"Esc on Yes/No/Cancel", msgButtons({mbYes, mbNo, mbCancel}),
         [](TMessageForm &f) { pressKey(f, Qt::Key_Escape); }, mrCancel},
        {"Esc on Abort/Ignore", msgButtons({mbAbort, mbIgnore}),
         [](TMessageForm &f) { pressKey(f, Qt::Key_Escape); }, mrIgnore},
        {"Edit", msgButtons({mbPopravi, mbRetry}),
         [](TMessageForm &f) { clickButton(f, "Popravi"); }, 4},
        {"Repeat", msgButtons({mbPopravi, mbRetry}),
         [](TMessageForm &f) { clickButton(f, "Retry"); }, 4},
        {"All", msgButtons({mbAll, mbNo}), [](TMessageForm &f) { clickButton(f, "All"); }, 12},
        {"close box", msgButtons({mbYes, mbNo}), [](TMessageForm &f) { f.close(); }, mrCancel},
        {"Esc then close box on Yes alone", msgButtons({mbYes}),
         [](TMessageForm &f) {
             pressKey(f, Qt::Key_Escape);
             EXPECT_TRUE(f.isVisible()) << "Esc closed a dialog without a cancel button";
             f.close();
         },
         mrCancel},
    };
    RealDialog dialog;
    for (const Case &c : cases)
        EXPECT_EQ(dialog.show("Question", c.buttons, c.act), c.expected) << c.what;
}

TEST(MessageDialog, RealDialogShowsSloveneCaptionsAndTakesTheGivenPosition)
{
    RealDialog dialog;
    QStringList shown;
    QPoint position;
    const int result = dialog.show(
        "Shranim?", msgButtons({mbYes, mbNo, mbCancel}),
        [&](TMessageForm &f) {
            shown = buttonRow(f);
            position = f.pos();
            clickButton(f, "No");
        },
        10, -1, "SLO");
    EXPECT_EQ(result, mrNo);
    EXPECT_EQ(shown, QStringList({"Yes:&Da", "No:&Ne", "Cancel:&Prekliči"}));
    EXPECT_EQ(position.x(), 10);
    std::unique_ptr<TMessageForm> centred(
        createMessageDialog("Shranim?", mtConfirmation, msgButtons({mbYes, mbNo, mbCancel}),
                            "SLO"));
    EXPECT_EQ(position.y(), centred->y()) << "a negative Y keeps the centred position";
}

TEST(MessageDialog, HelpAsksForTheHelpContextAndKeepsTheDialogOpen)
{
    QList<int> requestedContexts;
    const HelpRequestHandler previous =
        setHelpRequestHandler([&](int context) { requestedContexts << context; });
    const suite::ScopeExit handlerBack([&] { setHelpRequestHandler(previous); });
    RealDialog dialog;
    const int result = dialog.show(
        "Help?", msgButtons({mbYes, mbHelp}),
        [](TMessageForm &f) {
            clickButton(f, "Help");
            EXPECT_TRUE(f.isVisible());
            clickButton(f, "Yes");
        },
        -1, -1, {}, 42);
    EXPECT_EQ(result, mrYes);
    EXPECT_EQ(requestedContexts, QList<int>({42}));
}

}  // namespace
