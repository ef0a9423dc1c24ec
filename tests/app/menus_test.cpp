// The main window's menus, tool bar, window list and tool-window openers.
#include "app/Main.h"
#include "app/logon.h"
#include "app/mainCaptions.h"
#include "app/windowRegistry.h"
#include "support/newWindows.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QTimer>

#include <QToolBar>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::TempSettingsFolder;

namespace {

class Menus : public ::testing::Test {
protected:
    // Provides `windowClass` with plain windows titled "<class> <n>", remembered here.
    void provideCounted(TfmMain &main, const QString &windowClass)
    {
        main.windowRegistry().provide(windowClass, [this, windowClass](const WindowContext &) {
            auto *window = new QWidget;
            window->setWindowTitle(windowClass + QLatin1Char(' ')
                                   + QString::number(created.size() + 1));
            created.append(window);
            return window;
        });
    }

    static QStringList itemNames(const QMenu *menu)
    {
        QStringList names;
        for (const QAction *item : menu->actions())
            names.append(item->objectName());
        return names;
    }

    static QAction *item(const QMenu *menu, const QString &name)
    {
        for (QAction *entry : menu->actions()) {
            if (entry->objectName() == name)
                return entry;
        }
        return nullptr;
    }

    // The state after a logon: the entries that need one are enabled.
    static void enableLoggedOnEntries(TfmMain &main)
    {
        MainWindowLogonHost host(main);
        enableConnectedActions(host, true);
    }

    TempSettingsFolder settings;
    QList<QPointer<QWidget>> created;
};

// In either language every entry and every hinted button says something, and choosing
// the other language changes what the menus say.
TEST_F(Menus, EveryEntryAndButtonIsLabelledInTheChosenLanguage)
{
    QMap<QByteArray, QStringList> shown;
    for (const char *language : {"ENG", "SLO"}) {
        settings.writeFile("MONITOR.INI",
                           QByteArray("[PL/SQL]\r\nCURR_LANGUAGE=") + language + "\r\n");
        TfmMain main{QStringList()};
        for (const MainCaption &caption : mainMenuCaptions()) {
            QAction *entry = main.action(QString::fromUtf8(caption.name));
            ASSERT_NE(entry, nullptr) << caption.name;
            EXPECT_FALSE(entry->text().trimmed().isEmpty()) << language << " " << caption.name;
            shown[language].append(entry->text());
        }
        for (const MainCaption &hint : mainToolHints()) {
            QAction *button = main.action(QString::fromUtf8(hint.name));
            ASSERT_NE(button, nullptr) << hint.name;
            if (*hint.english) {
                EXPECT_FALSE(button->toolTip().isEmpty()) << language << " " << hint.name;
            }
        }
    }
    EXPECT_NE(shown["ENG"], shown["SLO"]);
}

// Every window the menus know is opened by an entry of the window, and every tool
// button that offers a window list opens through an entry that exists.
TEST_F(Menus, RegistryNamesOnlyEntriesOfTheWindow)
{
    TfmMain main{QStringList()};
    for (const ToolWindowEntry &entry : toolWindowEntries())
        EXPECT_NE(main.action(QLatin1String(entry.action)), nullptr) << entry.action;
    for (const ToolButtonEntry &button : toolButtonEntries()) {
        EXPECT_NE(main.action(QLatin1String(button.button)), nullptr) << button.button;
        EXPECT_NE(toolWindowOfAction(QLatin1String(button.opener)), nullptr) << button.opener;
    }
    EXPECT_THROW(main.windowRegistry().provide("TfmNoSuchWindow", {}), std::invalid_argument);
}

TEST_F(Menus, EntriesThatNeedALogonWaitForIt)
{
    TfmMain main{QStringList()};
    for (const QString &name : connectedActionNames())
        EXPECT_FALSE(main.action(name)->isEnabled()) << name.toStdString();
    for (const char *always : {"mmConnDisc", "mmLockAudit", "mmAbout", "mmExit", "tbConnect",
                               "tbMin", "tbOkna", "ToolButton4", "tbExit"})
        EXPECT_TRUE(main.action(always)->isEnabled()) << always;
    // The master-detail window queries the session, as the work sheets of its menu entry do.
    const auto *toolBar = main.findChild<QToolBar *>(QStringLiteral("tbMain"));
    ASSERT_TRUE(toolBar);
    EXPECT_FALSE(toolBar->widgetForAction(main.action("tbMasterDetail"))->isEnabled());
    EXPECT_FALSE(main.action("mmWorkSheet")->isEnabled());

    MainWindowLogonHost host(main);
    enableConnectedActions(host, true);
    for (const QString &name : connectedActionNames())
        EXPECT_TRUE(main.action(name)->isEnabled()) << name.toStdString();
}

// A main window whose session counts as logged on, so that its activation offers no
// logon and every entry that needs one is enabled.
class LoggedOnMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    bool isSessionConnected() const override { return true; }
};

