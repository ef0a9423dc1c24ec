#include "oracle/oci/ociDriver.h"

#include "oracle/driverRegistry.h"
#include "oracle/oci/ociSession.h"
#include "oracle/oci/ociStatement.h"
#include "oracle/oci/tnsNames.h"
#include "oracle/oracleError.h"

#include <QRegularExpression>

#include <atomic>
#include <limits>

namespace oracle {

using namespace oci_driver;

namespace {

std::atomic<int> batchSize{OciDriver::defaultFetchBatchSize};

// A savepoint's name goes into the statement text, so it must be a plain identifier.
QString checkedIdentifier(const QString &name)
{
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]{0,127}$"));
    if (!identifier.match(name).hasMatch())
        throw EOracleError::make(911, QStringLiteral("invalid character"));
    return name;
}

ub4 connectMode(TConnectAs mode)
{
    switch (mode) {
    case caSYSDBA: return oci::SysDba;
    case caSYSOPER: return oci::SysOper;
    default: return oci::Default;
    }
}

// The text handed to the client: an alias's descriptor from tnsnames.ora, or an easy-connect
// string as typed. Never anything else the user typed.
QByteArray connectStringFor(const QString &alias)
{
    const QString wanted = alias.trimmed();
    if (isEasyConnect(wanted))
        return wanted.toUtf8();
    const QMap<QString, QString> names = readTnsNames();
    const auto entry = names.constFind(wanted.toUpper());
    if (entry == names.constEnd())
        throw EOracleError::make(errors::CannotResolveAlias,
                                 QStringLiteral("TNS:could not resolve the connect identifier specified"));
    return entry->toUtf8();
}

class OciConnection : public DriverConnection {
public:
    explicit OciConnection(std::shared_ptr<OciSession> session) : m_session(std::move(session))
    {
        readSessionFacts();
    }

    std::unique_ptr<DriverStatement> prepare(const QString &sql) override
    {
        return std::make_unique<OciStatement>(m_session, sql, OciDriver::fetchBatchSize());
    }

    void commit() override
    {
        m_session->requireLoggedOn();
        m_session->check(m_session->api().transCommit(m_session->service(), m_session->error(), oci::Default));
    }

    void rollback() override
    {
        m_session->requireLoggedOn();
        m_session->check(m_session->api().transRollback(m_session->service(), m_session->error(), oci::Default));
    }

    void savepoint(const QString &name) override
    {
        run(QStringLiteral("SAVEPOINT ") + checkedIdentifier(name));
    }

    void rollbackToSavepoint(const QString &name) override
    {
        run(QStringLiteral("ROLLBACK TO SAVEPOINT ") + checkedIdentifier(name));
    }

    bool inTransaction() const override
    {
        if (!m_session->loggedOn())
            return false;
        boolean active = 0;
        m_session->api().attrGet(m_session->session(), oci::HtypeSession, &active, nullptr,
                                 oci::AttrTransactionInProgress, m_session->error());
        return active != 0;
    }

    void breakExecution() override { m_session->breakExecution(); }
    void logoff() override { m_session->end(); }
    QString user() const override { return m_user; }
    QString logonWarning() const override { return m_session->logonWarning(); }

    QString nlsDateFormat() const override
    {
        if (m_session->nlsDateFormat.isEmpty() && m_session->loggedOn())
            const_cast<OciConnection *>(this)->readSessionFacts();
        return m_session->nlsDateFormat;
    }

private:
    void run(const QString &sql)
    {
        OciStatement statement(m_session, sql, 1);
        statement.execute();
    }

    void readSessionFacts()
    {
        OciStatement statement(m_session,
                               QStringLiteral("select user, sys_context('USERENV', 'NLS_DATE_FORMAT') from dual"),
                               1);
        statement.execute();
        QVector<QVariant> row;
        if (statement.cursor() && statement.cursor()->fetch(row)) {
            m_user = row.value(0).toString();
            m_session->nlsDateFormat = row.value(1).toString();
        }
    }

    std::shared_ptr<OciSession> m_session;
    QString m_user;
};

}  // namespace

void registerOciDriver()
{
    DriverRegistry::instance().registerDriver(std::make_shared<OciDriver>());
}

QStringList OciDriver::aliases() const
{
    return readTnsNames().keys();
}

bool OciDriver::serves(const QString &alias) const
{
    return isEasyConnect(alias) || readTnsNames().contains(alias.trimmed().toUpper());
}

std::unique_ptr<DriverConnection> OciDriver::connect(const QString &user, const QString &password,
                                                     const QString &alias, TConnectAs mode)
{
    const QByteArray connectString = connectStringFor(alias);
    auto session = std::make_shared<OciSession>(OciLibrary::load(), connectString, user, password,
                                                connectMode(mode));
    return std::make_unique<OciConnection>(std::move(session));
}

void OciDriver::setFetchBatchSize(int rows)
{
    batchSize = qMax(1, rows);
}

int OciDriver::fetchBatchSize()
{
    return batchSize;
}

void OciDriver::setCallTimeout(int seconds)
{
    OciSession::callTimeoutMilliseconds = qBound(0, seconds, std::numeric_limits<int>::max() / 1000) * 1000;
}

int OciDriver::callTimeout()
{
    return OciSession::callTimeoutMilliseconds / 1000;
}

}  // namespace oracle
