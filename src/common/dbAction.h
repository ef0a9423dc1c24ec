#pragma once
// One database action of an event handler, run so that no server error leaves the handler.
#include <functional>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// Runs `action`, a database action started by the user (a button, a menu entry, a timer).
// When it throws, the changes it made and did not commit are undone (changes that were
// pending before it stay pending, so the window's own Commit and Rollback still decide
// about them), `restore` puts the window's state back (running flags, buttons, progress
// panel), and the error is shown in the message dialog with the server's text. Returns
// false after a failure.
//
// Actions run inside another action (a handler calling another handler) are not guarded
// again: the outermost one undoes, restores and tells the user once.
// Whether the session holds uncommitted changes; false for a session that is gone.
bool hasPendingChanges(oracle::TOracleSession &session);

bool runDbAction(oracle::TOracleSession &session, const std::function<void()> &action,
                 const std::function<void()> &restore = {});

// Every event the application delivers starts a new user action: a handler reached through
// an event loop that runs inside another action (a question asked midway, the progress
// panel's updates) is guarded on its own. The application object holds one per event.
class DbActionScope {
public:
    DbActionScope();
    ~DbActionScope();
    DbActionScope(const DbActionScope &) = delete;
    DbActionScope &operator=(const DbActionScope &) = delete;

private:
    int m_outerDepth;
};

}  // namespace quvo
