#include "common/dbAction.h"

#include "common/IDialogs.h"
#include "oracle/oracleError.h"
#include "oracle/oracleSession.h"

#include <QApplication>

#include <exception>

namespace quvo {

namespace {

const QString kActionSavepoint = QStringLiteral("QUVO_ACTION");

// Guarded actions running on this thread; nested ones leave the failure to the outermost.
thread_local int g_actionDepth = 0;

class ActionDepth {
public:
    ActionDepth() { ++g_actionDepth; }
    ~ActionDepth() { --g_actionDepth; }
};

bool setSavepoint(oracle::TOracleSession &session)
{
    try {
        session.Savepoint(kActionSavepoint);
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// A session that is gone has lost its changes on the server already; nothing to undo then.
void undoAction(oracle::TOracleSession &session, bool toSavepoint)
{
    try {
        if (toSavepoint)
            session.RollbackToSavepoint(kActionSavepoint);
        else if (hasPendingChanges(session))
            session.Rollback();
    } catch (const std::exception &) {
    }
}

void showFailure(const QString &text, const std::function<void()> &restore)
{
    QApplication::restoreOverrideCursor();
    if (restore)
        restore();
    showMessageDialog(text, mtError, msgButtons({mbOK}), 0);
}

}  // namespace

// A lost session answers nothing: asking it must not throw a second error.
bool hasPendingChanges(oracle::TOracleSession &session)
{
    try {
        return session.InTransaction();
    } catch (const std::exception &) {
        return false;
    }
}

DbActionScope::DbActionScope() : m_outerDepth(g_actionDepth)
{
    g_actionDepth = 0;
}

DbActionScope::~DbActionScope()
{
    g_actionDepth = m_outerDepth;
}

bool runDbAction(oracle::TOracleSession &session, const std::function<void()> &action,
                 const std::function<void()> &restore)
{
    if (g_actionDepth > 0) {
        action();
        return true;
    }
    const bool savepoint = hasPendingChanges(session) && setSavepoint(session);
    try {
        const ActionDepth depth;
        action();
        return true;
    } catch (const oracle::EOracleError &error) {
        undoAction(session, savepoint);
        showFailure(error.Message(), restore);
    } catch (const std::exception &error) {
        undoAction(session, savepoint);
        showFailure(QString::fromUtf8(error.what()), restore);
    }
    return false;
}

}  // namespace quvo
