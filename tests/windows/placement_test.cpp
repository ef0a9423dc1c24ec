// Where windows open: every window of the menus lies within the screen's available area and
// stays above the main window, on a screen smaller than the windows were drawn for.
#include "app/logon.h"
#include "app/setup.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/eventually.h"
#include "support/everyWindow.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QAbstractButton>
#include <QAction>
#include <QDialog>
#include <QDir>
#include <QGuiApplication>
#include <QMenu>
#include <QPointer>
#include <QScrollArea>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

#include <iostream>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

QString text(const QRect &rect)
{
    return QStringLiteral("%1,%2 %3x%4").arg(rect.x()).arg(rect.y()).arg(rect.width()).arg(rect.height());
}

// The window with its frame, as the platform (and a window manager, if there is one) reports it
// now; QWidget::frameGeometry() keeps the frame it saw first.
QRect frameOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle ? handle->frameGeometry() : window.frameGeometry();
}

// The window as it lies on the screen, once the platform (and a window manager, if there is one)
// has put it there and framed it.
void waitUntilPlaced(QWidget &window)
{
    EXPECT_TRUE(suite::eventually([&] {
        const QWindow *handle = window.windowHandle();
        return handle && handle->isExposed() && !handle->frameMargins().isNull();
    })) << window.objectName().toStdString();
}

// For review by eye: the window with its frame as it lies on the screen, saved only when
// QUVO_SCREENSHOT_DIR names a folder (scripts/window-screenshots.sh).
void saveScreen(const QWidget &window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        return;
    const QRect frame = frameOf(window);
    window.screen()->grabWindow(0, frame.x(), frame.y(), frame.width(), frame.height())
        .save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(settings.path())) << "the demo installation could not be built";
        openMain();
    }

    // The main window logged on to the demo, in the language of MONITOR.INI, every window of
    // the program registered and every entry enabled.
    void openMain(const char *language = "ENG")
    {
        main.reset();
        settings.writeFile("MONITOR.INI", QByteArray("[PL/SQL]\r\nCURR_LANGUAGE=") + language + "\r\n");
        main = test::demoMainWindow();
        registerProgramWindows(*main);
        main->ORACLEVersion = QStringLiteral("19");
        MainWindowLogonHost host(*main);
        enableConnectedActions(host, true);
        main->show();
        QCoreApplication::processEvents();
    }

    QRect availableArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::TempSettingsFolder settings;
    std::unique_ptr<TfmMain> main;
};

// Each window opened from the menus lies within the available area of the screen, in either
// language (the Slovene texts are longer), as far as its layout's minimum size lets it: a window
// whose layout needs more than the screen starts at the area's edge.
TEST_F(WindowPlacement, EveryWindowOpensWithinTheScreen)
{
    ASSERT_TRUE(qEnvironmentVariableIsSet("QUVO_SCREENSHOT_DIR") || availableArea().size() == QSize(1024, 768))
        << "the test program runs on its small screen";
    QStringList largerThanTheScreen;
    for (const char *language : {"ENG", "SLO"}) {
        openMain(language);
        DialogScript dialogs;
        dialogs->setLenient(true);
        waitUntilPlaced(*main);
        saveScreen(*main, QStringLiteral("%1-main").arg(QLatin1String(language)));
        test::forEveryWindow(*main, [&](const QString &entry, QWidget &window) {
            SCOPED_TRACE(std::string(language) + " " + entry.toStdString());
            waitUntilPlaced(window);
            const QRect frame = frameOf(window);
            const QSize room = availableArea().size() - (frame.size() - window.size());
            const bool fitsAcross = window.minimumWidth() <= room.width();
            const bool fitsDown = window.minimumHeight() <= room.height();
            EXPECT_TRUE(fitsAcross ? frame.left() >= availableArea().left() && frame.right() <= availableArea().right()
                                   : frame.left() == availableArea().left())
                << text(frame).toStdString() << " on " << text(availableArea()).toStdString();
            EXPECT_TRUE(fitsDown ? frame.top() >= availableArea().top() && frame.bottom() <= availableArea().bottom()
                                 : frame.top() == availableArea().top())
                << text(frame).toStdString() << " on " << text(availableArea()).toStdString();
            if (!fitsAcross || !fitsDown)
                largerThanTheScreen << QStringLiteral("%1 %2 (layout at least %3x%4)")
                                           .arg(QLatin1String(language), entry)
                                           .arg(window.minimumWidth())
                                           .arg(window.minimumHeight());
            saveScreen(window, QStringLiteral("%1-%2").arg(QLatin1String(language), QString(entry).replace(u'/', u'-')));
        });
    }
    if (!largerThanTheScreen.isEmpty())
        std::cout << "Windows whose layout needs more than the screen: "
                  << largerThanTheScreen.join(QStringLiteral(", ")).toStdString() << "\n";
}

