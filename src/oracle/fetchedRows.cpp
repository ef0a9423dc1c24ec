#include "oracle/fetchedRows.h"

#include "oracle/oracleDateFormat.h"
#include "oracle/oracleQuery.h"

#include <cstring>
#include <iterator>

namespace oracle {

namespace {

using namespace cellLayout;

quint64 characterOffset(quint64 payload)
{
    return payload >> lengthBits;
}

qsizetype characterLength(quint64 payload)
{
    return qsizetype(payload & maxLength);
}

struct DateTimeFields {
    int year, month, day, hour, minute, second, msec;
};

DateTimeFields unpackFields(quint64 packed)
{
    const auto field = [packed](int shift, int bits) { return int((packed >> shift) & ((quint64(1) << bits) - 1)); };
    return {field(36, 15) - yearBias, field(32, 4), field(27, 5), field(22, 5), field(16, 6), field(10, 6), field(0, 10)};
}

QDateTime unpackDateTime(quint64 packed)
{
    const DateTimeFields f = unpackFields(packed);
    return QDateTime(QDate(f.year, f.month, f.day), QTime(f.hour, f.minute, f.second, f.msec), Qt::UTC);
}

using IntegerDigits = char16_t[24];

// The decimal digits of `value`, written to the end of `digits`.
QStringView integerText(qint64 value, IntegerDigits &digits)
{
    int start = int(std::size(digits));
    quint64 rest = value < 0 ? 0 - quint64(value) : quint64(value);
    do {
        digits[--start] = char16_t(u'0' + rest % 10);
        rest /= 10;
    } while (rest != 0);
    if (value < 0)
        digits[--start] = u'-';
    return QStringView(digits + start, qsizetype(std::size(digits)) - start);
}

bool isAscii(const char *text, qsizetype size)
{
    for (qsizetype i = 0; i < size; ++i) {
        if (uchar(text[i]) >= 0x80)
            return false;
    }
    return true;
}

}  // namespace

FetchedRows::FetchedRows(int columnCount, QVector<bool> trimmedColumns)
    : m_columnCount(columnCount), m_trimmed(std::move(trimmedColumns))
{
    m_trimmed.resize(columnCount);
}

void FetchedRows::clear()
{
    m_kinds.clear();
    m_payloads.clear();
    m_characters.clear();
    m_others.clear();
}

void FetchedRows::appendReal(double value)
{
    quint64 bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    push(Kind::Real, bits);
}

// Trailing blanks to trim, or a text too long for the pool.
void FetchedRows::appendTextSlowly(const char *utf8, qsizetype size)
{
    if (size > 0 && utf8[size - 1] == ' ' && m_trimmed.value(nextColumn())) {
        while (size > 0 && utf8[size - 1] == ' ')  // a blank is one byte in UTF-8
            --size;
        if (size == 0) {
            appendNull();
            return;
        }
    }
    if (quint64(size) > maxLength)
        appendVariant(QString::fromUtf8(utf8, size));
    else
        push(Kind::Text, storeCharacters(utf8, size));
}

void FetchedRows::appendBytes(const char *data, qsizetype size)
{
    if (quint64(size) > maxLength) {
        push(Kind::Other, m_others.size());
        m_others.push_back(QByteArray(data, size));
        return;
    }
    push(Kind::Bytes, storeCharacters(data, size));
}

void FetchedRows::appendBoolean(bool value)
{
    push(Kind::Boolean, value ? 1 : 0);
}

void FetchedRows::appendVariant(const QVariant &value)
{
    if (!value.isValid() || value.isNull()) {
        appendNull();
        return;
    }
    switch (value.metaType().id()) {
    case QMetaType::LongLong: appendInteger(value.toLongLong()); return;
    case QMetaType::Double: appendReal(value.toDouble()); return;
    case QMetaType::Bool: appendBoolean(value.toBool()); return;
    case QMetaType::QString: {
        const QByteArray utf8 = value.toString().toUtf8();
        if (quint64(utf8.size()) <= maxLength) {
            appendText(utf8.constData(), utf8.size());
            return;
        }
        break;
    }
    case QMetaType::QByteArray: {
        const QByteArray bytes = value.toByteArray();
        appendBytes(bytes.constData(), bytes.size());
        return;
    }
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        const QDate date = dateTime.date();
        const QTime time = dateTime.time();
        if (dateTime.timeSpec() == Qt::UTC && date.year() > -yearBias && date.year() < (1 << 15) - yearBias) {
            appendDateTime(date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second(),
                           time.msec());
            return;
        }
        break;
    }
    default: break;
    }
    push(Kind::Other, m_others.size());
    m_others.push_back(value);
}

void FetchedRows::appendRow(const QVector<QVariant> &values)
{
    for (int column = 0; column < m_columnCount; ++column)
        appendVariant(values.value(column));
}

void FetchedRows::reserve(int rows, qsizetype characters)
{
    const size_t cells = size_t(rows) * size_t(m_columnCount);
    m_kinds.reserve(m_kinds.size() + cells);
    m_payloads.reserve(m_payloads.size() + cells);
    if (characters > 0)
        m_characters.reserve(m_characters.size() + size_t(characters));
}

// Most texts in a grid are ASCII, which Latin-1 widens faster than the UTF-8 decoder.
QString FetchedRows::characterText(quint64 payload) const
{
    const char *text = m_characters.data() + characterOffset(payload);
    const qsizetype size = characterLength(payload);
    return isAscii(text, size) ? QString::fromLatin1(text, size) : QString::fromUtf8(text, size);
}

