#include "oracle/oci/ociValues.h"

#include "oracle/oracleError.h"

#include <QTimeZone>

#include <charconv>
#include <cmath>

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
        if (std::isnan(real))
            raiseInvalidNumber();
        if (!wholeOnly || std::isinf(real) || std::fabs(real) >= 9.2e18) {
            if (!oci::encodeDouble(wholeOnly ? std::trunc(real) : real, buffer))
                throw EOracleError::make(errors::NumericOverflow, QStringLiteral("numeric overflow"));
            return;
        }
        oci::encodeInteger(static_cast<qint64>(real), buffer);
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

QDateTime timestampValue(const OciSession &session, OCIDateTime *value, bool withZone)
{
    sb2 year = 0;
    ub1 month = 0, day = 0, hour = 0, minute = 0, second = 0;
    ub4 fraction = 0;
    session.check(session.api().dateTimeGetDate(session.environment(), session.error(), value, &year, &month, &day));
    session.check(session.api().dateTimeGetTime(session.environment(), session.error(), value, &hour, &minute,
                                                &second, &fraction));
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, int(fraction / 1000000));
    if (!withZone)
        return QDateTime(date, time, Qt::UTC);
    sb1 zoneHours = 0, zoneMinutes = 0;
    session.check(session.api().dateTimeGetTimeZoneOffset(session.environment(), session.error(), value, &zoneHours,
                                                          &zoneMinutes));
    // The fields are the zone's own time; the offset (minutes carry the sign of the hours).
    const int offset = zoneHours * 3600 + zoneMinutes * 60;
    // A region is kept, so that a value written back keeps it; Qt's rules must agree with the
    // server's offset for the instant, or the offset alone is what is certain.
    ub1 name[64] = {0};
    ub4 nameLength = sizeof name;
    if (session.api().dateTimeGetTimeZoneName(session.environment(), session.error(), value, name, &nameLength)
        == oci::Success) {
        const QByteArray region(reinterpret_cast<const char *>(name), qsizetype(qMin<ub4>(nameLength, sizeof name)));
        if (!region.isEmpty() && region[0] != '+' && region[0] != '-' && QTimeZone::isTimeZoneIdAvailable(region)) {
            const QDateTime regional(date, time, QTimeZone(region));
            if (regional.isValid() && regional.offsetFromUtc() == offset)
                return regional;
        }
    }
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

bool hasOwnZone(const QDateTime &value)
{
    return value.timeSpec() == Qt::OffsetFromUTC || value.timeSpec() == Qt::TimeZone;
}

QByteArray zoneText(const QDateTime &value)
{
    if (value.timeSpec() == Qt::TimeZone && value.timeZone().isValid())
        return value.timeZone().id();
    const int minutes = value.offsetFromUtc() / 60;
    const int magnitude = qAbs(minutes);
    return QStringLiteral("%1%2:%3")
        .arg(minutes < 0 ? QLatin1Char('-') : QLatin1Char('+'))
        .arg(magnitude / 60, 2, 10, QLatin1Char('0'))
        .arg(magnitude % 60, 2, 10, QLatin1Char('0'))
        .toLatin1();
}

QString intervalValue(const OciSession &session, OCIInterval *value)
{
    sb4 days = 0, hours = 0, minutes = 0, seconds = 0, fraction = 0;
    session.check(session.api().intervalGetDaySecond(session.environment(), session.error(), &days, &hours, &minutes,
                                                     &seconds, &fraction, value));
    // Every field carries the interval's sign.
    const qint64 total = ((qint64(days) * 24 + hours) * 60 + minutes) * 60 + seconds;
    return intervalDayToSecondText(total * 1000000000 + fraction);
}

void setTimestamp(const OciSession &session, OCIDateTime *target, const QDateTime &value, bool withZone)
{
    const QDate date = value.date();
    const QTime time = value.time();
    // The fields are the value's own wall clock, the zone its own.
    QByteArray zone = withZone ? zoneText(value) : QByteArray();
    session.check(session.api().dateTimeConstruct(session.environment(), session.error(), target, sb2(date.year()),
                                                  ub1(date.month()), ub1(date.day()), ub1(time.hour()),
                                                  ub1(time.minute()), ub1(time.second()),
                                                  ub4(time.msec()) * 1000000,
                                                  zone.isEmpty() ? nullptr : reinterpret_cast<OraText *>(zone.data()),
                                                  size_t(zone.size())));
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
    // The form must be the LOB's own (ORA-24806 otherwise); the locator knows it without a
    // round trip, however it came (a column, an OUT bind, a RETURNING INTO).
    ub1 form = 0;
    if (characters)
        session.check(session.api().lobCharSetForm(session.environment(), session.error(), lob, &form));
    // A CLOB's amount counts characters; in UTF-8 each takes at most four bytes.
    QByteArray buffer(qsizetype(characters ? amount * 4 : amount), Qt::Uninitialized);
    oraub8 bytes = characters ? 0 : oraub8(amount);
    oraub8 chars = characters ? oraub8(amount) : 0;
    // The character set is the environment's, named so that an NCLOB comes as UTF-8 too.
    session.check(session.api().lobRead2(session.service(), session.error(), lob, &bytes, &chars, 1, buffer.data(),
                                         oraub8(buffer.size()), oci::OnePiece, nullptr, nullptr,
                                         oci::CharsetAl32Utf8, form));
    buffer.truncate(qsizetype(bytes));
    return buffer;
}

QByteArray readLob(const OciSession &session, OCILobLocator *lob, bool characters)
{
    return readLobStart(session, lob, characters, lobLength(session, lob));
}

void freeIfTemporary(const OciSession &session, OCILobLocator *lob)
{
    boolean temporary = 0;
    if (session.api().lobIsTemporary(session.environment(), session.error(), lob, &temporary) == oci::Success
        && temporary)
        session.api().lobFreeTemporary(session.service(), session.error(), lob);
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
    case oci::SqltTimestamp:
    case oci::SqltTimestampTz:
    case oci::SqltTimestampLtz: return otTimestamp;
    case oci::SqltIntervalDs: return otInterval;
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

QString placeholderOfColumn(ub2 dataType)
{
    switch (dataType) {
    case oci::SqltNty: return QStringLiteral("(OBJECT)");
    case oci::SqltNco: return QStringLiteral("(COLLECTION)");
    case oci::SqltRef: return QStringLiteral("(REF)");
    case oci::SqltBfile:
    case oci::SqltCfile: return QStringLiteral("(BFILE)");
    default: return QString();
    }
}

}  // namespace oracle::oci_driver
