// Program start: the application object, the one main window, the message loop.
#include "app/Main.h"
#include "batch/izvediCeloSkripto.h"
#include "batch/testDialogPolicy.h"
#include "common/guardedApplication.h"
#include "sqldev/sqlDevWindows.h"

int main(int argc, char *argv[])
{
    quvo::GuardedApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("QUVO_SQL"));
    QApplication::setApplicationVersion(QStringLiteral(QUVO_VERSION));
    if (!quvo::installTestDialogPolicyFromEnvironment())
        return 2;

    QStringList arguments = QApplication::arguments();
    arguments.removeFirst();
    TfmMain mainWindow(arguments);
    quvo::registerSqlDevWindows(mainWindow);
    quvo::installBatchDispatcher(mainWindow);
    mainWindow.show();
    QApplication::exec();
    // A scheduler that starts a command-line run learns from the exit code whether it
    // ended well.
    return mainWindow.exitCode();
}