QVariant FetchedRows::value(int row, int column) const
{
    const size_t cell = cellIndex(row, column);
    const quint64 payload = m_payloads[cell];
    switch (m_kinds[cell]) {
    case Kind::Null: return QVariant();
    case Kind::Integer: return QVariant(qlonglong(payload));
    case Kind::Real: {
        double real = 0;
        std::memcpy(&real, &payload, sizeof real);
        return QVariant(real);
    }
    case Kind::Text: return characterText(payload);
    case Kind::Bytes:
        return QByteArray(m_characters.data() + characterOffset(payload), characterLength(payload));
    case Kind::DateTime: return unpackDateTime(payload);
    case Kind::Boolean: return payload != 0;
    case Kind::Other: return m_others[size_t(payload)];
    }
    return QVariant();
}

QString FetchedRows::text(int row, int column, TOracleType type, const OracleDateFormatter &dates) const
{
    const size_t cell = cellIndex(row, column);
    const quint64 payload = m_payloads[cell];
    switch (m_kinds[cell]) {
    case Kind::Integer: {
        IntegerDigits digits;
        return integerText(qint64(payload), digits).toString();
    }
    case Kind::Text: return characterText(payload);
    case Kind::DateTime:
        if (!dates.format().isEmpty()) {
            const DateTimeFields f = unpackFields(payload);
            return dates(f.year, f.month, f.day, f.hour, f.minute, f.second, f.msec);
        }
        break;
    default: break;
    }
    return valueText(value(row, column), type, dates);
}

QString FetchedRows::text(int row, int column, TOracleType type, const OracleDateFormatter &dates,
                          CellTextMemo &memo) const
{
    const size_t cell = cellIndex(row, column);
    const Kind kind = m_kinds[cell];
    if (kind != Kind::DateTime && kind != Kind::Integer)
        return text(row, column, type, dates);
    const quint64 payload = m_payloads[cell];
    if (memo.kind != quint8(kind) || memo.payload != payload) {
        // A value seen once is not kept: sharing its text would only cost a column of
        // distinct values (an ID) counting references on every cell.
        memo.kind = quint8(kind);
        memo.payload = payload;
        memo.text = QString();
        return text(row, column, type, dates);
    }
    if (memo.text.isNull())
        memo.text = text(row, column, type, dates);  // it repeats: kept from here on
    return memo.text;
}

namespace {

// How a cell's text joins a string or UTF-8 bytes.
void appendDigits(QString &into, QStringView digits)
{
    into.append(digits);
}

void appendDigits(std::string &into, QStringView digits)
{
    for (const QChar digit : digits)
        into.push_back(char(digit.unicode()));
}

// Anything beyond ASCII goes through the decoder, which mends what is not UTF-8.
void appendCharacters(QString &into, const char *text, qsizetype size)
{
    if (isAscii(text, size))
        into.append(QLatin1StringView(text, size));
    else
        into.append(QString::fromUtf8(text, size));
}

void appendCharacters(std::string &into, const char *text, qsizetype size)
{
    if (isAscii(text, size))
        into.append(text, size_t(size));
    else
        into.append(QString::fromUtf8(text, size).toStdString());
}

void appendString(QString &into, const QString &text)
{
    into.append(text);
}

void appendString(std::string &into, const QString &text)
{
    into.append(text.toStdString());
}

}  // namespace

template <typename Text>
void FetchedRows::appendCell(Text &into, int row, int column, TOracleType type, const OracleDateFormatter &dates) const
{
    const size_t cell = cellIndex(row, column);
    const quint64 payload = m_payloads[cell];
    switch (m_kinds[cell]) {
    case Kind::Null: return;
    case Kind::Integer: {
        IntegerDigits digits;
        appendDigits(into, integerText(qint64(payload), digits));
        return;
    }
    case Kind::Text:
        appendCharacters(into, m_characters.data() + characterOffset(payload), characterLength(payload));
        return;
    default: appendString(into, text(row, column, type, dates));
    }
}

void FetchedRows::appendTextTo(QString &into, int row, int column, TOracleType type,
                               const OracleDateFormatter &dates) const
{
    appendCell(into, row, column, type, dates);
}

void FetchedRows::appendUtf8To(std::string &into, int row, int column, TOracleType type,
                               const OracleDateFormatter &dates) const
{
    appendCell(into, row, column, type, dates);
}

QVector<QVariant> FetchedRows::row(int row) const
{
    QVector<QVariant> values;
    values.reserve(m_columnCount);
    for (int column = 0; column < m_columnCount; ++column)
        values.append(value(row, column));
    return values;
}

void FetchedRowStore::clear()
{
    m_blocks.clear();
    m_firstRows.clear();
    m_firstBlockRows = 1;
    m_rowCount = 0;
}

int FetchedRowStore::append(FetchedRows &&batch)
{
    const int first = m_rowCount;
    const int count = batch.rowCount();
    if (count == 0)
        return first;
    if (m_blocks.empty())
        m_firstBlockRows = count;
    m_blocks.push_back(std::make_shared<const FetchedRows>(std::move(batch)));
    m_firstRows.push_back(first);
    m_rowCount += count;
    batch = FetchedRows();
    return first;
}

}  // namespace oracle
