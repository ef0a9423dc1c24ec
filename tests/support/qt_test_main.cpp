// Test main of every Qt-based test program: the program's own application object on the
// offscreen platform for the whole run, and a scripted dialog service so that a test that
// meets an unexpected dialog (an escaped error among them) fails instead of hanging.
#include "common/guardedApplication.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oci/ociDriver.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"

#include <QTest>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
#ifdef QUVO_TEST_SCREEN_CONFIG
    // A program that checks where windows open or how they are laid out runs on a screen of a
    // size it knows, unless a review run shows its windows on a desktop
    // (scripts/window-screenshots.sh).
    if (qgetenv("QT_QPA_PLATFORM") != "xcb")
        qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" QUVO_TEST_SCREEN_CONFIG);
#else
    qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    quvo::GuardedApplication application(argc, argv);
    // The tests drive the instances' hooks (a clock they set, injected failures) through the
    // program's own logons.
    oracle::registerLocalDbDriver(oracle::LocalDbTestHooks::On);
    oracle::registerOciDriver();
    // A window under test moves on only while its events are processed.
    suite::pauseBetweenPolls() = [](std::chrono::milliseconds step) { QTest::qWait(static_cast<int>(step.count())); };
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new quvo::test::ScriptedDialogsEnvironment);
    return RUN_ALL_TESTS();
}
