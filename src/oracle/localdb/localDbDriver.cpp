#include "oracle/localdb/localDbDriver.h"

#include "oracle/driverRegistry.h"
#include "oracle/localdb/localDbValues.h"
#include "oracle/oracleError.h"

#include "localdb/localdb.h"

#include <QCoreApplication>
#include <QDir>

namespace oracle {

namespace {

// Runs a call into localdb and turns its errors into the layer's one exception type.
template <typename Call>
auto translated(Call &&call) -> decltype(call())
{
    try {
        return call();
    } catch (const localdb::Error &error) {
        throw EOracleError(error.code(), QString::fromUtf8(error.message()), error.line(),
                           error.column());
    } catch (const EOracleError &) {
        throw;
    } catch (const std::exception &error) {
        throw EOracleError::make(600, QStringLiteral("internal error code, arguments: [%1]")
                                          .arg(QString::fromUtf8(error.what())));
    }
}

std::string utf8(const QString &text)
{
    return text.toStdString();
}

class LocalCursor : public DriverCursor {
public:
    explicit LocalCursor(std::shared_ptr<localdb::Cursor> cursor) : m_cursor(std::move(cursor))
    {
        for (const localdb::ColumnInfo &column : m_cursor->columns())
            m_columns.append(fromLocalColumn(column));
    }

    const QVector<ColumnDescription> &columns() const override { return m_columns; }

    bool fetch(QVector<QVariant> &row) override
    {
        const bool found = translated([&] { return m_cursor->fetch(m_row); });
        if (!found)
            return false;
        row.resize(qsizetype(m_row.size()));
        for (size_t i = 0; i < m_row.size(); ++i)
            row[qsizetype(i)] = fromLocalValue(m_row[i]);
        return true;
    }

    bool fetchInto(FetchedRows &rows) override
    {
        const bool found = translated([&] { return m_cursor->fetch(m_row); });
        if (!found)
            return false;
        for (const localdb::Value &value : m_row)
            appendLocalValue(rows, value);
        return true;
    }

    void close() override
    {
        translated([&] { m_cursor->close(); });
    }

private:
    std::shared_ptr<localdb::Cursor> m_cursor;
    QVector<ColumnDescription> m_columns;
    std::vector<localdb::Value> m_row;
};

}  // namespace

std::shared_ptr<DriverCursor> fromLocalCursor(std::shared_ptr<localdb::Cursor> cursor)
{
    return std::make_shared<LocalCursor>(std::move(cursor));
}

namespace {

StatementKind fromLocalKind(localdb::StatementKind kind)
{
    switch (kind) {
    case localdb::StatementKind::Query: return StatementKind::Query;
    case localdb::StatementKind::Dml: return StatementKind::Dml;
    case localdb::StatementKind::Ddl: return StatementKind::Ddl;
    case localdb::StatementKind::PlsqlBlock: return StatementKind::PlsqlBlock;
    case localdb::StatementKind::TransactionControl: return StatementKind::TransactionControl;
    case localdb::StatementKind::SessionControl: return StatementKind::SessionControl;
    default: return StatementKind::Other;
    }
}

class LocalStatement : public DriverStatement {
public:
    explicit LocalStatement(std::unique_ptr<localdb::Statement> statement)
        : m_statement(std::move(statement))
    {
        for (const std::string &name : m_statement->bindNames())
            m_bindNames.append(QString::fromStdString(name));
    }

    StatementKind kind() const override { return fromLocalKind(m_statement->kind()); }
    QStringList bindNames() const override { return m_bindNames; }

    void bind(const QString &name, const DriverValue &value) override
    {
        translated([&] { m_statement->bind(localName(name), toLocalValue(value)); });
    }

    void execute() override
    {
        translated([&] { m_statement->execute(); });
    }

    bool compiledWithErrors() const override
    {
        return m_statement->status() == localdb::ExecuteStatus::CompiledWithErrors;
    }

    qint64 rowsProcessed() const override { return m_statement->rowsProcessed(); }

    DriverValue boundValue(const QString &name) const override
    {
        const localdb::Value value = translated([&] { return m_statement->boundValue(localName(name)); });
        DriverValue result;
        result.type = fromLocalType(value.type());
        if (value.type() == localdb::OraType::RefCursor) {
            if (!value.isNull() && value.asCursor())
                result.cursor = fromLocalCursor(value.asCursor());
            return result;
        }
        result.value = fromLocalValue(value);
        if (result.type == otFloat && result.value.metaType().id() == QMetaType::LongLong)
            result.type = otInteger;
        return result;
    }

