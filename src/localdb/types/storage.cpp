/*
 * Converts values between the engine's typed Value and the forms they take in SQLite columns,
 * along with the calendar arithmetic those forms rest on. Dates and timestamps become microseconds
 * since 1970 through daysFromCivil and civilFromDays, or a ten-byte key when nanoseconds below a
 * microsecond remain. Wide numbers become numberKey bytes whose memcmp order is their numeric
 * order. toStored and fromStored are the two directions; the bind, column, argument and result
 * functions wrap them around SQLite's API, and assignValue and resultValue take shortcuts for the
 * common cases. Failures raise Oracle error numbers (932, 1722, 1841).
 */
#include "localdb/types/storage.h"

#include <sqlite3.h>

#include <cmath>

#include "localdb/error.h"
#include "localdb/types/decimal.h"
#include "localdb/types/number.h"

namespace localdb {

namespace {

// Raises ORA-00932 with both type names; being noreturn, it lets the switch functions below end in
// it without a return.
[[noreturn]] void inconsistent(OraType expected, OraType got)
{
    raise(932, {typeName(expected), typeName(got)});
}

// Oracle counts years without a year 0 (-1 is 1 BC); the day arithmetic below is
// astronomical (0 is 1 BC).
int astronomicalYear(int year) { return year < 0 ? year + 1 : year; }
// The inverse of astronomicalYear: astronomical 0 becomes -1 and -1 becomes -2, while positive
// years pass unchanged.
int oracleYear(int year) { return year <= 0 ? year - 1 : year; }

// Rounds the quotient toward negative infinity, where C++ division truncates toward zero;
// floorDiv(-1, 400) is -1, not 0. Without it, dates before 1970 would land in the wrong era or
// day.
int64_t floorDiv(int64_t a, int64_t b)
{
    int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0)))
        --q;
    return q;
}

}  // namespace

// Takes an Oracle year, so -1 (1 BC) becomes astronomical 0 and counts as a leap year.
bool isLeapYear(int year)
{
    int y = astronomicalYear(year);
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// Month must be 1..12; February of a leap year is the only month whose length changes.
int daysInMonth(int year, int month)
{
    static const int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && isLeapYear(year))
        return 29;
    return lengths[(month - 1) % 12];
}

