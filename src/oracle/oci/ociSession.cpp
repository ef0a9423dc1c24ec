#include "oracle/oci/ociSession.h"

#include "oracle/oracleError.h"

#include <QRegularExpression>

#include <algorithm>

namespace oracle::oci_driver {

namespace {

// Line and position (1-based) of a byte offset into the statement as it was sent.
void positionOf(const QByteArray &sql, int offset, int *line, int *position)
{
    const QByteArray before = sql.left(offset);
    const qsizetype lineStart = before.lastIndexOf('\n') + 1;
    *line = int(before.count('\n')) + 1;
    *position = int(QString::fromUtf8(before.mid(lineStart)).size()) + 1;
}

// PL/SQL compile errors give their place in the message: "ORA-06550: line 2, column 7:".
bool positionInMessage(const QString &message, int *line, int *position)
{
    static const QRegularExpression place(QStringLiteral("line (\\d+), column (\\d+)"));
    const QRegularExpressionMatch match = place.match(message);
    if (!match.hasMatch())
        return false;
    *line = match.captured(1).toInt();
    *position = match.captured(2).toInt();
    return true;
}

}  // namespace

OciSession::OciSession(std::shared_ptr<OciLibrary> library, const QByteArray &connectString, const QString &user,
                       const QString &password, ub4 mode)
    : m_library(std::move(library))
{
    const OciFunctions &f = api();
    OCIEnv *env = environment();
    f.handleAlloc(env, reinterpret_cast<void **>(&m_error), oci::HtypeError, 0, nullptr);
    f.handleAlloc(env, reinterpret_cast<void **>(&m_breakError), oci::HtypeError, 0, nullptr);
    f.handleAlloc(env, reinterpret_cast<void **>(&m_server), oci::HtypeServer, 0, nullptr);
    f.handleAlloc(env, reinterpret_cast<void **>(&m_service), oci::HtypeSvcCtx, 0, nullptr);
    f.handleAlloc(env, reinterpret_cast<void **>(&m_session), oci::HtypeSession, 0, nullptr);
    if (!m_error || !m_breakError || !m_server || !m_service || !m_session) {
        freeHandles();
        throw EOracleError(errors::ClientLibraryMissing,
                           QStringLiteral("The Oracle client could not allocate its handles."));
    }
    try {
        attach(connectString);
        begin(user, password, mode);
    } catch (...) {
        end();
        freeHandles();
        throw;
    }
}

OciSession::~OciSession()
{
    end();
    freeHandles();
}

void OciSession::attach(const QByteArray &connectString)
{
    const OciFunctions &f = api();
    check(f.serverAttach(m_server, m_error, reinterpret_cast<const OraText *>(connectString.constData()),
                         sb4(connectString.size()), oci::Default));
    m_attached = true;
    check(f.attrSet(m_service, oci::HtypeSvcCtx, m_server, 0, oci::AttrServer, m_error));
}

void OciSession::begin(const QString &user, const QString &password, ub4 mode)
{
    const OciFunctions &f = api();
    QByteArray userBytes = user.toUtf8();
    QByteArray passwordBytes = password.toUtf8();
    // OCIAttrSet keeps only the pointer of a text attribute: both buffers must live until the
    // session has begun. Then no copy of the password stays in our memory.
    struct Wipe {
        QByteArray &bytes;
        ~Wipe() { bytes.fill('\0'); }
    } wipe{passwordBytes};
    check(f.attrSet(m_session, oci::HtypeSession, userBytes.data(), ub4(userBytes.size()), oci::AttrUsername,
                    m_error));
    check(f.attrSet(m_session, oci::HtypeSession, passwordBytes.data(), ub4(passwordBytes.size()),
                    oci::AttrPassword, m_error));
    const sword began = f.sessionBegin(m_service, m_error, m_session, oci::CredRdbms, mode);
    check(began);
    if (began == oci::SuccessWithInfo)
        m_logonWarning = warningMessage();
    m_loggedOn = true;
    check(f.attrSet(m_service, oci::HtypeSvcCtx, m_session, 0, oci::AttrSession, m_error));
    limitCalls();
}

// Without a limit a call on a network that died waits for TCP to give up, which can take
// hours; the client offers the limit from 18c on (older ones refuse the attribute).
void OciSession::limitCalls()
{
    ub4 milliseconds = ub4(callTimeoutMilliseconds.load());
    if (milliseconds == 0 || m_library->majorVersion() < callTimeoutSince)
        return;
    check(api().attrSet(m_service, oci::HtypeSvcCtx, &milliseconds, 0, oci::AttrCallTimeout, m_error));
}

void OciSession::remember(SessionResource *resource)
{
    std::lock_guard<std::mutex> guard(m_resourcesLock);
    m_resources.push_back(resource);
}

bool OciSession::forget(SessionResource *resource)
{
    std::lock_guard<std::mutex> guard(m_resourcesLock);
    const auto found = std::find(m_resources.begin(), m_resources.end(), resource);
    if (found == m_resources.end())
        return false;
    m_resources.erase(found);
    return true;
}

void OciSession::end()
{
    const OciFunctions &f = api();
    {
        // The newest first: a cursor's locators go before the statement they came from.
        std::lock_guard<std::mutex> guard(m_resourcesLock);
        const bool sessionAlive = alive();
        for (auto resource = m_resources.rbegin(); resource != m_resources.rend(); ++resource)
            (*resource)->releaseHandles(sessionAlive);
        m_resources.clear();
    }
    if (m_loggedOn) {
        m_loggedOn = false;
        // OCISessionEnd commits the open transaction; what the user did not commit is undone,
        // as the local database does when a session ends.
        boolean active = 0;
        if (!m_lost
            && f.attrGet(m_session, oci::HtypeSession, &active, nullptr, oci::AttrTransactionInProgress, m_error)
                   == oci::Success
            && active)
            f.transRollback(m_service, m_error, oci::Default);
        f.sessionEnd(m_service, m_error, m_session, oci::Default);
    }
    if (m_attached) {
        m_attached = false;
        f.serverDetach(m_server, m_error, oci::Default);
    }
}

void OciSession::freeHandles()
{
    const OciFunctions &f = api();
    if (m_session)
        f.handleFree(m_session, oci::HtypeSession);
    if (m_service)
        f.handleFree(m_service, oci::HtypeSvcCtx);
    if (m_server)
        f.handleFree(m_server, oci::HtypeServer);
    if (m_breakError)
        f.handleFree(m_breakError, oci::HtypeError);
    if (m_error)
        f.handleFree(m_error, oci::HtypeError);
    m_session = nullptr;
    m_service = nullptr;
    m_server = nullptr;
    m_breakError = nullptr;
    m_error = nullptr;
}

void OciSession::requireLoggedOn() const
{
    if (!m_loggedOn)
        throw EOracleError::make(errors::NotLoggedOn, QStringLiteral("not logged on"));
}

void OciSession::check(sword status, OCIStmt *statement, const QByteArray &sql) const
{
    if (status == oci::Success || status == oci::SuccessWithInfo || status == oci::NoData)
        return;
    // OCI_INVALID_HANDLE comes from the client itself, before any round trip: a handle this
    // program passed was wrong. The connection is not lost for that.
    if (status == oci::InvalidHandle)
        throw EOracleError(errors::ClientInvalidHandle,
                           QStringLiteral("The Oracle client refused a handle of this program (OCI_INVALID_HANDLE)."));
    raise(statement, sql);
}

void OciSession::checkExecute(sword status, OCIStmt *statement, const QByteArray &sql) const
{
    // A PL/SQL block whose SELECT INTO found nothing ends with OCI_NO_DATA, not OCI_ERROR, and
    // leaves ORA-01403 with its ORA-06512 lines on the error handle: that is a failure.
    if (status == oci::NoData && warningCode() != 0)
        raise(statement, sql);
    check(status, statement, sql);
}

void OciSession::raise(OCIStmt *statement, const QByteArray &sql) const
{
    sb4 code = 0;
    OraText text[3072] = {0};
    api().errorGet(m_error, 1, nullptr, &code, text, sizeof text, oci::HtypeError);
    if (isSessionLostError(code))
        m_lost = true;
    const QString message = QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
    int line = 0;
    int position = 0;
    ub2 offset = 0;
    if (statement)
        api().attrGet(statement, oci::HtypeStmt, &offset, nullptr, oci::AttrParseErrorOffset, m_error);
    if (!positionInMessage(message, &line, &position) && offset > 0)
        positionOf(sql, offset, &line, &position);
    throw EOracleError(code, message.isEmpty() ? QStringLiteral("ORA-%1").arg(code) : message, line, position);
}

sb4 OciSession::warningCode() const
{
    sb4 code = 0;
    OraText text[512] = {0};
    if (api().errorGet(m_error, 1, nullptr, &code, text, sizeof text, oci::HtypeError) != oci::Success)
        return 0;
    return code;
}

QString OciSession::warningMessage() const
{
    sb4 code = 0;
    OraText text[3072] = {0};
    if (api().errorGet(m_error, 1, nullptr, &code, text, sizeof text, oci::HtypeError) != oci::Success)
        return QString();
    return QString::fromUtf8(reinterpret_cast<const char *>(text)).trimmed();
}

void OciSession::breakExecution()
{
    if (m_loggedOn)
        api().breakCall(m_service, m_breakError);
}

}  // namespace oracle::oci_driver
