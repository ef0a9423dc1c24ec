#pragma once
// The handles of one logon to a server through the Oracle client, shared by the connection,
// its statements and their cursors: whichever of them lives longest frees them.
#include "oracle/oci/ociLibrary.h"

#include <QByteArray>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace oracle::oci_driver {

// Something that holds handles, locators or temporary LOBs of a session: the session releases
// them all before it ends, as Oracle's own client wrapper closes a connection's statements and
// LOBs first, so that nothing calls the client on a session that is gone.
class SessionResource {
public:
    virtual ~SessionResource() = default;
    // `sessionAlive`: false once the connection is lost, when a call to the server (freeing a
    // temporary LOB) would only fail.
    virtual void releaseHandles(bool sessionAlive) = 0;
};

class OciSession {
public:
    OciSession(std::shared_ptr<OciLibrary> library, const QByteArray &connectString, const QString &user,
               const QString &password, ub4 mode);
    ~OciSession();
    OciSession(const OciSession &) = delete;
    OciSession &operator=(const OciSession &) = delete;

    const OciFunctions &api() const { return m_library->api(); }
    OCIEnv *environment() const { return m_library->environment(); }
    OCIError *error() const { return m_error; }
    OCISvcCtx *service() const { return m_service; }
    OCISession *session() const { return m_session; }

    // ORA-01012 once the session has ended.
    void requireLoggedOn() const;
    // Raises the error recorded on the error handle when `status` is a failure. `statement`
    // and `sql` give the parse-error offset its line and position.
    void check(sword status, OCIStmt *statement = nullptr, const QByteArray &sql = QByteArray()) const;
    // The same for OCIStmtExecute of anything but a query, where OCI_NO_DATA with an error
    // record is a failure (a block's SELECT INTO that found nothing).
    void checkExecute(sword status, OCIStmt *statement, const QByteArray &sql) const;
    // The error record after OCI_SUCCESS_WITH_INFO (0 when there is none), and its text.
    sb4 warningCode() const;
    QString warningMessage() const;
    // What the server warned of when the session began (a password about to expire).
    QString logonWarning() const { return m_logonWarning; }

    void breakExecution();
    // The session's NLS date format as last read; emptied when the session's settings change.
    QString nlsDateFormat;
    // Releases every resource still held, rolls back an open transaction (ending a session
    // commits it) and ends the session.
    void end();
    bool loggedOn() const { return m_loggedOn; }
    // Logged on and the connection not known to be lost: calls to the server may be made.
    bool alive() const { return m_loggedOn && !m_lost; }

    // The longest a round trip of a new session may take, in milliseconds; 0: no limit.
    static inline std::atomic<int> callTimeoutMilliseconds{0};
    static constexpr int callTimeoutSince = 18;  // the first client that offers the limit

    // A resource registers itself once it holds something of the session, and forgets itself
    // when it goes; forget() is true when the resource must release its handles itself (the
    // session did not end first).
    void remember(SessionResource *resource);
    bool forget(SessionResource *resource);

private:
    void attach(const QByteArray &connectString);
    void begin(const QString &user, const QString &password, ub4 mode);
    void freeHandles();
    void limitCalls();
    [[noreturn]] void raise(OCIStmt *statement, const QByteArray &sql) const;

    std::shared_ptr<OciLibrary> m_library;
    OCIError *m_error = nullptr;
    OCIError *m_breakError = nullptr;  // a break comes from another thread than the call it ends
    OCIServer *m_server = nullptr;
    OCISvcCtx *m_service = nullptr;
    OCISession *m_session = nullptr;
    bool m_attached = false;
    std::atomic<bool> m_loggedOn{false};  // read by a break from another thread
    mutable std::atomic<bool> m_lost{false};  // a call said the connection is gone
    std::mutex m_resourcesLock;  // held while the session releases them, so none goes meanwhile
    std::vector<SessionResource *> m_resources;
    QString m_logonWarning;
};

}  // namespace oracle::oci_driver
