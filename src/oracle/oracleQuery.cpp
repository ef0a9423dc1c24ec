#include "oracle/oracleQuery.h"

#include "oracle/oracleSession.h"

namespace oracle {

TOracleQuery::TOracleQuery(QObject *parent) : QObject(parent) {}

TOracleQuery::~TOracleQuery() = default;

void TOracleQuery::SetSession(TOracleSession *session)
{
    Close();
    m_statement.reset();
    m_bound.clear();
    m_session = session;
}

void TOracleQuery::SetComplexVariable(const QString &name, TOracleDataSet *dataSet)
{
    m_variables.SetCursorDataSet(name, dataSet);
}

void TOracleQuery::clearOutcome()
{
    m_cursor.reset();
    m_columns.clear();
    m_row.clear();
    m_eof = true;
    m_warning = false;
    m_rowsProcessed = 0;
    m_errorCode = 0;
    m_errorMessage.clear();
    m_errorLine = 0;
    m_errorPosition = 0;
}

void TOracleQuery::rememberError(const EOracleError &error)
{
    m_errorCode = error.ErrorCode();
    m_errorMessage = error.Message();
    m_errorLine = error.Line();
    m_errorPosition = error.Position();
}

DriverStatement &TOracleQuery::preparedStatement(DriverConnection &connection)
{
    const QString text = SQL.Text();
    if (!m_statement || m_preparedText != text || m_preparedGeneration != m_session->Generation()) {
        m_statement.reset();
        m_bound.clear();
        m_statement = connection.prepare(text);
        m_preparedText = text;
        m_preparedGeneration = m_session->Generation();
    }
    return *m_statement;
}

namespace {

TOracleQuery::DebugHandler &debugHandler()
{
    static TOracleQuery::DebugHandler handler;
    return handler;
}

}  // namespace

void TOracleQuery::SetDebugHandler(DebugHandler handler)
{
    debugHandler() = std::move(handler);
}

void TOracleQuery::Execute()
{
    if (m_debug && debugHandler()) {
        QStringList variables;
        for (int index = 0; index < m_variables.Count(); ++index) {
            const QString &name = m_variables.At(index).name;
            variables << name + QStringLiteral(" = ") + m_variables.Get(name).toString();
        }
        debugHandler()(SQL.Text(), variables);
    }
    clearOutcome();
    try {
        if (!m_session)
            throw EOracleError::make(errors::NotLoggedOn, QStringLiteral("not logged on"));
        m_session->Run([&](DriverConnection &connection) {
            DriverStatement &statement = preparedStatement(connection);
            m_kind = statement.kind();
            m_variables.BindTo(statement, {}, &m_bound);
            statement.execute();
            m_warning = statement.compiledWithErrors();
            m_variables.ReadBack(statement, m_session);
            if (m_kind == StatementKind::Query) {
                m_cursor = statement.cursor();
                if (m_cursor)
                    m_columns = m_cursor->columns();
                fetchRow();
            } else {
                m_rowsProcessed = statement.rowsProcessed();
            }
        });
    } catch (const EOracleError &error) {
        rememberError(error);
        m_cursor.reset();
        throw;
    }
}

void TOracleQuery::fetchRow()
{
    m_eof = !m_cursor || !m_cursor->fetch(m_row);
    if (m_eof) {
        m_row.clear();
        m_cursor.reset();
    } else {
        ++m_rowsProcessed;
    }
}

void TOracleQuery::Next()
{
    if (m_eof)
        return;
    try {
        m_session->Run([&](DriverConnection &) { fetchRow(); });
    } catch (const EOracleError &error) {
        rememberError(error);
        throw;
    }
}

void TOracleQuery::Close()
{
    if (m_cursor && m_session) {
        try {
            m_session->Run([&](DriverConnection &) { m_cursor->close(); });
        } catch (const EOracleError &) {
            // closing a cursor of a lost session has nothing left to release
        }
    }
    m_cursor.reset();
    m_row.clear();
    m_eof = true;
}

QString TOracleQuery::FieldName(int index) const
{
    return m_columns.at(index).name;
}

TOracleType TOracleQuery::FieldType(int index) const
{
    return m_columns.at(index).type;
}

int TOracleQuery::FieldSize(int index) const
{
    return m_columns.at(index).size;
}

int TOracleQuery::FieldIndex(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int TOracleQuery::requireField(const QString &name) const
{
    const int index = FieldIndex(name);
    if (index < 0)
        throw EOracleMisuse(QStringLiteral("Field %1 does not exist").arg(name.toUpper()));
    return index;
}

QVariant TOracleQuery::Field(int index) const
{
    if (index < 0 || index >= m_columns.size())
        throw EOracleMisuse(QStringLiteral("Field index %1 out of range").arg(index));
    return index < m_row.size() ? m_row[index] : QVariant();
}

QVariant TOracleQuery::Field(const QString &name) const
{
    return Field(requireField(name));
}

QString TOracleQuery::FieldAsString(int index) const
{
    const QVariant value = Field(index);
    // Only a date needs the session's format, and its model parsed: a row loop reads many fields.
    const bool date = value.metaType().id() == QMetaType::QDateTime;
    const QString format = date && m_session ? m_session->NlsDateFormat() : QString();
    return valueText(value, m_columns.at(index).type, format);
}

QString TOracleQuery::FieldAsString(const QString &name) const
{
    return FieldAsString(requireField(name));
}

QString TOracleQuery::WarningMessage() const
{
    return m_warning ? QStringLiteral("ORA-24344: success with compilation error") : QString();
}

QString valueText(const QVariant &value, TOracleType type, const OracleDateFormatter &dates)
{
    if (!value.isValid() || value.isNull())
        return QString();
    if (value.metaType() == QMetaType::fromType<NestedCursor>())
        return QStringLiteral("(CURSOR)");
    switch (value.metaType().id()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', 15);
    case QMetaType::QDateTime:
        if (dates.format().isEmpty())
            return value.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        return dates(value.toDateTime());
    case QMetaType::QByteArray:
        return type == otRaw ? QString::fromLatin1(value.toByteArray().toHex().toUpper())
                             : QString::fromUtf8(value.toByteArray());
    default:
        return value.toString();
    }
}

QString valueText(const QVariant &value, TOracleType type, const QString &dateFormat)
{
    static const OracleDateFormatter noFormat{QString()};
    return valueText(value, type, dateFormat.isEmpty() ? noFormat : OracleDateFormatter(dateFormat));
}

void ForEachRow(TOracleSession &session, const QString &sql, const QList<std::pair<QString, QString>> &binds,
                const std::function<void(const TOracleQuery &)> &row)
{
    TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(sql);
    for (const auto &[name, value] : binds) {
        query.DeclareVariable(name, otString);
        query.SetVariable(name, value);
    }
    query.Execute();
    for (; !query.Eof(); query.Next())
        row(query);
}

}  // namespace oracle
