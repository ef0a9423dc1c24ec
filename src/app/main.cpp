// Program start: the application object, the one main window, the message loop.
#include "app/Main.h"
#include "batch/izvediCeloSkripto.h"
#include "batch/programWindows.h"
#include "batch/testDialogPolicy.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/guardedApplication.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oci/ociDriver.h"

#include <memory>

namespace {

// A scheduler (cron, a systemd timer) starts command-line runs with no display: the
// program then needs no desktop at all. A platform the caller chose stays.
bool runsWithoutDesktop(int argc)
{
    const bool commandLineRun = argc > 1;
    if (!commandLineRun || quvo::displayAvailable())
        return false;
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    quvo::keepFreedMemoryForReuse();
    // Outlives every window and session: no job or link thread of a local instance is left
    // running when main returns.
    const localdb::ServiceThreads localInstanceThreads;
    const bool withoutDesktop = runsWithoutDesktop(argc);
    if (withoutDesktop)
        quvo::keepPlatformNotesOffStandardError();
    quvo::GuardedApplication application(argc, argv);
    oracle::registerLocalDbDriver();
    oracle::registerOciDriver();
    QApplication::setApplicationName(QStringLiteral("QUVO_SQL"));
    QApplication::setApplicationVersion(QStringLiteral(QUVO_VERSION));
    quvo::setUnattendedWithoutDesktop(withoutDesktop);
    if (!quvo::installTestDialogPolicyFromEnvironment())
        return 2;
    if (withoutDesktop && !qEnvironmentVariableIsSet(quvo::kTestDialogsVariable))
        quvo::DialogService::install(std::make_unique<quvo::UnattendedDialogService>());

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TfmMain mainWindow(arguments);
    quvo::registerProgramWindows(mainWindow);
    quvo::installBatchDispatcher(mainWindow);
    mainWindow.show();
    QApplication::exec();
    // A scheduler that starts a command-line run learns from the exit code whether it
    // ended well.
    return mainWindow.exitCode();
}