// Top-level windows, dialogs and popups that come up while an entry is chosen; dialogs
// run modally are closed again at once.
class ShownWindows : public QObject {
public:
    explicit ShownWindows(const QWidget *main) : m_main(main) { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *widget = qobject_cast<QWidget *>(watched);
        if (event->type() == QEvent::Show && widget && widget->isWindow() && widget != m_main) {
            ++count;
            if (auto *dialog = qobject_cast<QDialog *>(widget))
                QTimer::singleShot(0, dialog, &QDialog::reject);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    const QWidget *m_main;
};

// What the user can see of the main window's own state.
QString mainWindowState(const TfmMain &main)
{
    QString state = main.isVisible() ? QStringLiteral("shown ") : QStringLiteral("closed ");
    state += main.isShrunk() ? QStringLiteral("shrunk ") : QString();
    for (const QAction *entry : main.findChildren<QAction *>())
        state += QString::number(int(entry->isEnabled()) * 2 + int(entry->isChecked()));
    return state;
}

// The entries of the menu bar (with their submenus) and the tool bar.
QStringList choosableEntries(QWidget *menuBar, QWidget *toolBar)
{
    QStringList names;
    QList<QAction *> pending = menuBar->actions() + toolBar->actions();
    while (!pending.isEmpty()) {
        QAction *entry = pending.takeFirst();
        if (entry->menu())
            pending += entry->menu()->actions();
        else if (!entry->isSeparator() && !entry->objectName().isEmpty())
            names.append(entry->objectName());
    }
    return names;
}

// The window an entry or tool button opens, when it opens one.
const ToolWindowEntry *windowOfEntry(const QString &name)
{
    if (const ToolButtonEntry *button = findToolButton(name))
        return toolWindowOfAction(QLatin1String(button->opener), true);
    return toolWindowOfAction(name, true);
}

// Every enabled entry answers when chosen: it opens a window, does its own work where
// the user sees it, or says that its window is not part of this version.
TEST_F(Menus, EveryEnabledEntryAndButtonAnswers)
{
    QStringList names;
    {
        LoggedOnMain probe{QStringList()};
        enableLoggedOnEntries(probe);
        const QStringList entries =
            choosableEntries(probe.menuBar(), probe.findChild<QWidget *>("tbMain"));
        for (const QString &name : entries) {
            if (probe.action(name)->isEnabled())
                names.append(name);
        }
    }
    ASSERT_GT(names.size(), 50);
    // The window list offers the open windows; one is open.
    QWidget other;
    other.setObjectName("fmOther");
    other.show();
    for (const QString &name : std::as_const(names)) {
        SCOPED_TRACE(name.toStdString());
        LoggedOnMain main{QStringList()};
        main.ORACLEVersion = "19";
        main.show();
        QCoreApplication::processEvents();
        enableLoggedOnEntries(main);
        DialogScript dialogs;
        dialogs->setLenient(true);
        ShownWindows shown(&main);
        const QString before = mainWindowState(main);

        main.action(name)->trigger();
        QCoreApplication::processEvents();

        const bool answered = shown.count > 0 || !dialogs->requests().isEmpty()
                              || mainWindowState(main) != before;
        EXPECT_TRUE(answered) << "chosen, nothing happened";
        const ToolWindowEntry *window = windowOfEntry(name);
        if (window && window->gate == WindowGate::None
            && !main.windowRegistry().isProvided(QLatin1String(window->windowClass))) {
            const auto &said = dialogs->requests();
            EXPECT_EQ(said.size(), 1);
            EXPECT_TRUE(!said.isEmpty()
                        && said.first().text.endsWith(
                            ": this window is not part of this version of the program."))
                << (said.isEmpty() ? std::string() : said.first().text.toStdString());
        }
    }
}

TEST_F(Menus, EntryOfAWindowNotBuiltKeepsItsGateAndSaysSoInItsLanguage)
{
    settings.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LANGUAGE=SLO\r\n");
    TfmMain main{QStringList()};
    enableLoggedOnEntries(main);
    const test::NewWindows windows;
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information,
                    QString::fromUtf8("Pipe: to okno ni del te različice programa."), mrOk);
    main.action("mmPipe")->trigger();
    // The version gate comes first: no valid server version, no window and no message
    // about the window.
    dialogs->expect(DialogKind::Error, QString::fromUtf8("'' ni veljavno celo število"), mrOk);
    main.action("mmLock")->trigger();
    EXPECT_TRUE(windows.list().isEmpty());
    EXPECT_TRUE(main.pmOkna->actions().isEmpty());
}

TEST_F(Menus, ShownWindowsBelongToTheMainWindowAndAreFreedOnClosing)
{
    TfmMain main{QStringList()};
    provideCounted(main, "TfmPipes");
    main.action("mmPipe")->trigger();
    ASSERT_EQ(created.size(), 1);
    QPointer<QWidget> pipes = created.first();
    EXPECT_TRUE(pipes->isVisible());
    EXPECT_TRUE(pipes->isWindow());
    EXPECT_EQ(pipes->parent(), &main);
    EXPECT_EQ(pipes->objectName(), "fmPipes");

    main.action("mmPipe")->trigger();  // a new window per request
    EXPECT_EQ(created.size(), 2);
    pipes->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(pipes.isNull());
}

TEST_F(Menus, ModalWindowIsWaitedFor)
{
    TfmMain main{QStringList()};
    bool shownModal = false;
    main.windowRegistry().provide("TfmSistemskiParametri", [&](const WindowContext &) {
        auto *dialog = new QDialog;
        QTimer::singleShot(0, dialog, [dialog, &shownModal] {
            shownModal = dialog->isModal() && dialog->isVisible();
            dialog->accept();
        });
        return dialog;
    });
    QWidget *dialog = main.openToolWindow("mmSistemskiParametri");
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(shownModal);
    EXPECT_FALSE(dialog->isVisible());  // openToolWindow returned after the dialog closed
}

TEST_F(Menus, WorkSheetsAreNumberedAndTheCounterReachesTheWindow)
{
    TfmMain main{QStringList()};
    QList<int> numbersSeen;
    main.windowRegistry().provide("TfmWorkSheet", [&](const WindowContext &) {
        numbersSeen.append(main.workSheetStevec);
        return new QWidget;
    });
    QWidget *first = main.openToolWindow("mmNormal");
    QWidget *second = main.openToolWindow("mmNormal");
    EXPECT_EQ(numbersSeen, QList<int>({1, 2}));
    EXPECT_EQ(first->objectName(), "WorkSheet_1");
    EXPECT_EQ(second->objectName(), "WorkSheet_2");
}

TEST_F(Menus, ToolButtonWithoutOpenWindowsOpensOneAtOnce)
{
    TfmMain main{QStringList()};
    enableLoggedOnEntries(main);
    provideCounted(main, "TfmEditPL");
    main.action("tbEditPL")->trigger();
    EXPECT_EQ(created.size(), 1);
    EXPECT_TRUE(main.pmOkna->actions().isEmpty());
    EXPECT_FALSE(main.pmOkna->isVisible());
}

TEST_F(Menus, ToolButtonOffersItsOpenWindowsAndNew)
{
    TfmMain main{QStringList()};
    enableLoggedOnEntries(main);
    provideCounted(main, "TfmEditPL");
    provideCounted(main, "TfmErrors");
    main.openToolWindow("mmEditPL");
    main.openToolWindow("mmEditPL");
    main.openToolWindow("mmStatus");  // another kind: not offered by the editor button
    ASSERT_EQ(created.size(), 3);
    created[0]->setObjectName("fmEdit_1");
    created[0]->showMinimized();

    main.action("tbEditPL")->trigger();
    EXPECT_EQ(created.size(), 3);  // no new window yet
    EXPECT_EQ(itemNames(main.pmOkna), QStringList({"fmEdit_1", "fmEdit", "New"}));
    EXPECT_EQ(main.trenOkna, 2);
    EXPECT_EQ(main.lastPMFunction, "mmEditPL");
    EXPECT_EQ(main.pmOkna->actions().first()->text(), "TfmEditPL 1");

    item(main.pmOkna, "fmEdit_1")->trigger();
    EXPECT_FALSE(created[0]->isMinimized());
    EXPECT_TRUE(created[0]->isVisible());
    EXPECT_EQ(created.size(), 3);

    main.action("tbEditPL")->trigger();
    item(main.pmOkna, "New")->trigger();
    EXPECT_EQ(created.size(), 4);
}

TEST_F(Menus, GrantEntryOffersItsWindowsLikeAToolButton)
{
    TfmMain main{QStringList()};
    provideCounted(main, "TfmGrantAll");
    main.action("mmGrantRevokerights")->trigger();
    EXPECT_EQ(created.size(), 1);
    main.action("mmGrantRevokerights")->trigger();
    EXPECT_EQ(created.size(), 1);
    EXPECT_EQ(itemNames(main.pmOkna), QStringList({"fmGrantAll", "New"}));
    EXPECT_EQ(main.lastPMFunction, "mmGrantRevokerights");
}

TEST_F(Menus, WindowListHasEveryOpenWindowWithoutALimit)
{
    TfmMain main{QStringList()};
    provideCounted(main, "TfmPipes");
    for (int i = 0; i < 130; ++i)
        main.openToolWindow("mmPipe");
    created[5]->hide();  // hidden windows still count while they exist

    main.tbOknaClick();
    EXPECT_EQ(itemNames(main.pmOkna).count("fmPipes"), 130);
    ASSERT_EQ(main.aTrenOkna.size(), main.trenOkna);
    EXPECT_EQ(main.aTrenOkna.at(129).data(), created.last().data());
    EXPECT_FALSE(itemNames(main.pmOkna).contains("fmMain"));
    EXPECT_FALSE(itemNames(main.pmOkna).contains("New"));

    item(main.pmOkna, "fmPipes")->trigger();  // the first window of that name
    EXPECT_TRUE(created[0]->isVisible());
}

TEST_F(Menus, LockAndAuditFollowTheServerVersionAndAreReused)
{
    TfmMain main{QStringList()};
    for (const char *windowClass : {"TfmLock", "TfmLockOra19", "TfmAudit", "TfmAuditOra19"})
        provideCounted(main, windowClass);

    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "'' is not a valid integer value", mrOk);
        main.action("mmLock")->trigger();  // before any logon the version is empty
    }
    EXPECT_TRUE(created.isEmpty());

    main.ORACLEVersion = "19";
    QWidget *lock = main.openToolWindow("mmLock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->windowTitle(), "TfmLockOra19 1");
    lock->close();
    EXPECT_EQ(main.openToolWindow("mmLock"), lock);  // shown again, not created anew
    EXPECT_TRUE(lock->isVisible());

    main.ORACLEVersion = "11";
    QWidget *audit = main.openToolWindow("mmAudit");
    ASSERT_NE(audit, nullptr);
    EXPECT_EQ(audit->windowTitle(), "TfmAudit 2");
    EXPECT_EQ(main.openToolWindow("mmAudit"), audit);
    EXPECT_EQ(created.size(), 2);
}

TEST_F(Menus, MonitorEntryBeforeALogonShowsTheServerErrorAndOpensNothing)
{
    TfmMain main{QStringList()};
    provideCounted(main, "TfmQuvoMonitor");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-01012", mrOk);
    main.action("mmMonitor")->trigger();
    EXPECT_TRUE(created.isEmpty());
}

TEST_F(Menus, CommentsAndAboutOpenTheirWindows)
{
    TfmMain main{QStringList()};
    bool commentsShown = false;
    QTimer::singleShot(0, [&] {
        if (QWidget *comments = QApplication::activeModalWidget()) {
            commentsShown = comments->inherits("quvo::TfmComments");
            comments->close();
        }
    });
    main.action("mmUserComments")->trigger();
    EXPECT_TRUE(commentsShown);

    main.action("mmAbout")->trigger();
    QWidget *about = main.findChild<QWidget *>("fmAbout");
    ASSERT_NE(about, nullptr);
    EXPECT_TRUE(about->isVisible());
    about->close();
}

}  // namespace