// The settings window is taller than a low screen: it opens within the screen in both languages,
// its buttons in sight, and its parameters page scrolls to its last group.
TEST_F(WindowPlacement, SettingsWindowFitsALowScreenAndItsPageScrolls)
{
    for (const char *language : {"ENG", "SLO"}) {
        SCOPED_TRACE(language);
        openMain(language);
        DialogScript dialogs;
        dialogs->setLenient(true);
        QPointer<TFmSetup> setup = new TFmSetup(*main, MainWindowLogonHost(*main).passwords());
        setup->show();
        waitUntilPlaced(*setup);
        const QRect frame = frameOf(*setup);
        EXPECT_TRUE(availableArea().contains(frame)) << text(frame).toStdString() << " on "
                                                     << text(availableArea()).toStdString();
        auto *exit = setup->findChild<QWidget *>(QStringLiteral("btExit"));
        EXPECT_TRUE(setup->rect().contains(QRect(exit->mapTo(setup.data(), QPoint()), exit->size())));
        auto *page = setup->findChild<QScrollArea *>(QStringLiteral("saParam"));
        ASSERT_TRUE(page);
        auto *last = setup->findChild<QWidget *>(QStringLiteral("edCubeCompany"));
        page->ensureWidgetVisible(last);
        EXPECT_TRUE(page->viewport()->rect().contains(QRect(last->mapTo(page->viewport(), QPoint()), last->size())));
        saveScreen(*setup, QStringLiteral("%1-settings-fitted").arg(QLatin1String(language)));
        delete setup.data();
    }
}

// Each window opened from the menus belongs to the main window, so that it stays above it and
// minimises with it, and has a caption for the window list.
TEST_F(WindowPlacement, EveryWindowOfTheMenusOpensAboveTheMainWindow)
{
    DialogScript dialogs;
    dialogs->setLenient(true);
    const test::EveryWindowWalk walk = test::forEveryWindow(*main, [&](const QString &entry, QWidget &window) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->transientParent(), main->windowHandle());
        // X11 tells the window manager of that tie only for dialog-type windows.
        EXPECT_EQ(window.windowType(), Qt::Dialog);
        // A tool window keeps the buttons of an ordinary window; dialogs have their own.
        if (!qobject_cast<QDialog *>(&window)) {
            EXPECT_TRUE(window.windowFlags().testFlags(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
        }
        EXPECT_FALSE(window.windowTitle().trimmed().isEmpty());
    });
    EXPECT_GE(walk.opened.size(), 40) << walk.opened.join(u' ').toStdString();
    EXPECT_EQ(walk.notOpened, QStringList());
}

// The PL/SQL editor's tools panel makes the window wider than this screen: the window stays on
// the screen, its text keeps its width and the panel gets the rest; closing the panel gives the
// window its place and width back.
TEST_F(WindowPlacement, ToolsPanelGrowsTheEditorWithinTheScreen)
{
    DialogScript dialogs;
    QWidget *editor = main->openToolWindow(QStringLiteral("mmEditPL"));
    ASSERT_NE(editor, nullptr);
    waitUntilPlaced(*editor);
    const QRect before = frameOf(*editor);
    auto *textPanel = editor->findChild<QWidget *>(QStringLiteral("paText"));
    const int textWidth = textPanel->width();

    editor->findChild<QAbstractButton *>(QStringLiteral("spDataBase"))->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(availableArea().contains(frameOf(*editor))) << text(frameOf(*editor)).toStdString();
    EXPECT_GT(editor->width(), before.width() + 300);
    EXPECT_EQ(textPanel->width(), textWidth);
    EXPECT_GT(editor->findChild<QWidget *>(QStringLiteral("paPLUtil"))->width(), 300);

    editor->findChild<QAbstractButton *>(QStringLiteral("spUtilBack"))->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(frameOf(*editor), before);
    editor->close();
}

// Shrinking the main window to its tool bar and restoring it keeps it on the screen, even with a
// place for the shrunk window taken from a larger screen than this one.
TEST_F(WindowPlacement, ShrunkAndRestoredMainWindowStaysOnTheScreen)
{
    main->settings().currMinTop = 1100;
    main->settings().currMinLeft = 1500;
    main->move(availableArea().left() + 40, availableArea().bottom() - 500);

    main->tbMinClick();
    ASSERT_TRUE(main->isShrunk());
    EXPECT_TRUE(availableArea().contains(frameOf(*main))) << text(frameOf(*main)).toStdString();

    main->tbMinClick();
    ASSERT_FALSE(main->isShrunk());
    EXPECT_TRUE(availableArea().contains(frameOf(*main))) << text(frameOf(*main)).toStdString();
}

// The window list names every window by its caption, the editor's after "New" too.
TEST_F(WindowPlacement, WindowListShowsTheEditorsCaptionAfterNew)
{
    DialogScript dialogs;
    QWidget *editor = main->openToolWindow(QStringLiteral("mmEditPL"));
    ASSERT_NE(editor, nullptr);
    editor->findChild<QAbstractButton *>(QStringLiteral("spNew"))->click();

    main->tbOknaClick();
    main->pmOkna->hide();
    QStringList captions;
    for (const QAction *item : main->pmOkna->actions())
        captions << item->text();
    EXPECT_EQ(captions, QStringList{QStringLiteral("Edit PL/SQL  (ZELK@LOCAL)")});
    editor->close();
}

}  // namespace