    QVector<QVariant> returnedValues(const QString &name) const override
    {
        const std::vector<localdb::Value> values =
            translated([&] { return m_statement->returnedValues(localName(name)); });
        QVector<QVariant> result;
        result.reserve(qsizetype(values.size()));
        for (const localdb::Value &value : values)
            result.append(fromLocalValue(value));
        return result;
    }

    QStringList outputBindNames() const override
    {
        QStringList names;
        for (const std::string &name : m_statement->outBindNames())
            names.append(QString::fromStdString(name));
        return names;
    }

    std::shared_ptr<DriverCursor> cursor() const override
    {
        auto cursor = translated([&] { return m_statement->cursor(); });
        return cursor ? fromLocalCursor(std::move(cursor)) : nullptr;
    }

private:
    // The statement's own spelling of a bind name it has, spared the conversion.
    std::string localName(const QString &name) const
    {
        const qsizetype index = m_bindNames.indexOf(name);
        return index >= 0 ? m_statement->bindNames()[size_t(index)] : utf8(name);
    }

    std::unique_ptr<localdb::Statement> m_statement;
    QStringList m_bindNames;
};

class LocalConnection : public DriverConnection {
public:
    explicit LocalConnection(std::shared_ptr<localdb::Session> session) : m_session(std::move(session)) {}

    std::unique_ptr<DriverStatement> prepare(const QString &sql) override
    {
        return translated([&] { return std::make_unique<LocalStatement>(m_session->prepare(utf8(sql))); });
    }
    void commit() override { translated([&] { m_session->commit(); }); }
    void rollback() override { translated([&] { m_session->rollback(); }); }
    void savepoint(const QString &name) override { translated([&] { m_session->savepoint(utf8(name)); }); }
    void rollbackToSavepoint(const QString &name) override
    {
        translated([&] { m_session->rollbackTo(utf8(name)); });
    }
    bool inTransaction() const override { return m_session->inTransaction(); }
    void breakExecution() override { m_session->breakExecution(); }
    void logoff() override { translated([&] { m_session->logoff(); }); }
    QString user() const override { return QString::fromStdString(m_session->user()); }
    QString nlsDateFormat() const override { return QString::fromStdString(m_session->nlsDateFormat()); }

private:
    std::shared_ptr<localdb::Session> m_session;
};

localdb::ConnectMode toLocalMode(TConnectAs mode)
{
    switch (mode) {
    case caSYSDBA: return localdb::ConnectMode::SysDba;
    case caSYSOPER: return localdb::ConnectMode::SysOper;
    default: return localdb::ConnectMode::Normal;
    }
}

}  // namespace

void registerLocalDbDriver(LocalDbTestHooks hooks)
{
    DriverRegistry::instance().registerDriver(std::make_shared<LocalDbDriver>(hooks));
    // Jobs of the instances still open stop while the program's objects all still exist.
    static QMetaObject::Connection stopJobsOnQuit;
    if (QCoreApplication *application = QCoreApplication::instance(); application && !stopJobsOnQuit)
        stopJobsOnQuit = QObject::connect(application, &QCoreApplication::aboutToQuit,
                                          [] { localdb::Instance::stopJobsForExit(); });
}

QString localInstancesFolder()
{
    return settingsFolderPath() + QStringLiteral("/localdb");
}

QString LocalDbDriver::instanceFolder(const QString &alias)
{
    const QDir root(localInstancesFolder());
    const QString wanted = alias.trimmed();
    if (wanted.isEmpty())
        return QString();
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (entry.compare(wanted, Qt::CaseInsensitive) != 0)
            continue;
        const QString folder = root.filePath(entry);
        if (localdb::Instance::exists(utf8(folder)))
            return folder;
    }
    return QString();
}

QStringList LocalDbDriver::aliases() const
{
    const QDir root(localInstancesFolder());
    QStringList names;
    for (const QString &entry : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (localdb::Instance::exists(utf8(root.filePath(entry))))
            names.append(entry.toUpper());
    }
    return names;
}

bool LocalDbDriver::serves(const QString &alias) const
{
    return !instanceFolder(alias).isEmpty();
}

std::unique_ptr<DriverConnection> LocalDbDriver::connect(const QString &user, const QString &password,
                                                         const QString &alias, TConnectAs mode)
{
    const QString folder = instanceFolder(alias);
    if (folder.isEmpty()) {
        throw EOracleError::make(errors::CannotResolveAlias,
                                 QStringLiteral("TNS:could not resolve the connect identifier specified"));
    }
    return translated([&] {
        auto instance = localdb::Instance::open(utf8(folder), {.testHooks = m_hooks == LocalDbTestHooks::On});
        auto session = localdb::Session::logon(instance, utf8(user), utf8(password), toLocalMode(mode));
        return std::make_unique<LocalConnection>(std::move(session));
    });
}

}  // namespace oracle
