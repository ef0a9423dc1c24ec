#include "oracle/oci/ociValues.h"

#include "oracle/oracleError.h"

#include <charconv>

namespace oracle::oci_driver {

namespace {

[[noreturn]] void raiseInvalidNumber()
{
    throw EOracleError::make(errors::InvalidNumber, QStringLiteral("invalid number"));
}

// A double keeps 15 significant decimal digits for certain.
bool fitsDouble(const std::string &text)
{
    int digits = 0;
    bool leading = true;
    for (const char c : text) {
        if (c < '0' || c > '9')
            continue;
        if (leading && c == '0')
            continue;
        leading = false;
        ++digits;
    }
    return digits <= 15;
}

}  // namespace

QVariant numberValue(const oci::DecodedNumber &number)
{
    if (number.isInteger)
        return QVariant(qlonglong(number.integer));
    if (!fitsDouble(number.text))
        return QString::fromStdString(number.text);
    double value = 0;
    std::from_chars(number.text.data(), number.text.data() + number.text.size(), value);
    return value;
}

void encodeNumberValue(const QVariant &value, bool wholeOnly, unsigned char *buffer)
{
    const int typeId = value.metaType().id();
    if (typeId == QMetaType::Double || typeId == QMetaType::Float) {
        const double real = value.toDouble();
        if (wholeOnly)
            oci::encodeInteger(static_cast<qint64>(real), buffer);
        else
            oci::encodeDouble(real, buffer);
        return;
    }
    bool ok = false;
    const qlonglong integer = value.toLongLong(&ok);
    if (ok) {
        oci::encodeInteger(integer, buffer);
        return;
    }
    const std::string text = value.toString().trimmed().toStdString();
    if (!oci::encodeNumber(text, buffer))
        raiseInvalidNumber();
    if (wholeOnly) {
        const auto decoded = oci::decodeNumber(buffer);
        const std::string whole = decoded->text.substr(0, decoded->text.find('.'));
        if (!oci::encodeNumber(whole, buffer))
            raiseInvalidNumber();
    }
}

QDateTime dateValue(const unsigned char *buffer)
{
    const oci::DateFields date = oci::decodeDate(buffer);
    // Oracle's dates have no zone: UTC keeps the fields as stored.
    return QDateTime(QDate(date.year, date.month, date.day), QTime(date.hour, date.minute, date.second), Qt::UTC);
}

void encodeDateValue(const QDateTime &value, unsigned char *buffer)
{
    const QDate date = value.date();
    const QTime time = value.time();
    oci::encodeDate({date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second()}, buffer);
}

QDateTime timestampValue(const OciSession &session, OCIDateTime *value)
{
    sb2 year = 0;
    ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ub4 fraction = 0;
    session.check(session.api().dateTimeGetDate(session.environment(), session.error(), value, &year, &month, &day));
    session.check(session.api().dateTimeGetTime(session.environment(), session.error(), value, &hour, &minute,
                                                &second, &fraction));
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, int(fraction / 1000000)), Qt::UTC);
}

void setTimestamp(const OciSession &session, OCIDateTime *target, const QDateTime &value)
{
    const QDate date = value.date();
    const QTime time = value.time();
    session.check(session.api().dateTimeConstruct(session.environment(), session.error(), target, sb2(date.year()),
                                                  ub1(date.month()), ub1(date.day()), ub1(time.hour()),
                                                  ub1(time.minute()), ub1(time.second()),
                                                  ub4(time.msec()) * 1000000, nullptr, 0));
}

qint64 lobLength(const OciSession &session, OCILobLocator *lob)
{
    oraub8 length = 0;
    session.check(session.api().lobGetLength2(session.service(), session.error(), lob, &length));
    return qint64(length);
}

QByteArray readLobStart(const OciSession &session, OCILobLocator *lob, bool characters, qint64 amount)
{
    if (amount <= 0)
        return QByteArray();
    // A CLOB's amount counts characters; in UTF-8 each takes at most four bytes.
    QByteArray buffer(qsizetype(characters ? amount * 4 : amount), Qt::Uninitialized);
    oraub8 bytes = characters ? 0 : oraub8(amount);
    oraub8 chars = characters ? oraub8(amount) : 0;
    session.check(session.api().lobRead2(session.service(), session.error(), lob, &bytes, &chars, 1, buffer.data(),
                                         oraub8(buffer.size()), oci::OnePiece, nullptr, nullptr, 0,
                                         oci::SqlcsImplicit));
    buffer.truncate(qsizetype(bytes));
    return buffer;
}

QByteArray readLob(const OciSession &session, OCILobLocator *lob, bool characters)
{
    return readLobStart(session, lob, characters, lobLength(session, lob));
}

TOracleType typeOfColumn(ub2 dataType, sb2 precision, sb1 scale)
{
    switch (dataType) {
    case oci::SqltChr: return otString;
    case oci::SqltAfc: return otChar;
    case oci::SqltNum: return precision > 0 && scale == 0 ? otInteger : otFloat;
    case oci::SqltIbfloat:
    case oci::SqltIbdouble: return otFloat;
    case oci::SqltDat: return otDate;
    case oci::SqltTimestampInternal: return otTimestamp;
    case oci::SqltIntervalDsInternal: return otInterval;
    case oci::SqltLng: return otLong;
    case oci::SqltLbi: return otLongRaw;
    case oci::SqltBin: return otRaw;
    case oci::SqltClob: return otClob;
    case oci::SqltBlob: return otBlob;
    case oci::SqltRid:
    case oci::SqltRdd:
    case oci::SqltUrowid: return otRowId;
    case oci::SqltBoolean: return otBoolean;
    case oci::SqltRset: return otCursor;
    default: return otString;
    }
}

}  // namespace oracle::oci_driver
