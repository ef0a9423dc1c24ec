#include "oracle/oci/ociStatement.h"

#include "oracle/oci/ociFormats.h"
#include "oracle/oci/ociValues.h"
#include "oracle/oracleError.h"

#include <QRegularExpression>

#include <algorithm>
#include <exception>

namespace oracle::oci_driver {

namespace {

// The room of an OUT value. A PL/SQL variable holds up to 32767 bytes. A RETURNING INTO bind
// gets 4000, the most a SQL column's value has, and no more: the client counts the room as
// the value's possible length, and one over 4000 bytes after a LOB bind is refused with
// ORA-24816 (the grid's INSERT ... RETURNING ROWID with a LOB value).
constexpr qsizetype plsqlRoom = 32767;
constexpr qsizetype returningRoom = 4000;

// The first word of the text and the one after it, upper case, past blanks and comments.
QStringList leadingWords(const QString &sql)
{
    QStringList words;
    qsizetype i = 0;
    while (i < sql.size() && words.size() < 2) {
        const QChar c = sql[i];
        if (c.isSpace() || c == QLatin1Char('(')) {
            ++i;
        } else if (sql.mid(i, 2) == QStringLiteral("--")) {
            const qsizetype end = sql.indexOf(QLatin1Char('\n'), i);
            i = end < 0 ? sql.size() : end + 1;
        } else if (sql.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? sql.size() : end + 2;
        } else {
            qsizetype end = i;
            while (end < sql.size() && (sql[end].isLetterOrNumber() || sql[end] == QLatin1Char('_')))
                ++end;
            if (end == i)
                break;
            words.append(sql.mid(i, end - i).toUpper());
            i = end;
        }
    }
    return words;
}

// The binds a DML's RETURNING ... INTO sets, upper case without the colon.
QStringList returningBindNames(const QString &sql)
{
    static const QRegularExpression clause(QStringLiteral("\\bRETURNING\\b.*?\\bINTO\\b(.*)$"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression bind(QStringLiteral(":\\s*(\\w+)"));
    QStringList names;
    const QRegularExpressionMatch found = clause.match(sql);
    if (!found.hasMatch())
        return names;
    for (const QRegularExpressionMatch &name : bind.globalMatch(found.captured(1)))
        names.append(name.captured(1).toUpper());
    return names;
}

}  // namespace

StatementKind statementKindOf(const QString &sql)
{
    const QStringList words = leadingWords(sql);
    const QString first = words.value(0);
    const QString second = words.value(1);
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH"))
        return StatementKind::Query;
    if (first == QLatin1String("INSERT") || first == QLatin1String("UPDATE") || first == QLatin1String("DELETE")
        || first == QLatin1String("MERGE"))
        return StatementKind::Dml;
    if (first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE") || first == QLatin1String("CALL"))
        return StatementKind::PlsqlBlock;
    if (first == QLatin1String("COMMIT") || first == QLatin1String("ROLLBACK") || first == QLatin1String("SAVEPOINT")
        || first == QLatin1String("LOCK") || (first == QLatin1String("SET") && second == QLatin1String("TRANSACTION")))
        return StatementKind::TransactionControl;
    if (first == QLatin1String("ALTER") && second == QLatin1String("SESSION"))
        return StatementKind::SessionControl;
    if (first == QLatin1String("ALTER") && second == QLatin1String("SYSTEM"))
        return StatementKind::Other;
    static const QStringList definitions = {"CREATE", "DROP", "ALTER", "GRANT", "REVOKE", "TRUNCATE",
                                            "COMMENT", "RENAME", "AUDIT", "NOAUDIT", "FLASHBACK", "PURGE"};
    return definitions.contains(first) ? StatementKind::Ddl : StatementKind::Other;
}

struct OciStatement::Buffer : SessionResource {
    explicit Buffer(std::shared_ptr<OciSession> owner) : session(std::move(owner)) { session->remember(this); }
    ~Buffer() override
    {
        if (session->forget(this))
            releaseHandles(session->alive());
    }
    // The rows of a RETURNING INTO are resources of their own.
    void releaseHandles(bool sessionAlive) override
    {
        const OciFunctions &f = session->api();
        // What a LOB bind holds after the call may be another locator than the one it went in
        // with (an IN OUT bind): only a temporary LOB is ours to free.
        if (descriptor && descriptorType == oci::DtypeLob && sessionAlive)
            freeIfTemporary(*session, static_cast<OCILobLocator *>(descriptor));
        if (descriptor)
            f.descriptorFree(descriptor, descriptorType);
        if (cursorHandle)
            f.handleFree(cursorHandle, oci::HtypeStmt);
        descriptor = nullptr;
        cursorHandle = nullptr;
    }
    Buffer(const Buffer &) = delete;
    Buffer &operator=(const Buffer &) = delete;

    std::shared_ptr<OciSession> session;
    QString name;
    TOracleType type = otString;
    ub2 sqlType = oci::SqltChr;
    QByteArray data;
    sb2 indicator = 0;
    ub4 length = 0;
    ub2 code = 0;
    OCIBind *bind = nullptr;
    void *descriptor = nullptr;
    ub4 descriptorType = 0;
    bool national = false;
    OCIStmt *cursorHandle = nullptr;
    // A bind of RETURNING INTO: its statement, a buffer per returned row, what went wrong in
    // a callback (raised once the call is back).
    OciStatement *owner = nullptr;
    std::deque<std::unique_ptr<Buffer>> rows;
    ub4 rowsReturned = 0;
    std::exception_ptr failure;
};

OciStatement::OciStatement(std::shared_ptr<OciSession> session, const QString &sql, int fetchBatchSize)
    : m_session(std::move(session)), m_sql(sql.toUtf8()), m_kind(statementKindOf(sql)),
      m_fetchBatchSize(fetchBatchSize)
{
    m_session->requireLoggedOn();
    if (m_kind == StatementKind::Dml)
        m_returningBinds = returningBindNames(sql);
    OCIStmt *handle = nullptr;
    m_session->check(m_session->api().stmtPrepare2(m_session->service(), &handle, m_session->error(),
                                                   reinterpret_cast<const OraText *>(m_sql.constData()),
                                                   ub4(m_sql.size()), nullptr, 0, oci::NativeSyntax,
                                                   oci::Default));
    m_handle = std::make_shared<StatementHandle>(m_session, handle, false);
    readBindNames();
}

OciStatement::~OciStatement() = default;

void OciStatement::readBindNames()
{
    constexpr ub4 chunk = 64;
    OraText *names[chunk];
    ub1 nameLengths[chunk];
    OraText *indicatorNames[chunk];
    ub1 indicatorLengths[chunk];
    ub1 duplicates[chunk];
    OCIBind *binds[chunk];
    for (ub4 start = 1;; start += chunk) {
        sb4 found = 0;
        const sword status = m_session->api().stmtGetBindInfo(m_handle->get(), m_session->error(), chunk, start,
                                                              &found, names, nameLengths, indicatorNames,
                                                              indicatorLengths, duplicates, binds);
        if (status == oci::NoData)
            return;
        m_session->check(status, m_handle->get(), m_sql);
        const ub4 total = ub4(found < 0 ? -found : found);
        const ub4 here = qMin(chunk, total - (start - 1));
        for (ub4 i = 0; i < here; ++i) {
            const QString name = QString::fromUtf8(reinterpret_cast<const char *>(names[i]), nameLengths[i]).toUpper();
            if (!duplicates[i] && !m_bindNames.contains(name))
                m_bindNames.append(name);
        }
        if (found >= 0 || start - 1 + here >= total)
            return;
    }
}

void OciStatement::bind(const QString &name, const DriverValue &value)
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    m_inputs.insert(key, value);
}

qsizetype OciStatement::outputRoom(const QString &name) const
{
    if (m_kind == StatementKind::PlsqlBlock)
        return plsqlRoom;
    return m_returningBinds.contains(name) ? returningRoom : 0;
}

void OciStatement::fillBuffer(Buffer &buffer, const DriverValue &value)
{
    const OciFunctions &f = m_session->api();
    const bool isNull = !value.value.isValid() || value.value.isNull();
    buffer.indicator = isNull ? -1 : 0;
    buffer.national = value.national;
    // An IN value is declared as long as it is: the client takes the declared size for the
    // value's possible length (ORA-24816 after a LOB bind counts it).
    auto setBytes = [&](const QByteArray &bytes, ub2 sqlType) {
        buffer.sqlType = sqlType;
        buffer.data = bytes;
        buffer.length = ub4(bytes.size());
        buffer.data.resize(std::max<qsizetype>({bytes.size(), outputRoom(buffer.name), 1}));
    };
    switch (value.type) {
    case otInteger:
    case otFloat:
        buffer.sqlType = oci::SqltVnu;
        buffer.data = QByteArray(oci::numberBufferSize, '\0');
        if (!isNull)
            encodeNumberValue(value.value, value.type == otInteger, reinterpret_cast<unsigned char *>(buffer.data.data()));
        buffer.length = oci::numberBufferSize;
        return;
    case otDate:
        buffer.sqlType = oci::SqltDat;
        buffer.data = QByteArray(oci::dateSize, '\0');
        if (!isNull)
            encodeDateValue(value.value.toDateTime(), reinterpret_cast<unsigned char *>(buffer.data.data()));
        buffer.length = oci::dateSize;
        return;
    case otTimestamp: {
        // A value with a zone goes with it (a TIMESTAMP WITH TIME ZONE column's own), else the
        // server would take the fields for the session's time zone.
        const QDateTime stamp = value.value.toDateTime();
        const bool zoned = value.withTimeZone || (!isNull && hasOwnZone(stamp));
        buffer.sqlType = zoned ? oci::SqltTimestampTz : oci::SqltTimestamp;
        buffer.descriptorType = zoned ? oci::DtypeTimestampTz : oci::DtypeTimestamp;
        m_session->check(f.descriptorAlloc(m_session->environment(), &buffer.descriptor, buffer.descriptorType, 0, nullptr));
        if (!isNull)
            setTimestamp(*m_session, static_cast<OCIDateTime *>(buffer.descriptor), stamp, zoned);
        return;
    }
    case otClob:
    case otBlob: {
        buffer.sqlType = value.type == otClob ? oci::SqltClob : oci::SqltBlob;
        buffer.descriptorType = oci::DtypeLob;
        m_session->check(f.descriptorAlloc(m_session->environment(), &buffer.descriptor, buffer.descriptorType, 0, nullptr));
        if (isNull)
            return;
        auto *lob = static_cast<OCILobLocator *>(buffer.descriptor);
        QByteArray content = value.type == otClob ? value.value.toString().toUtf8() : value.value.toByteArray();
        // An NCLOB's temporary LOB is made in the national form: in the database's own, the
        // characters its character set lacks would be lost on the way.
        const ub1 form = value.type == otClob && value.national ? oci::SqlcsNchar : oci::SqlcsImplicit;
        m_session->check(f.lobCreateTemporary(m_session->service(), m_session->error(), lob, 0, form,
                                              value.type == otClob ? oci::TempClob : oci::TempBlob, 0,
                                              oci::DurationSession));
        oraub8 bytes = oraub8(content.size());
        oraub8 characters = 0;
        if (!content.isEmpty())
            m_session->check(f.lobWrite2(m_session->service(), m_session->error(), lob, &bytes, &characters, 1,
                                         content.data(), oraub8(content.size()), oci::OnePiece, nullptr, nullptr,
                                         oci::CharsetAl32Utf8, form));
        return;
    }
    case otBoolean:
        buffer.sqlType = oci::SqltBoolean;
        buffer.data = QByteArray(sizeof(sb4), '\0');
        *reinterpret_cast<sb4 *>(buffer.data.data()) = value.value.toBool() ? 1 : 0;
        buffer.length = sizeof(sb4);
        return;
    case otCursor:
        buffer.sqlType = oci::SqltRset;
        m_session->check(f.handleAlloc(m_session->environment(), reinterpret_cast<void **>(&buffer.cursorHandle),
                                       oci::HtypeStmt, 0, nullptr));
        buffer.indicator = 0;
        return;
    case otRaw:
    case otLongRaw:
        setBytes(isNull ? QByteArray() : value.value.toByteArray(), value.type == otRaw ? oci::SqltBin : oci::SqltLbi);
        return;
    case otLong:
        setBytes(isNull ? QByteArray() : value.value.toString().toUtf8(), oci::SqltLng);
        return;
    default:
        setBytes(isNull ? QByteArray() : value.value.toString().toUtf8(), oci::SqltChr);
        return;
    }
}

OciStatement::Buffer &OciStatement::bindBuffer(const QString &name, const DriverValue &value)
{
    m_buffers.push_back(std::make_unique<Buffer>(m_session));
    Buffer &buffer = *m_buffers.back();
    buffer.name = name;
    buffer.type = value.type;
    const QByteArray placeholder = ':' + name.toUtf8();
    if (m_returningBinds.contains(name)) {
        fillBuffer(buffer, DriverValue{value.type, QVariant(), nullptr});
        bindReturning(buffer, placeholder);
        return buffer;
    }
    fillBuffer(buffer, value);
    void *target = buffer.data.data();
    sb8 size = buffer.data.size();
    if (buffer.descriptor) {
        target = &buffer.descriptor;
        size = sizeof(void *);
    } else if (buffer.sqlType == oci::SqltRset) {
        target = &buffer.cursorHandle;
        size = 0;
    }
    m_session->check(m_session->api().bindByName2(m_handle->get(), &buffer.bind, m_session->error(),
                                                  reinterpret_cast<const OraText *>(placeholder.constData()),
                                                  sb4(placeholder.size()), target, size, buffer.sqlType,
                                                  &buffer.indicator, buffer.descriptor ? nullptr : &buffer.length,
                                                  &buffer.code, 0, nullptr, oci::Default),
                     m_handle->get(), m_sql);
    setNationalForm(buffer);
    return buffer;
}

// An NCHAR, NVARCHAR2 or NCLOB value is bound in the national form; in the database's own, a
// database character set that is not Unicode would lose what it lacks ("Programming with
// Unicode" of Oracle's globalization guide: binding SQL NCHAR data types in OCI).
void OciStatement::setNationalForm(Buffer &buffer)
{
    if (!buffer.national || buffer.sqlType == oci::SqltBlob || buffer.descriptorType == oci::DtypeTimestampTz
        || buffer.descriptorType == oci::DtypeTimestamp)
        return;
    ub1 form = oci::SqlcsNchar;
    m_session->check(m_session->api().attrSet(buffer.bind, oci::HtypeBind, &form, 0, oci::AttrCharsetForm,
                                              m_session->error()),
                     m_handle->get(), m_sql);
}

void OciStatement::bindReturning(Buffer &buffer, const QByteArray &placeholder)
{
    const OciFunctions &f = m_session->api();
    buffer.owner = this;
    const sb8 size = buffer.descriptor ? sb8(sizeof(void *)) : sb8(buffer.data.size());
    m_session->check(f.bindByName2(m_handle->get(), &buffer.bind, m_session->error(),
                                   reinterpret_cast<const OraText *>(placeholder.constData()), sb4(placeholder.size()),
                                   nullptr, size, buffer.sqlType, nullptr, nullptr, nullptr, 0, nullptr,
                                   oci::DataAtExec),
                     m_handle->get(), m_sql);
    m_session->check(f.bindDynamic(buffer.bind, m_session->error(), &buffer, &OciStatement::returningIn, &buffer,
                                   &OciStatement::returningOut),
                     m_handle->get(), m_sql);
}

// A RETURNING INTO bind is pure OUT: what goes in is NULL.
sb4 OciStatement::returningIn(void *context, OCIBind *, ub4, ub4, void **target, ub4 *length, ub1 *piece,
                              void **indicator)
{
    auto &buffer = *static_cast<Buffer *>(context);
    buffer.indicator = -1;
    *target = nullptr;
    *length = 0;
    *piece = oci::OnePiece;
    *indicator = &buffer.indicator;
    return oci::Continue;
}

sb4 OciStatement::returningOut(void *context, OCIBind *bind, ub4, ub4 index, void **target, ub4 **length,
                               ub1 *piece, void **indicator, ub2 **code)
{
    auto &buffer = *static_cast<Buffer *>(context);
    *piece = oci::OnePiece;
    try {
        buffer.owner->placeReturnedRow(buffer, bind, index, target, length, indicator, code);
        return oci::Continue;
    } catch (...) {
        // Nothing may cross the client's frames: the call ends, the error is raised after it.
        buffer.failure = std::current_exception();
        return oci::Error;
    }
}

void OciStatement::placeReturnedRow(Buffer &buffer, OCIBind *bind, ub4 index, void **target, ub4 **length,
                                    void **indicator, ub2 **code)
{
    if (index == 0) {
        buffer.rows.clear();
        buffer.rowsReturned = 0;
        m_session->check(m_session->api().attrGet(bind, oci::HtypeBind, &buffer.rowsReturned, nullptr,
                                                  oci::AttrRowsReturned, m_session->error()));
    }
    // With no row returned the client still asks once for a place: the bind's own buffer.
    Buffer *row = &buffer;
    if (index < buffer.rowsReturned) {
        buffer.rows.push_back(std::make_unique<Buffer>(m_session));
        row = buffer.rows.back().get();
        row->name = buffer.name;
        row->type = buffer.type;
        fillBuffer(*row, DriverValue{buffer.type, QVariant(), nullptr});
    }
    row->length = row->descriptor ? ub4(sizeof(void *)) : ub4(row->data.size());
    // A descriptor is handed over itself, not the address of our pointer to it, unlike an
    // ordinary bind's value (Oracle's RETURNING-LOB demo sets *bufpp to the locator).
    *target = row->descriptor ? row->descriptor : static_cast<void *>(row->data.data());
    *length = &row->length;
    *indicator = &row->indicator;
    *code = &row->code;
}

void OciStatement::readReturnedRows(Buffer &buffer)
{
    QVector<QVariant> values;
    DriverValue first{buffer.type, QVariant(), nullptr};
    for (const auto &row : buffer.rows) {
        DriverValue value = outputValue(*row);
        if (values.isEmpty())
            first = value;
        values.append(value.value);
    }
    m_outputs.insert(buffer.name, first);
    m_returned.insert(buffer.name, values);
}

void OciStatement::execute()
{
    m_session->requireLoggedOn();
    m_buffers.clear();
    m_outputs.clear();
    m_returned.clear();
    m_cursor.reset();
    m_compiledWithErrors = false;
    for (const QString &name : std::as_const(m_bindNames)) {
        const auto input = m_inputs.constFind(name);
        if (input != m_inputs.constEnd())
            bindBuffer(name, *input);
    }
    const OciFunctions &f = m_session->api();
    // A query is executed without fetching: its rows come through the cursor's array fetch.
    const ub4 iterations = m_kind == StatementKind::Query ? 0 : 1;
    const sword status = f.stmtExecute(m_session->service(), m_handle->get(), m_session->error(), iterations, 0,
                                       nullptr, nullptr, oci::Default);
    for (const auto &buffer : m_buffers) {
        if (buffer->failure)
            std::rethrow_exception(buffer->failure);
    }
    if (status == oci::SuccessWithInfo)
        m_compiledWithErrors = m_session->warningCode() == oci::ErrCompiledWithErrors;
    if (m_kind == StatementKind::Query)
        m_session->check(status, m_handle->get(), m_sql);
    else
        m_session->checkExecute(status, m_handle->get(), m_sql);
    if (m_kind == StatementKind::SessionControl)
        m_session->nlsDateFormat.clear();
    ub4 rows = 0;
    f.attrGet(m_handle->get(), oci::HtypeStmt, &rows, nullptr, oci::AttrRowCount, m_session->error());
    m_rowsProcessed = rows;
    if (m_kind == StatementKind::Query) {
        m_cursor = std::make_shared<OciCursor>(m_handle, m_fetchBatchSize);
        return;
    }
    const QStringList outputs = outputBindNames();
    for (const auto &buffer : m_buffers) {
        if (buffer->owner)
            readReturnedRows(*buffer);
        else if (outputs.contains(buffer->name))
            m_outputs.insert(buffer->name, outputValue(*buffer));
    }
}

DriverValue OciStatement::outputValue(Buffer &buffer)
{
    DriverValue result;
    result.type = buffer.type;
    if (buffer.indicator == -1)
        return result;
    const auto bytes = reinterpret_cast<const unsigned char *>(buffer.data.constData());
    switch (buffer.sqlType) {
    case oci::SqltVnu: {
        const auto number = oci::decodeNumber(bytes);
        result.value = number ? numberValue(*number) : QVariant();
        if (result.type == otFloat && result.value.metaType().id() == QMetaType::LongLong)
            result.type = otInteger;
        break;
    }
    case oci::SqltDat: result.value = dateValue(bytes); break;
    case oci::SqltTimestamp:
    case oci::SqltTimestampTz:
        result.value = timestampValue(*m_session, static_cast<OCIDateTime *>(buffer.descriptor),
                                      buffer.sqlType == oci::SqltTimestampTz);
        break;
    case oci::SqltClob:
        result.value = QString::fromUtf8(readLob(*m_session, static_cast<OCILobLocator *>(buffer.descriptor), true));
        break;
    case oci::SqltBlob:
        result.value = readLob(*m_session, static_cast<OCILobLocator *>(buffer.descriptor), false);
        break;
    case oci::SqltBoolean: result.value = *reinterpret_cast<const sb4 *>(bytes) != 0; break;
    case oci::SqltRset: {
        auto handle = std::make_shared<StatementHandle>(m_session, buffer.cursorHandle, true);
        buffer.cursorHandle = nullptr;  // the cursor frees it now
        result.cursor = std::make_shared<OciCursor>(std::move(handle), m_fetchBatchSize);
        break;
    }
    case oci::SqltBin:
    case oci::SqltLbi: result.value = buffer.data.left(qsizetype(buffer.length)); break;
    default: result.value = QString::fromUtf8(buffer.data.constData(), qsizetype(buffer.length)); break;
    }
    return result;
}

DriverValue OciStatement::boundValue(const QString &name) const
{
    QString key = name.toUpper();
    if (key.startsWith(QLatin1Char(':')))
        key.remove(0, 1);
    const auto output = m_outputs.constFind(key);
    if (output != m_outputs.constEnd())
        return *output;
    return m_inputs.value(key);
}

QStringList OciStatement::outputBindNames() const
{
    if (m_kind == StatementKind::PlsqlBlock)
        return m_bindNames;
    return m_returningBinds;
}

}  // namespace oracle::oci_driver
