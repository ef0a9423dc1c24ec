#include "common/guardedApplication.h"

#include "common/dbAction.h"
#include "common/dialogService.h"
#include "oracle/oracleError.h"

#include <cstdio>
#include <exception>

namespace quvo {

namespace {

QString escapedErrorText(const std::exception_ptr &escaped)
{
    try {
        std::rethrow_exception(escaped);
    } catch (const oracle::EOracleError &error) {
        return error.Message();
    } catch (const std::exception &error) {
        return QString::fromUtf8(error.what());
    } catch (...) {
        return QStringLiteral("An unknown error ended an action.");
    }
}

// The dialog runs its own event loop: an error escaping from it is only written down.
void reportEscapedError(const QString &text, const char *eventClass)
{
    static bool reporting = false;
    std::fprintf(stderr, "QUVO_SQL: error not handled by a window (event type %s): %s\n", eventClass,
                 text.toLocal8Bit().constData());
    std::fflush(stderr);
    if (reporting)
        return;
    reporting = true;
    try {
        showError(text);
    } catch (...) {
    }
    reporting = false;
}

}  // namespace

GuardedApplication::GuardedApplication(int &argc, char **argv) : QApplication(argc, argv) {}

bool GuardedApplication::notify(QObject *receiver, QEvent *event)
{
    const DbActionScope ownAction;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        const int type = event ? int(event->type()) : 0;
        reportEscapedError(escapedErrorText(std::current_exception()),
                           QByteArray::number(type).constData());
    }
    return false;
}

}  // namespace quvo