// Days since 1970-01-01 of a proleptic Gregorian date (the well-known era algorithm).
int64_t daysFromCivil(int year, int month, int day)
{
    // The era algorithm counts years from March, so January and February belong to the year before
    // and the leap day falls last.
    int64_t y = astronomicalYear(year) - (month <= 2 ? 1 : 0);
    int64_t era = floorDiv(y, 400);
    int64_t yearOfEra = y - era * 400;
    // Month index 0 is March and 11 is February.
    int64_t monthIndex = month > 2 ? month - 3 : month + 9;
    // (153 * m + 2) / 5 gives the days before month m of the March-based year: m = 1 (April) gives
    // 31. Tracing 1970-01-01: y = 1969, era 4, yearOfEra 369, monthIndex 10, dayOfYear 306,
    // dayOfEra 135080, so 584388 + 135080 - 719468 = 0.
    int64_t dayOfYear = (153 * monthIndex + 2) / 5 + day - 1;
    int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

void civilFromDays(int64_t days, int &year, int &month, int &day)
{
    // Shifts day 0 from 1970-01-01 to the start of the era algorithm's count, so the era split
    // below works on its own numbers.
    days += 719468;
    int64_t era = floorDiv(days, 146097);
    // Within an era every quantity is small and not negative: 32-bit unsigned division by a
    // constant is a few instructions (every DATE a cursor reads comes through here).
    const auto dayOfEra = static_cast<uint32_t>(days - era * 146097);
    // The three extra divisions take out the leap days within the era, so a plain division by 365
    // gives the year.
    const uint32_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const uint32_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const uint32_t monthIndex = (5 * dayOfYear + 2) / 153;
    day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
    month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
    // January and February belong to the civil year after the March-based one.
    int64_t y = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    // Converts the astronomical year back to Oracle's count without a year 0.
    year = oracleYear(static_cast<int>(y));
}

int dayOfWeek(int year, int month, int day)
{
    int64_t days = daysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
    // days % 7 can be negative before 1970, so 7 is added to keep the sum positive, and 4 is added
    // because day 0 was a Thursday. Day -1 gives (-1 + 7 + 4) % 7 = 3, a Wednesday.
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

int64_t toMicroseconds(const DateTime &value)
{
    int64_t days = daysFromCivil(value.year, value.month, value.day);
    int64_t seconds = value.hour * 3600LL + value.minute * 60LL + value.second;
    // nanosecond / 1000 drops the nanoseconds below a microsecond; toStored keeps them apart as
    // the key's extra bytes.
    return days * kMicrosPerDay + seconds * kMicrosPerSecond + value.nanosecond / 1000;
}

DateTime fromMicroseconds(int64_t microseconds)
{
    // Floor division makes a negative count fall on the day before, with rest always
    // 0..kMicrosPerDay-1. -1 microsecond gives day -1 (1969-12-31) and 23:59:59.999999.
    int64_t days = floorDiv(microseconds, kMicrosPerDay);
    int64_t rest = microseconds - days * kMicrosPerDay;
    DateTime result;
    civilFromDays(days, result.year, result.month, result.day);
    // The rest of a day: its seconds fit 32 bits, whose division is cheaper.
    const auto seconds = static_cast<uint32_t>(rest / kMicrosPerSecond);
    result.hour = static_cast<int>(seconds / 3600);
    result.minute = static_cast<int>(seconds / 60 % 60);
    result.second = static_cast<int>(seconds % 60);
    // The fraction comes back as whole microseconds times 1000, so here it is always a multiple of
    // 1000.
    result.nanosecond = static_cast<int>(rest - static_cast<int64_t>(seconds) * kMicrosPerSecond) * 1000;
    return result;
}

DateTime addDays(const DateTime &value, double days, bool keepFraction)
{
    // The shift in microseconds, as a double so that fractional days stay exact enough.
    double delta = days * static_cast<double>(kMicrosPerDay);
    if (!keepFraction)
        delta = std::round(delta / kMicrosPerSecond) * kMicrosPerSecond;
    DateTime result = fromMicroseconds(toMicroseconds(value) + std::llround(delta));
    if (keepFraction)
        result.nanosecond += value.nanosecond % 1000;
    // The range is checked on the result, so an input inside the range can still raise ORA-01841
    // once moved.
    if (result.year < -4712 || result.year > 9999)
        raise(1841);
    return result;
}

// The key: 0x01 negative, 0x02 zero, 0x03 positive; then the decimal exponent (the point's
// place) in two bytes, offset to be positive; then the digits. A negative number inverts the
// exponent and the digits and ends with 0xFF, so that of two negatives with the same leading
// digits the longer (the smaller number) sorts first.
std::string numberKey(const Number &value)
{
    const Decimal decimal = Decimal::fromNumber(value);
    if (decimal.isZero())
        return std::string(1, '\x02');
    // The 0x8000 offset maps signed point positions onto 0..65535 in the same order. For a
    // negative number, 0xFFFF - place reverses that order, so a larger magnitude (a smaller value)
    // sorts first.
    const auto place = static_cast<uint16_t>(decimal.pointPosition + 0x8000);
    const uint16_t exponent = decimal.negative ? static_cast<uint16_t>(0xFFFF - place) : place;
    std::string key;
    key.reserve(decimal.digits.size() + 4);
    key += decimal.negative ? '\x01' : '\x03';
    key += static_cast<char>(exponent >> 8);
    key += static_cast<char>(exponent & 0xFF);
    for (char digit : decimal.digits)
        key += decimal.negative ? static_cast<char>('9' - digit + '0') : digit;
    if (decimal.negative)
        key += '\xFF';
    return key;
}

Number numberFromKey(const char *key, size_t size)
{
    // Zero is the single byte 0x02, matching numberKey.
    if (size == 1 && key[0] == '\x02')
        return Number::fromInteger(0);
    const auto *bytes = reinterpret_cast<const unsigned char *>(key);
    const bool negative = size > 0 && bytes[0] == 0x01;
    // A valid key needs a sign byte, two exponent bytes and at least one digit, and a negative one
    // also needs its 0xFF terminator; anything else raises ORA-01722.
    if (size < 4 || (bytes[0] != 0x01 && bytes[0] != 0x03) || (negative && bytes[size - 1] != 0xFF))
        raise(1722);
    const auto exponent = static_cast<uint16_t>((bytes[1] << 8) | bytes[2]);
    Decimal decimal;
    decimal.negative = negative;
    // Undoes numberKey's exponent transform, including the inversion for negatives.
    decimal.pointPosition = static_cast<int>(negative ? 0xFFFF - exponent : exponent) - 0x8000;
    // Stops before the terminator of a negative key.
    for (size_t i = 3; i < size - (negative ? 1 : 0); ++i) {
        const char digit = negative ? static_cast<char>('9' - bytes[i] + '0') : static_cast<char>(bytes[i]);
        if (digit < '0' || digit > '9')
            raise(1722);
        decimal.digits += digit;
    }
    decimal.normalize();
    return decimal.toNumber();
}

std::string timestampKey(int64_t microseconds, int nanosecondsBelow)
{
    // Flipping the sign bit maps int64 order onto unsigned order (INT64_MIN to 0, -1 just below
    // 0x8000...), and the big-endian bytes then make memcmp follow the values.
    const uint64_t ordered = static_cast<uint64_t>(microseconds) ^ (uint64_t{1} << 63);
    std::string key(kTimestampKeySize, '\0');
    for (size_t i = 0; i < 8; ++i)
        key[i] = static_cast<char>(ordered >> (56 - 8 * i));
    // The nanoseconds below the microsecond (0..999) fit in two big-endian bytes.
    key[8] = static_cast<char>(nanosecondsBelow >> 8);
    key[9] = static_cast<char>(nanosecondsBelow & 0xFF);
    return key;
}

std::string intervalKey(int64_t nanoseconds)
{
    const uint64_t ordered = static_cast<uint64_t>(nanoseconds) ^ (uint64_t{1} << 63);
    std::string key(kIntervalKeySize, '\0');
    for (size_t i = 0; i < 8; ++i)
        key[i] = static_cast<char>(ordered >> (56 - 8 * i));
    return key;
}

void storedTime(const StoredValue &stored, int64_t &microseconds, int &nanosecondsBelow)
{
    // An eight-byte BLOB is an interval key and is tested first; it stores whole nanoseconds.
    // Floor division keeps the remainder 0..999: -1 ns gives -1 microsecond and 999 below.
    if (stored.kind == StoredValue::Kind::Blob && stored.bytes.size() == kIntervalKeySize) {
        uint64_t ordered = 0;
        for (const char byte : stored.bytes)
            ordered = (ordered << 8) | static_cast<unsigned char>(byte);
        const auto nanoseconds = static_cast<int64_t>(ordered ^ (uint64_t{1} << 63));
        microseconds = floorDiv(nanoseconds, 1000);
        nanosecondsBelow = static_cast<int>(nanoseconds - microseconds * 1000);
        return;
    }
    nanosecondsBelow = 0;
    switch (stored.kind) {
    case StoredValue::Kind::Integer: microseconds = stored.integer; return;
    // A REAL left by SQLite arithmetic rounds to the nearest microsecond.
    case StoredValue::Kind::Real: microseconds = std::llround(stored.real); return;
    case StoredValue::Kind::Blob:
        if (stored.bytes.size() == kTimestampKeySize) {
            const auto *bytes = reinterpret_cast<const unsigned char *>(stored.bytes.data());
            uint64_t ordered = 0;
            for (size_t i = 0; i < 8; ++i)
                ordered = (ordered << 8) | bytes[i];
            microseconds = static_cast<int64_t>(ordered ^ (uint64_t{1} << 63));
            nanosecondsBelow = (bytes[8] << 8) | bytes[9];
            // A value of 1000 or more below the microsecond means the ten bytes are not a key, so
            // control falls through to the error.
            if (nanosecondsBelow < 1000)
                return;
        }
        break;
    default: break;
    }
    // Every other form raises ORA-00932, naming TEXT as VARCHAR2 and anything else as RAW.
    inconsistent(OraType::Timestamp, stored.kind == StoredValue::Kind::Text ? OraType::Varchar2 : OraType::Raw);
}

int compareStoredTimes(const StoredValue &left, const StoredValue &right)
{
    int64_t leftMicros = 0, rightMicros = 0;
    int leftNanos = 0, rightNanos = 0;
    storedTime(left, leftMicros, leftNanos);
    storedTime(right, rightMicros, rightNanos);
    // Microseconds decide first; a plain INTEGER has 0 below, so INTEGER and key forms compare
    // correctly against each other.
    if (leftMicros != rightMicros)
        return leftMicros < rightMicros ? -1 : 1;
    return leftNanos < rightNanos ? -1 : leftNanos > rightNanos ? 1 : 0;
}

StoredValue toStored(const Value &value) { return toStored(value, value.type()); }

StoredValue toStored(const Value &value, OraType declared)
{
    if (value.isNull())
        return StoredValue::null();
    TypeFamily want = familyOf(declared);
    // The value's family must match the declared one; the Other family is never stored.
    if (familyOf(value.type()) != want || want == TypeFamily::Other)
        inconsistent(declared, value.type());
    switch (want) {
    case TypeFamily::Character:
    case TypeFamily::Binary: {
        const std::string &text = value.asText();
        // An empty text stores as NULL, and so does an empty RAW; only a declared BLOB keeps an
        // empty blob.
        if (text.empty() && declared != OraType::Blob)
            return StoredValue::null();
        return want == TypeFamily::Binary ? StoredValue::fromBlob(text) : StoredValue::fromText(text);
    }
    case TypeFamily::Number: {
        const Number &n = value.asNumber();
        // A wide number takes the key form; any other number keeps the integer or real form it
        // already holds, so each value has one stored form.
        if (n.isWide)
            return StoredValue::fromBlob(numberKey(n));
        return n.isInteger ? StoredValue::fromInteger(n.integer) : StoredValue::fromReal(n.real);
    }
    case TypeFamily::DateLike: {
        DateTime dt = value.asDateTime();
        // A DATE drops its fraction, so it always stores as an INTEGER.
        if (declared == OraType::Date)
            dt.nanosecond = 0;
        const int below = dt.nanosecond % 1000;
        // Only a remainder below the microsecond needs the key; every other time stays an INTEGER,
        // keeping one form per value.
        if (below != 0)
            return StoredValue::fromBlob(timestampKey(toMicroseconds(dt), below));
        return StoredValue::fromInteger(toMicroseconds(dt));
    }
    case TypeFamily::Interval: {
        const int64_t nanoseconds = value.asInterval().nanoseconds;
        if (nanoseconds % 1000 != 0)
            return StoredValue::fromBlob(intervalKey(nanoseconds));
        return StoredValue::fromInteger(nanoseconds / 1000);
    }
    case TypeFamily::Boolean:
        return StoredValue::fromInteger(value.asBool() ? 1 : 0);
    case TypeFamily::Other:
        break;
    }
    // Reached only for the Other family, which the family check above has already rejected.
    inconsistent(declared, value.type());
}

namespace {

// Reads INTEGER as is and REAL rounded to the nearest integer; TEXT or BLOB raises ORA-00932,
// naming VARCHAR2.
int64_t storedAsInteger(const StoredValue &stored, OraType declared)
{
    switch (stored.kind) {
    case StoredValue::Kind::Integer: return stored.integer;
    case StoredValue::Kind::Real: return std::llround(stored.real);
    default: inconsistent(declared, OraType::Varchar2);
    }
}

// A number found in a character column is rendered by numberToText; TEXT and BLOB bytes come back
// as they are.
std::string storedAsText(const StoredValue &stored)
{
    switch (stored.kind) {
    case StoredValue::Kind::Integer: return numberToText(Number::fromInteger(stored.integer));
    case StoredValue::Kind::Real: return numberToText(Number::fromDouble(stored.real));
    default: return stored.bytes;
    }
}

}  // namespace

Value fromStored(const StoredValue &stored, OraType declared)
{
    if (stored.isNull())
        return Value::null(declared);
    switch (familyOf(declared)) {
    case TypeFamily::Character:
        return Value::text(storedAsText(stored), declared);
    case TypeFamily::Binary:
        return Value::bytes(stored.bytes, declared);
    case TypeFamily::Number:
        if (stored.kind == StoredValue::Kind::Integer)
            return Value::integer(stored.integer);
        if (stored.kind == StoredValue::Kind::Real)
            return Value::real(stored.real);
        if (stored.kind == StoredValue::Kind::Blob)
            return Value::number(numberFromKey(stored.bytes.data(), stored.bytes.size()));
        // Reached for TEXT, which textToNumber parses or rejects with ORA-01722.
        return Value::number(textToNumber(stored.bytes));
    case TypeFamily::DateLike: {
        // A key BLOB goes through storedTime, which raises ORA-00932 for a BLOB of any other size.
        if (stored.kind == StoredValue::Kind::Blob) {
            int64_t micros = 0;
            int below = 0;
            storedTime(stored, micros, below);
            DateTime dt = fromMicroseconds(micros);
            dt.nanosecond += below;
            return declared == OraType::Date ? Value::date(dt) : Value::timestamp(dt);
        }
        // An INTEGER or a REAL left by SQLite arithmetic, read as microseconds.
        DateTime dt = fromMicroseconds(storedAsInteger(stored, declared));
        return declared == OraType::Date ? Value::date(dt) : Value::timestamp(dt);
    }
    case TypeFamily::Interval: {
        if (stored.kind == StoredValue::Kind::Blob) {
            int64_t micros = 0;
            int below = 0;
            storedTime(stored, micros, below);
            // Rebuilds the whole nanoseconds from the microseconds and the part below them.
            return Value::interval({micros * 1000 + below});
        }
        return Value::interval({storedAsInteger(stored, declared) * 1000});
    }
    case TypeFamily::Boolean:
        // Any nonzero integer reads as TRUE.
        return Value::boolean(storedAsInteger(stored, declared) != 0);
    case TypeFamily::Other:
        break;
    }
    inconsistent(declared, OraType::Varchar2);
}

int bindStored(sqlite3_stmt *statement, int index, const StoredValue &stored)
{
    switch (stored.kind) {
    case StoredValue::Kind::Null: return sqlite3_bind_null(statement, index);
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the StoredValue may go away once the call
    // returns.
    case StoredValue::Kind::Integer: return sqlite3_bind_int64(statement, index, stored.integer);
    case StoredValue::Kind::Real: return sqlite3_bind_double(statement, index, stored.real);
    case StoredValue::Kind::Text:
        return sqlite3_bind_text64(statement, index, stored.bytes.data(), stored.bytes.size(), SQLITE_TRANSIENT,
                                   SQLITE_UTF8);
    case StoredValue::Kind::Blob:
        return sqlite3_bind_blob64(statement, index, stored.bytes.data(), stored.bytes.size(), SQLITE_TRANSIENT);
    }
    // Reached only if kind holds a value outside the enum.
    return SQLITE_MISUSE;
}

int bindValue(sqlite3_stmt *statement, int index, const Value &value)
{
    return bindStored(statement, index, toStored(value));
}

StoredValue columnStored(sqlite3_stmt *statement, int column)
{
    switch (sqlite3_column_type(statement, column)) {
    // The column's own storage class decides the kind; SQLITE_NULL and any other class give null.
    case SQLITE_INTEGER: return StoredValue::fromInteger(sqlite3_column_int64(statement, column));
    case SQLITE_FLOAT: return StoredValue::fromReal(sqlite3_column_double(statement, column));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, column));
        // The length is taken after sqlite3_column_text, so it counts the bytes of that text,
        // embedded NULs included.
        return StoredValue::fromText(std::string(text, sqlite3_column_bytes(statement, column)));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_column_blob(statement, column));
        int size = sqlite3_column_bytes(statement, column);
        // SQLite answers a null pointer for a zero-length blob, which becomes an empty string.
        return StoredValue::fromBlob(blob ? std::string(blob, size) : std::string());
    }
    default: return StoredValue::null();
    }
}

