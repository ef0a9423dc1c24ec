#pragma once
#include "oracle/driver.h"
#include "oracle/oracleDateFormat.h"
#include "oracle/oracleError.h"
#include "oracle/oracleSession.h"
#include "oracle/oracleVariables.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>

#include <functional>
#include <memory>

namespace oracle {

class TOracleDataSet;

// One statement with its bind variables. Execute runs it; for a query the first row is
// fetched at once and Field/Eof/Next walk the rest. A failed statement raises EOracleError and
// leaves its code, text, line and position here as well. A PL/SQL unit stored with
// compilation errors is a success with Warning() set, not an exception.
class TOracleQuery : public QObject {
    Q_OBJECT
public:
    explicit TOracleQuery(QObject *parent = nullptr);
    ~TOracleQuery() override;

    TOracleSession *Session() const { return m_session; }
    void SetSession(TOracleSession *session);

    TSQLText SQL;

    void DeclareVariable(const QString &name, TOracleType type) { m_variables.Declare(name, type); }
    void SetVariable(const QString &name, const QVariant &value) { m_variables.Set(name, value); }
    QVariant GetVariable(const QString &name) const { return m_variables.Get(name); }
    // After a DML with RETURNING INTO :name: the value of every changed row.
    QVector<QVariant> GetReturnedValues(const QString &name) const { return m_variables.Returned(name); }
    // A cursor variable whose REF CURSOR opens `dataSet` after Execute.
    void SetComplexVariable(const QString &name, TOracleDataSet *dataSet);
    void DeleteVariables() { m_variables.DeleteAll(); }
    int VariableCount() const { return m_variables.Count(); }
    QString VariableName(int index) const { return m_variables.At(index).name; }
    TOracleType VariableType(int index) const { return m_variables.At(index).type; }
    TOracleVariables &Variables() { return m_variables; }

    // With the debug option the statement and its variables are shown before it runs, by the
    // handler the program installs (nothing is shown without one).
    bool Debug() const { return m_debug; }
    void SetDebug(bool debug) { m_debug = debug; }
    using DebugHandler = std::function<void(const QString &statement, const QStringList &variables)>;
    static void SetDebugHandler(DebugHandler handler);

    void Execute();
    void Close();
    bool IsQuery() const { return m_kind == StatementKind::Query; }
    StatementKind Kind() const { return m_kind; }

    int FieldCount() const { return int(m_columns.size()); }
    QString FieldName(int index) const;
    TOracleType FieldType(int index) const;
    int FieldSize(int index) const;
    int FieldIndex(const QString &name) const;  // -1 when the query has no such field
    QVariant Field(int index) const;
    QVariant Field(const QString &name) const;
    bool FieldIsNull(int index) const { return !Field(index).isValid(); }
    bool FieldIsNull(const QString &name) const { return !Field(name).isValid(); }
    QString FieldAsString(int index) const;
    QString FieldAsString(const QString &name) const;
    qlonglong FieldAsInteger(int index) const { return Field(index).toLongLong(); }
    qlonglong FieldAsInteger(const QString &name) const { return Field(name).toLongLong(); }
    double FieldAsFloat(const QString &name) const { return Field(name).toDouble(); }
    QDateTime FieldAsDate(const QString &name) const { return Field(name).toDateTime(); }
    // The nested cursor of a cursor column (null for NULL); TOracleDataSet::OpenCursor reads it.
    std::shared_ptr<DriverCursor> FieldAsCursor(const QString &name) const
    {
        return Field(name).value<NestedCursor>().cursor;
    }
    bool Eof() const { return m_eof; }
    void Next();

    // Rows changed by DML, or rows fetched so far by a query.
    qint64 RowsProcessed() const { return m_rowsProcessed; }

    int ErrorCode() const { return m_errorCode; }
    QString ErrorMessage() const { return m_errorMessage; }
    int ErrorLine() const { return m_errorLine; }
    int ErrorPosition() const { return m_errorPosition; }

    bool Warning() const { return m_warning; }
    int WarningCode() const { return m_warning ? 24344 : 0; }
    QString WarningMessage() const;

private:
    int requireField(const QString &name) const;
    void fetchRow();
    void rememberError(const EOracleError &error);
    void clearOutcome();
    DriverStatement &preparedStatement(DriverConnection &connection);

    QPointer<TOracleSession> m_session;
    TOracleVariables m_variables;
    std::unique_ptr<DriverStatement> m_statement;
    TOracleVariables::BoundRevisions m_bound;  // what m_statement was last given
    QString m_preparedText;
    quint64 m_preparedGeneration = 0;
    std::shared_ptr<DriverCursor> m_cursor;
    QVector<ColumnDescription> m_columns;
    QVector<QVariant> m_row;
    StatementKind m_kind = StatementKind::Other;
    bool m_eof = true;
    bool m_warning = false;
    bool m_debug = false;
    qint64 m_rowsProcessed = 0;
    int m_errorCode = 0;
    QString m_errorMessage;
    int m_errorLine = 0;
    int m_errorPosition = 0;
};

// Text of a value as the layer shows it: numbers without exponent where possible, dates in
// the given Oracle date format, RAW as hexadecimal digits.
QString valueText(const QVariant &value, TOracleType type, const QString &dateFormat = QString());
QString valueText(const QVariant &value, TOracleType type, const OracleDateFormatter &dates);

// Runs a query with string binds (name, value) and hands each row to `row`.
void ForEachRow(TOracleSession &session, const QString &sql, const QList<std::pair<QString, QString>> &binds,
                const std::function<void(const TOracleQuery &)> &row);

}  // namespace oracle
