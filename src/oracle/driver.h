#pragma once
// The interface between the access layer and a database client. The localdb driver serves
// the embedded instances; a driver for the Oracle client can be added beside it without the
// sessions, queries and data sets knowing which one serves them. Drivers raise EOracleError.
#include "oracle/fetchedRows.h"
#include "oracle/oracleTypes.h"

#include <QString>
#include <QStringList>
#include <QMetaType>
#include <QVariant>
#include <QVector>

#include <memory>

namespace oracle {

struct ColumnDescription {
    QString name;
    TOracleType type = otString;
    int size = 0;
    int precision = 0;
    int scale = 0;
    bool nullable = true;
    bool national = false;      // NCHAR, NVARCHAR2, NCLOB: the national character set
    bool withTimeZone = false;  // TIMESTAMP WITH TIME ZONE: each value carries its zone
};

// A value crossing the driver boundary. `value` is invalid for NULL; otherwise a QString
// (character types), qlonglong or double (NUMBER), QDateTime (DATE, TIMESTAMP), QByteArray
// (RAW, BLOB, LONG RAW) or bool. A REF CURSOR travels in `cursor`. Dates come back in
// Qt::UTC holding the stored fields, so no time zone shifts them; a bound date gives its own
// date() and time().
class DriverCursor;
struct DriverValue {
    TOracleType type = otString;
    QVariant value;
    std::shared_ptr<DriverCursor> cursor;
    bool national = false;      // bound in the national character set (a column's description)
    bool withTimeZone = false;  // a TIMESTAMP bound with its zone (a column's description)
};

// The way to the whole of a LOB that a cursor handed over in part.
class DriverLob {
public:
    virtual ~DriverLob() = default;
    // The whole value (a QString for a CLOB, a QByteArray for a BLOB); reads it the first time.
    // Under the session's lock, as every driver call.
    virtual QVariant readAll() = 0;
};

// A LOB longer than its cursor's limit, as a cell holds it: the first part, and the rest when
// someone asks for the value.
struct PartialLob {
    QVariant head;       // the first characters of a CLOB, the first bytes of a BLOB
    qint64 length = 0;   // of the whole: characters or bytes
    std::shared_ptr<DriverLob> source;

    friend bool operator==(const PartialLob &a, const PartialLob &b) { return a.source == b.source; }
};

// An open result set; rows come one by one, the next only when asked for.
class DriverCursor {
public:
    virtual ~DriverCursor() = default;
    // LOBs longer than `limit` (characters of a CLOB, bytes of a BLOB) come as a PartialLob
    // from now on; 0 reads them whole. A driver that holds its values in the process reads
    // them whole anyway.
    virtual void setLobLimit(qint64 limit) { Q_UNUSED(limit); }
    virtual const QVector<ColumnDescription> &columns() const = 0;
    // Fills `row` with one QVariant per column (invalid for NULL); false after the last row.
    virtual bool fetch(QVector<QVariant> &row) = 0;
    // Appends the next row to `rows`; false after the last row. A driver that can write its
    // values without making QVariants first overrides it.
    virtual bool fetchInto(FetchedRows &rows)
    {
        QVector<QVariant> row;
        if (!fetch(row))
            return false;
        rows.appendRow(row);
        return true;
    }
    virtual void close() = 0;
};

// A cursor that a row holds (a CURSOR expression, a function returning a REF CURSOR in a
// select list): read as the cursor of a REF CURSOR bind, with TOracleDataSet::OpenCursor.
struct NestedCursor {
    std::shared_ptr<DriverCursor> cursor;

    friend bool operator==(const NestedCursor &a, const NestedCursor &b) { return a.cursor == b.cursor; }
};

enum class StatementKind { Query, Dml, Ddl, PlsqlBlock, TransactionControl, SessionControl, Other };

class DriverStatement {
public:
    virtual ~DriverStatement() = default;
    virtual StatementKind kind() const = 0;
    // Bind names in order of first appearance, upper case, without the colon.
    virtual QStringList bindNames() const = 0;
    // A NULL value declares the type of an OUT bind.
    virtual void bind(const QString &name, const DriverValue &value) = 0;
    virtual void execute() = 0;
    // A PL/SQL unit was stored with compile errors.
    virtual bool compiledWithErrors() const = 0;
    virtual qint64 rowsProcessed() const = 0;
    virtual DriverValue boundValue(const QString &name) const = 0;
    // After execute: the binds whose values it may have set (OUT, IN OUT, RETURNING INTO).
    virtual QStringList outputBindNames() const { return bindNames(); }
    // After a DML with RETURNING INTO: the bind's value of every changed row, in order
    // (boundValue gives the first, NULL when none changed); empty for any other bind.
    virtual QVector<QVariant> returnedValues(const QString &name) const
    {
        Q_UNUSED(name);
        return {};
    }
    // The result set of a query after execute.
    virtual std::shared_ptr<DriverCursor> cursor() const = 0;
};

class DriverConnection {
public:
    virtual ~DriverConnection() = default;
    virtual std::unique_ptr<DriverStatement> prepare(const QString &sql) = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    virtual void savepoint(const QString &name) = 0;
    virtual void rollbackToSavepoint(const QString &name) = 0;
    virtual bool inTransaction() const = 0;
    // From any thread, without waiting: the running call fails with ORA-01013.
    virtual void breakExecution() = 0;
    virtual void logoff() = 0;
    virtual QString user() const = 0;
    virtual QString nlsDateFormat() const = 0;
    // What the server warned of at logon ("ORA-28002: the password will expire within 7
    // days"); empty when it did not.
    virtual QString logonWarning() const { return QString(); }
};

class Driver {
public:
    virtual ~Driver() = default;
    virtual QString name() const = 0;
    // The net-service aliases this driver serves, upper case.
    virtual QStringList aliases() const = 0;
    virtual bool serves(const QString &alias) const = 0;
    virtual std::unique_ptr<DriverConnection> connect(const QString &user, const QString &password,
                                                      const QString &alias, TConnectAs mode) = 0;
};

}  // namespace oracle

Q_DECLARE_METATYPE(oracle::PartialLob)
Q_DECLARE_METATYPE(oracle::NestedCursor)