Value columnValue(sqlite3_stmt *statement, int column, OraType declared)
{
    return fromStored(columnStored(statement, column), declared);
}

// The same reading as columnStored, for a function's argument.
StoredValue argumentStored(sqlite3_value *argument)
{
    switch (sqlite3_value_type(argument)) {
    case SQLITE_INTEGER: return StoredValue::fromInteger(sqlite3_value_int64(argument));
    case SQLITE_FLOAT: return StoredValue::fromReal(sqlite3_value_double(argument));
    case SQLITE_TEXT: {
        const auto *text = reinterpret_cast<const char *>(sqlite3_value_text(argument));
        return StoredValue::fromText(std::string(text, sqlite3_value_bytes(argument)));
    }
    case SQLITE_BLOB: {
        const auto *blob = static_cast<const char *>(sqlite3_value_blob(argument));
        int size = sqlite3_value_bytes(argument);
        return StoredValue::fromBlob(blob ? std::string(blob, size) : std::string());
    }
    default: return StoredValue::null();
    }
}

Value argumentValue(sqlite3_value *argument, OraType declared)
{
    Value value;
    assignValue(value, argument, declared);
    return value;
}

void assignValue(Value &into, sqlite3_value *stored, OraType declared)
{
    // The common cases go straight into the value, without a Value or a copy of the text in
    // between: every column of every row read and every argument of a function called per row
    // comes this way.
    switch (sqlite3_value_type(stored)) {
    case SQLITE_NULL:
        into.setNull(declared);
        return;
    case SQLITE_TEXT:
        // The shortcut applies only to character types; text meant for another type goes through
        // fromStored.
        if (isCharacterType(declared)) {
            // Read as bytes (the database is UTF-8): as text SQLite would first copy the value
            // to end it with a NUL.
            const auto *text = static_cast<const char *>(sqlite3_value_blob(stored));
            // A null pointer means an empty text, read as length 0.
            into.setText(text, text ? static_cast<size_t>(sqlite3_value_bytes(stored)) : 0, declared);
            return;
        }
        break;
    case SQLITE_INTEGER:
        // Only NUMBER itself takes this path; other number-family types go the general way.
        if (declared == OraType::Number) {
            into.setNumber(Number::fromInteger(sqlite3_value_int64(stored)));
            return;
        }
        if (declared == OraType::Date) {
            into.setDate(fromMicroseconds(sqlite3_value_int64(stored)));
            return;
        }
        break;
    case SQLITE_FLOAT:
        if (declared == OraType::Number) {
            into.setNumber(Number::fromDouble(sqlite3_value_double(stored)));
            return;
        }
        break;
    default:
        break;
    }
    // Every other combination, including key BLOBs and text meant for numbers or dates, takes the
    // general path with its copy.
    into = fromStored(argumentStored(stored), declared);
}

