#include "oracle/oci/ociCursor.h"

#include "oracle/oci/ociFormats.h"
#include "oracle/oci/ociValues.h"
#include "oracle/oracleError.h"

namespace oracle::oci_driver {

namespace {

constexpr sb8 bytesPerCharacter = 4;  // the most UTF-8 takes for one character
constexpr sb8 longestText = 32767 * bytesPerCharacter;
constexpr sb8 unknownTextSize = 4000;
constexpr sb8 intervalTextWidth = 64;
constexpr ub4 longPiece = 65536;
constexpr sb8 longestLong = 0x7fffffff;

QVariant lobContent(const QByteArray &content, bool characters)
{
    return characters ? QVariant(QString::fromUtf8(content)) : QVariant(content);
}

}  // namespace

OciLob::OciLob(std::shared_ptr<StatementHandle> statement, OCILobLocator *lob, bool characters)
    : m_statement(std::move(statement)), m_characters(characters)
{
    OciSession &session = m_statement->session();
    void *copy = nullptr;
    session.check(session.api().descriptorAlloc(session.environment(), &copy, oci::DtypeLob, 0, nullptr));
    m_lob = static_cast<OCILobLocator *>(copy);
    // A copy of a temporary LOB's locator is a temporary LOB of its own.
    try {
        session.check(session.api().lobLocatorAssign(session.service(), session.error(), lob, &m_lob));
    } catch (...) {
        session.api().descriptorFree(m_lob, oci::DtypeLob);
        throw;
    }
    session.remember(this);
}

OciLob::~OciLob()
{
    if (m_statement->session().forget(this))
        releaseHandles(m_statement->session().alive());
}

void OciLob::releaseHandles(bool sessionAlive)
{
    if (!m_lob)
        return;
    OciSession &session = m_statement->session();
    if (sessionAlive)
        freeIfTemporary(session, m_lob);
    session.api().descriptorFree(m_lob, oci::DtypeLob);
    m_lob = nullptr;
}

QVariant OciLob::readAll()
{
    if (!m_whole.isValid()) {
        m_statement->session().requireLoggedOn();
        m_whole = lobContent(readLob(m_statement->session(), m_lob, m_characters), m_characters);
    }
    return m_whole;
}

StatementHandle::StatementHandle(std::shared_ptr<OciSession> session, OCIStmt *handle, bool owned)
    : m_session(std::move(session)), m_handle(handle), m_owned(owned)
{
    m_session->remember(this);
}

StatementHandle::~StatementHandle()
{
    if (m_session->forget(this))
        releaseHandles(m_session->alive());
}

void StatementHandle::releaseHandles(bool)
{
    if (!m_handle)
        return;
    if (m_owned)
        m_session->api().handleFree(m_handle, oci::HtypeStmt);
    else
        m_session->api().stmtRelease(m_handle, m_session->error(), nullptr, 0, oci::Default);
    m_handle = nullptr;
}

OciCursor::OciCursor(std::shared_ptr<StatementHandle> statement, int batchSize)
    : m_statement(std::move(statement)), m_batchSize(qMax(1, batchSize))
{
    describe();
    sb8 textWidths = 0;
    for (const Column &column : m_buffers) {
        if (column.piecewise)
            m_batchSize = 1;  // a value in pieces is read a row at a time
        if (column.defineType == oci::SqltChr)
            textWidths += column.width;
    }
    if (textWidths > 0)
        m_batchSize = int(qBound(sb8(1), textBudget / textWidths, sb8(m_batchSize)));
    try {
        for (size_t i = 0; i < m_buffers.size(); ++i) {
            if (m_buffers[i].defineType)
                define(int(i) + 1, m_buffers[i]);
        }
    } catch (...) {
        freeDescriptors();
        throw;
    }
    m_statement->session().remember(this);
}

OciCursor::~OciCursor()
{
    if (m_statement->session().forget(this))
        releaseHandles(m_statement->session().alive());
}

void OciCursor::releaseHandles(bool sessionAlive)
{
    if (sessionAlive)
        freeTemporaryLobs();
    freeDescriptors();
    m_closed = true;
    m_rowsInBatch = 0;
}

void OciCursor::freeTemporaryLobs()
{
    const OciSession &session = m_statement->session();
    for (Column &column : m_buffers) {
        if (column.descriptorType != oci::DtypeLob)
            continue;
        for (int row = 0; row < m_rowsInBatch && size_t(row) < column.descriptors.size(); ++row) {
            if (column.indicators[size_t(row)] != -1)
                freeIfTemporary(session, static_cast<OCILobLocator *>(column.descriptors[size_t(row)]));
        }
    }
}

void OciCursor::describe()
{
    OciSession &session = m_statement->session();
    const OciFunctions &f = session.api();
    OCIStmt *handle = m_statement->get();
    ub4 count = 0;
    session.check(f.attrGet(handle, oci::HtypeStmt, &count, nullptr, oci::AttrParamCount, session.error()));
    for (ub4 position = 1; position <= count; ++position) {
        void *param = nullptr;
        session.check(f.paramGet(handle, oci::HtypeStmt, session.error(), &param, position));
        ub2 dataType = 0, dataSize = 0, charSize = 0;
        sb2 precision = 0;
        sb1 scale = 0;
        ub1 nullable = 1;
        ub1 charsetForm = oci::SqlcsImplicit;
        OraText *name = nullptr;
        ub4 nameLength = 0;
        f.attrGet(param, oci::DtypeParam, &dataType, nullptr, oci::AttrDataType, session.error());
        f.attrGet(param, oci::DtypeParam, &dataSize, nullptr, oci::AttrDataSize, session.error());
        f.attrGet(param, oci::DtypeParam, &charSize, nullptr, oci::AttrCharSize, session.error());
        f.attrGet(param, oci::DtypeParam, &precision, nullptr, oci::AttrPrecision, session.error());
        f.attrGet(param, oci::DtypeParam, &scale, nullptr, oci::AttrScale, session.error());
        f.attrGet(param, oci::DtypeParam, &nullable, nullptr, oci::AttrIsNull, session.error());
        f.attrGet(param, oci::DtypeParam, &name, &nameLength, oci::AttrName, session.error());
        f.attrGet(param, oci::DtypeParam, &charsetForm, nullptr, oci::AttrCharsetForm, session.error());

        ColumnDescription description;
        description.name = QString::fromUtf8(reinterpret_cast<const char *>(name), qsizetype(nameLength));
        description.type = typeOfColumn(dataType, precision, scale);
        description.size = isCharacterType(description.type) && charSize > 0 ? charSize : dataSize;
        description.precision = precision;
        description.scale = scale;
        description.nullable = nullable != 0;
        description.national = charsetForm == oci::SqlcsNchar;
        description.withTimeZone = dataType == oci::SqltTimestampTz;
        Column column;
        column.dataType = dataType;
        column.placeholder = placeholderOfColumn(dataType);
        if (dataType == oci::SqltNty || dataType == oci::SqltNco) {
            try {
                column.objectType = objectTypeOf(param);
            } catch (...) {
                f.descriptorFree(param, oci::DtypeParam);
                throw;
            }
        }
        f.descriptorFree(param, oci::DtypeParam);
        m_columns.append(description);

        // A value of n characters takes at most 4n bytes in UTF-8, whatever the database's
        // character set; the character length is the smaller measure of a CHAR-semantics column.
        const sb8 characters = charSize > 0 ? charSize : dataSize > 0 ? dataSize : unknownTextSize;
        const sb8 textWidth = qMin(longestText, characters * bytesPerCharacter);
        if (!column.placeholder.isEmpty()) {
            // Defined all the same, each as its own kind: a fetch with nothing defined fails
            // (ORA-24374), and a select list may hold nothing else.
            defineAsPlaceholder(column);
            m_buffers.push_back(std::move(column));
            continue;
        }
        switch (description.type) {
        case otInteger:
        case otFloat:
            column.defineType = dataType == oci::SqltNum ? oci::SqltVnu : oci::SqltBdouble;
            column.width = dataType == oci::SqltNum ? oci::numberBufferSize : sb8(sizeof(double));
            break;
        case otDate: column.defineType = oci::SqltDat; column.width = oci::dateSize; break;
        case otTimestamp:
            // Each kind is defined as itself, into a descriptor of its own kind.
            column.defineType = dataType;
            column.descriptorType = dataType == oci::SqltTimestampTz    ? oci::DtypeTimestampTz
                                    : dataType == oci::SqltTimestampLtz ? oci::DtypeTimestampLtz
                                                                        : oci::DtypeTimestamp;
            break;
        case otInterval:
            column.defineType = oci::SqltIntervalDs;
            column.descriptorType = oci::DtypeIntervalDs;
            break;
        case otClob:
        case otBlob:
            column.defineType = description.type == otClob ? oci::SqltClob : oci::SqltBlob;
            column.descriptorType = oci::DtypeLob;
            break;
        case otLong:
        case otLongRaw:
            column.defineType = description.type == otLong ? oci::SqltLng : oci::SqltLbi;
            column.piecewise = true;
            break;
        case otRaw: column.defineType = oci::SqltBin; column.width = qMax<sb8>(dataSize, 1); break;
        case otBoolean: column.defineType = oci::SqltInt; column.width = sizeof(sb4); break;
        case otCursor:
            column.defineType = oci::SqltRset;
            column.descriptorType = oci::HtypeStmt;
            column.statementHandles = true;
            break;
        default:
            column.defineType = oci::SqltChr;
            column.width = dataType == oci::SqltIntervalYm ? intervalTextWidth : textWidth;
            break;
        }
        if (column.descriptorType)
            column.width = sizeof(void *);
        m_buffers.push_back(std::move(column));
    }
}

// The type of an object or collection column, which its define names.
OCIType *OciCursor::objectTypeOf(void *param) const
{
    OciSession &session = m_statement->session();
    const OciFunctions &f = session.api();
    OCIRef *typeRef = nullptr;
    session.check(f.attrGet(param, oci::DtypeParam, &typeRef, nullptr, oci::AttrRefTdo, session.error()));
    OCIType *type = nullptr;
    session.check(f.typeByRef(session.environment(), session.error(), typeRef, oci::DurationSession,
                              oci::TypeGetHeader, &type));
    return type;
}

// Objects, collections and REFs come into instances the client makes in its object cache, a
// BFILE into a file locator; what shows is the placeholder.
void OciCursor::defineAsPlaceholder(Column &column)
{
    switch (column.dataType) {
    case oci::SqltBfile:
    case oci::SqltCfile:
        column.defineType = column.dataType;
        column.descriptorType = oci::DtypeFile;
        column.width = sizeof(void *);
        break;
    case oci::SqltRef:
        column.defineType = oci::SqltRef;
        column.objects = true;
        break;
    default:
        column.defineType = oci::SqltNty;
        column.objects = true;
        break;
    }
}

void OciCursor::define(int position, Column &column)
{
    OciSession &session = m_statement->session();
    const OciFunctions &f = session.api();
    const size_t rows = size_t(m_batchSize);
    column.indicators.assign(rows, 0);
    column.lengths.assign(rows, 0);
    column.codes.assign(rows, 0);
    if (column.objects) {
        defineObjects(position, column);
        return;
    }
    if (column.piecewise) {
        // A NULL value comes without pieces: the define's own indicator tells (ORA-01405
        // without one).
        session.check(f.defineByPos2(m_statement->get(), &column.define, session.error(), ub4(position), nullptr,
                                     longestLong, column.defineType, column.indicators.data(), nullptr,
                                     column.codes.data(), oci::DynamicFetch));
        return;
    }
    if (column.descriptorType) {
        column.descriptors.assign(rows, nullptr);
        for (void *&descriptor : column.descriptors) {
            session.check(column.statementHandles
                              ? f.handleAlloc(session.environment(), &descriptor, oci::HtypeStmt, 0, nullptr)
                              : f.descriptorAlloc(session.environment(), &descriptor, column.descriptorType, 0, nullptr));
        }
    }
    column.values.resize(column.descriptorType ? 0 : rows * size_t(column.width));
    void *target = column.descriptorType ? static_cast<void *>(column.descriptors.data())
                                         : static_cast<void *>(column.values.data());
    session.check(f.defineByPos2(m_statement->get(), &column.define, session.error(), ub4(position), target,
                                 column.width, column.defineType, column.indicators.data(), column.lengths.data(),
                                 column.codes.data(), oci::Default));
}

void OciCursor::defineObjects(int position, Column &column)
{
    OciSession &session = m_statement->session();
    const OciFunctions &f = session.api();
    const size_t rows = size_t(m_batchSize);
    column.instances.assign(rows, nullptr);
    // An object's NULL is in its indicator structure, a REF's in the define's indicator.
    const bool object = column.defineType == oci::SqltNty;
    column.instanceIndicators.assign(object ? rows : 0, nullptr);
    session.check(f.defineByPos2(m_statement->get(), &column.define, session.error(), ub4(position), nullptr, 0,
                                 column.defineType, object ? nullptr : column.indicators.data(), nullptr, nullptr,
                                 oci::Default));
    session.check(f.defineObject(column.define, session.error(), object ? column.objectType : nullptr,
                                 column.instances.data(), nullptr,
                                 object ? column.instanceIndicators.data() : nullptr, nullptr));
}

void OciCursor::freeDescriptors()
{
    const OciFunctions &f = m_statement->session().api();
    for (Column &column : m_buffers) {
        for (void *descriptor : column.descriptors) {
            if (descriptor && column.statementHandles)
                f.handleFree(descriptor, oci::HtypeStmt);
            else if (descriptor)
                f.descriptorFree(descriptor, column.descriptorType);
        }
        column.descriptors.clear();
        // The instances of the object cache; their indicator structures go with them.
        for (void *instance : column.instances) {
            if (instance)
                f.objectFree(m_statement->session().environment(), m_statement->session().error(), instance,
                             oci::ObjectFreeForce);
        }
        column.instances.clear();
        column.instanceIndicators.clear();
    }
}

bool OciCursor::advance()
{
    if (m_closed)
        return false;
    if (++m_current < m_rowsInBatch)
        return true;
    if (!m_lastBatch) {
        fetchBatch();
        m_current = 0;
    }
    if (m_current < m_rowsInBatch)
        return true;
    freeTemporaryLobs();  // the last row is done
    m_rowsInBatch = 0;
    m_lastBatch = true;
    return false;
}

void OciCursor::fetchBatch()
{
    OciSession &session = m_statement->session();
    session.requireLoggedOn();
    const OciFunctions &f = session.api();
    freeTemporaryLobs();
    m_rowsInBatch = 0;
    for (Column &column : m_buffers)
        column.pieces.clear();
    sword status = f.stmtFetch2(m_statement->get(), session.error(), ub4(m_batchSize), oci::FetchNext, 0,
                                oci::Default);
    if (status == oci::NeedData)
        status = fetchPieces();
    session.check(status);
    ub4 fetched = 0;
    session.check(f.attrGet(m_statement->get(), oci::HtypeStmt, &fetched, nullptr, oci::AttrRowsFetched,
                            session.error()));
    m_rowsInBatch = int(fetched);
    // OCI_NO_DATA ends the result even when the call still delivered some rows.
    m_lastBatch = status == oci::NoData || m_rowsInBatch < m_batchSize;
    // A cut value makes the call say OCI_SUCCESS_WITH_INFO, unless it is the last one: the
    // end of data is the status then, and only the indicators tell.
    if (status != oci::Success)
        checkTruncation();
}

// A LONG arrives in pieces: each call that wants more data names the define, we hand it a
// buffer, and the next call fills it.
sword OciCursor::fetchPieces()
{
    OciSession &session = m_statement->session();
    const OciFunctions &f = session.api();
    sword status = oci::NeedData;
    std::vector<char> buffer(longPiece);
    Column *pending = nullptr;
    while (status == oci::NeedData) {
        void *handle = nullptr;
        ub4 handleType = 0, iteration = 0, index = 0;
        ub1 inOut = 0, piece = 0;
        session.check(f.stmtGetPieceInfo(m_statement->get(), session.error(), &handle, &handleType, &inOut,
                                         &iteration, &index, &piece));
        if (pending)
            pending->pieces.append(buffer.data(), pending->pieceLength);
        pending = nullptr;
        for (Column &column : m_buffers) {
            if (column.define == handle)
                pending = &column;
        }
        if (!pending)
            throw EOracleError::make(3106, QStringLiteral("fatal two-task communication protocol error"));
        pending->pieceLength = longPiece;
        session.check(f.stmtSetPieceInfo(handle, oci::HtypeDefine, session.error(), buffer.data(),
                                         &pending->pieceLength, piece, pending->indicators.data(),
                                         pending->codes.data()));
        status = f.stmtFetch2(m_statement->get(), session.error(), 1, oci::FetchNext, 0, oci::Default);
    }
    if (pending && status != oci::Error)
        pending->pieces.append(buffer.data(), pending->pieceLength);
    return status;
}

// A value cut to its buffer must not pass for the whole value.
void OciCursor::checkTruncation() const
{
    for (const Column &column : m_buffers) {
        if (column.piecewise || column.descriptorType || column.objects || !column.defineType)
            continue;
        for (int row = 0; row < m_rowsInBatch; ++row) {
            if (column.indicators[size_t(row)] > 0 || column.indicators[size_t(row)] == -2
                || column.codes[size_t(row)] == oci::ErrValueTruncated) {
                throw EOracleError::make(oci::ErrValueTruncated, QStringLiteral("fetched column value was truncated"));
            }
        }
    }
}

QVariant OciCursor::value(Column &column, int row)
{
    if (column.indicators[size_t(row)] == -1)
        return QVariant();
    if (!column.placeholder.isEmpty()) {
        // An object's indicator structure starts with the indicator of the whole.
        const void *objectIndicator =
            size_t(row) < column.instanceIndicators.size() ? column.instanceIndicators[size_t(row)] : nullptr;
        if (objectIndicator && *static_cast<const sb2 *>(objectIndicator) == -1)
            return QVariant();
        return column.placeholder;
    }
    const char *data = column.values.data() + size_t(row) * size_t(column.width);
    const auto bytes = reinterpret_cast<const unsigned char *>(data);
    const ub4 length = column.lengths[size_t(row)];
    switch (column.defineType) {
    case oci::SqltVnu: {
        const auto number = oci::decodeNumber(bytes);
        return number ? numberValue(*number) : QVariant();
    }
    case oci::SqltBdouble: return *reinterpret_cast<const double *>(data);
    case oci::SqltDat: return dateValue(bytes);
    case oci::SqltTimestamp:
    case oci::SqltTimestampTz:
    case oci::SqltTimestampLtz:
        return timestampValue(m_statement->session(), static_cast<OCIDateTime *>(column.descriptors[size_t(row)]),
                              column.defineType == oci::SqltTimestampTz);
    case oci::SqltIntervalDs:
        return intervalValue(m_statement->session(), static_cast<OCIInterval *>(column.descriptors[size_t(row)]));
    case oci::SqltClob:
    case oci::SqltBlob:
        return lobValue(static_cast<OCILobLocator *>(column.descriptors[size_t(row)]),
                        column.defineType == oci::SqltClob);
    case oci::SqltLng:
        return column.pieces.empty() ? QVariant() : QVariant(QString::fromStdString(column.pieces));
    case oci::SqltLbi:
        return column.pieces.empty() ? QVariant() : QVariant(QByteArray::fromStdString(column.pieces));
    case oci::SqltBin: return QByteArray(data, qsizetype(length));
    case oci::SqltInt: return *reinterpret_cast<const sb4 *>(data) != 0;
    case oci::SqltRset: return nestedCursor(column, row);
    default: return QString::fromUtf8(data, qsizetype(length));
    }
}

// The client keeps a row's nested cursor open until the parent is closed, so the cursor may
// be read whenever its holder likes; the handle is its own from now on.
QVariant OciCursor::nestedCursor(Column &column, int row)
{
    OciSession &session = m_statement->session();
    void *&slot = column.descriptors[size_t(row)];
    void *replacement = nullptr;
    session.check(session.api().handleAlloc(session.environment(), &replacement, oci::HtypeStmt, 0, nullptr));
    auto handle = std::make_shared<StatementHandle>(m_statement->sharedSession(), static_cast<OCIStmt *>(slot), true);
    slot = replacement;
    return QVariant::fromValue(NestedCursor{std::make_shared<OciCursor>(std::move(handle), m_batchSize)});
}

void OciCursor::appendValue(FetchedRows &rows, Column &column, int row)
{
    if (column.indicators[size_t(row)] == -1) {
        rows.appendNull();
        return;
    }
    const char *data = column.values.data() + size_t(row) * size_t(column.width);
    switch (column.defineType) {
    case oci::SqltChr:
        rows.appendText(data, qsizetype(column.lengths[size_t(row)]));
        return;
    case oci::SqltDat: {
        const oci::DateFields date = oci::decodeDate(reinterpret_cast<const unsigned char *>(data));
        rows.appendDateTime(date.year, date.month, date.day, date.hour, date.minute, date.second, 0);
        return;
    }
    case oci::SqltVnu: {
        const auto number = oci::decodeNumber(reinterpret_cast<const unsigned char *>(data));
        if (number && number->isInteger)
            rows.appendInteger(number->integer);
        else
            rows.appendVariant(number ? numberValue(*number) : QVariant());
        return;
    }
    default: rows.appendVariant(value(column, row)); return;
    }
}

QVariant OciCursor::lobValue(OCILobLocator *lob, bool characters) const
{
    const OciSession &session = m_statement->session();
    const qint64 length = lobLength(session, lob);
    if (m_lobLimit <= 0 || length <= m_lobLimit)
        return lobContent(readLobStart(session, lob, characters, length), characters);
    // The locator in the array is reused by the next fetch: the rest is read through a copy.
    PartialLob partial;
    partial.head = lobContent(readLobStart(session, lob, characters, m_lobLimit), characters);
    partial.length = length;
    partial.source = std::make_shared<OciLob>(m_statement, lob, characters);
    return QVariant::fromValue(partial);
}

bool OciCursor::fetch(QVector<QVariant> &row)
{
    if (!advance())
        return false;
    row.resize(m_columns.size());
    for (size_t i = 0; i < m_buffers.size(); ++i)
        row[qsizetype(i)] = value(m_buffers[i], m_current);
    return true;
}

bool OciCursor::fetchInto(FetchedRows &rows)
{
    if (!advance())
        return false;
    for (Column &column : m_buffers)
        appendValue(rows, column, m_current);
    return true;
}

void OciCursor::close()
{
    if (!m_closed && m_statement->session().alive())
        freeTemporaryLobs();
    m_rowsInBatch = 0;
    m_closed = true;
}

}  // namespace oracle::oci_driver
