// The last guard around the event loop: an error no window caught is told, not fatal.
#include "common/guardedApplication.h"

#include "oracle/oracleError.h"
#include "support/scriptedDialogs.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTemporaryFile>

#include <gtest/gtest.h>

#include <stdexcept>
#include <unistd.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

// Fails on every user event whose type is `failing`; counts the others.
class Handler : public QObject {
public:
    QEvent::Type failing = QEvent::None;
    int handled = 0;
    bool event(QEvent *event) override
    {
        if (event->type() == failing)
            throw oracle::EOracleError::make(3113, QStringLiteral("end-of-file on communication channel"));
        if (event->type() >= QEvent::User) {
            ++handled;
            return true;
        }
        return QObject::event(event);
    }
};

// What the program writes to standard error while `step` runs.
template <typename Step>
QByteArray standardErrorOf(Step step)
{
    QTemporaryFile capture;
    EXPECT_TRUE(capture.open());
    const int saved = dup(STDERR_FILENO);
    dup2(capture.handle(), STDERR_FILENO);
    step();
    dup2(saved, STDERR_FILENO);
    close(saved);
    capture.seek(0);
    return capture.readAll();
}

TEST(GuardedApplication, EscapedErrorIsShownWrittenAndTheLoopGoesOn)
{
    ASSERT_NE(dynamic_cast<GuardedApplication *>(QCoreApplication::instance()), nullptr);
    const auto failing = QEvent::Type(QEvent::User + 1);
    const auto ordinary = QEvent::Type(QEvent::User + 2);
    Handler handler;
    handler.failing = failing;

    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-03113: end-of-file on communication channel", mrOk);
    const QByteArray written = standardErrorOf([&] {
        QCoreApplication::postEvent(&handler, new QEvent(failing));
        QCoreApplication::postEvent(&handler, new QEvent(ordinary));
        QCoreApplication::processEvents();
    });
    EXPECT_TRUE(written.contains("ORA-03113: end-of-file on communication channel")) << written.constData();
    EXPECT_EQ(handler.handled, 1);

    // Later events are delivered as before.
    QEvent again(ordinary);
    EXPECT_TRUE(QCoreApplication::sendEvent(&handler, &again));
    EXPECT_EQ(handler.handled, 2);
}

}  // namespace