void resultStored(sqlite3_context *context, const StoredValue &stored)
{
    switch (stored.kind) {
    case StoredValue::Kind::Null: sqlite3_result_null(context); break;
    case StoredValue::Kind::Integer: sqlite3_result_int64(context, stored.integer); break;
    case StoredValue::Kind::Real: sqlite3_result_double(context, stored.real); break;
    case StoredValue::Kind::Text:
        sqlite3_result_text(context, stored.bytes.data(), static_cast<int>(stored.bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    case StoredValue::Kind::Blob:
        sqlite3_result_blob(context, stored.bytes.data(), static_cast<int>(stored.bytes.size()),
                            SQLITE_TRANSIENT);
        break;
    }
}

void resultValue(sqlite3_context *context, const Value &value)
{
    // As toStored would store them, without the copy in between.
    if (!value.isNull() && familyOf(value.type()) == TypeFamily::Character) {
        const std::string &text = value.asText();
        if (text.empty())
            sqlite3_result_null(context);
        else
            sqlite3_result_text(context, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
        return;
    }
    // A whole NUMBER goes out as an int64; the rest goes through toStored.
    if (!value.isNull() && value.type() == OraType::Number && value.asNumber().isInteger) {
        sqlite3_result_int64(context, value.asNumber().integer);
        return;
    }
    resultStored(context, toStored(value));
}

}  // namespace localdb
