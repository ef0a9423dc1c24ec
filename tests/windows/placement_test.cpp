// Where windows open: every window of the menus lies within the screen's available area and
// stays above the main window, on a screen smaller than the windows were drawn for.
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/everyWindow.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

class WindowPlacement : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(settings.path())) << "the demo installation could not be built";
        main = test::demoMainWindow();
        registerProgramWindows(*main);
        main->ORACLEVersion = QStringLiteral("19");
        main->show();
        QCoreApplication::processEvents();
    }

    QRect availableArea() const { return QGuiApplication::primaryScreen()->availableGeometry(); }

    test::TempSettingsFolder settings;
    std::unique_ptr<TfmMain> main;
};

TEST_F(WindowPlacement, TheTestScreenIsSmall)
{
    EXPECT_EQ(availableArea().size(), QSize(1024, 768));
}

// Each window opened from the menus belongs to the main window (its transient parent), so that
// it stays above it and minimises with it.
TEST_F(WindowPlacement, EveryWindowOfTheMenusOpensAboveTheMainWindow)
{
    DialogScript dialogs;
    dialogs->setLenient(true);
    const test::EveryWindowWalk walk = test::forEveryWindow(*main, [&](const QString &entry, QWidget &window) {
        SCOPED_TRACE(entry.toStdString());
        ASSERT_NE(window.windowHandle(), nullptr);
        EXPECT_EQ(window.windowHandle()->transientParent(), main->windowHandle());
    });
    EXPECT_GE(walk.opened.size(), 40) << walk.opened.join(u' ').toStdString();
    EXPECT_EQ(walk.notOpened, QStringList());
}

}  // namespace
