#pragma once
#include <cstdint>
#include <string>

#include "localdb/types/value.h"

struct sqlite3_stmt;
struct sqlite3_value;
struct sqlite3_context;

namespace localdb {

// How a value sits in a SQLite column:
//   DATE, TIMESTAMP           INTEGER microseconds since 1970-01-01 00:00:00 (proleptic
//                             Gregorian, negative before 1970), so ORDER BY and date + n are
//                             plain integer work; a TIMESTAMP with nanoseconds below its
//                             microseconds is a BLOB timestampKey (see below);
//   INTERVAL DAY TO SECOND    INTEGER microseconds; with nanoseconds below them a BLOB
//                             intervalKey (see below);
//   NUMBER                    INTEGER when whole and within int64, REAL when a decimal of at
//                             most 15 significant digits (the double nearest to it), else a
//                             BLOB numberKey (see below): each value has exactly one form, so
//                             = and unique indexes need nothing more;
//   character types, LONG,    TEXT, never '' (an empty text is NULL);
//   CLOB, ROWID
//   RAW, LONG RAW, BLOB       BLOB;
//   BOOLEAN (PL/SQL)          INTEGER 0/1.
struct StoredValue {
    enum class Kind { Null, Integer, Real, Text, Blob };
    Kind kind = Kind::Null;
    int64_t integer = 0;
    double real = 0.0;
    std::string bytes;  // TEXT (UTF-8) or BLOB content

    static StoredValue null() { return {}; }
    static StoredValue fromInteger(int64_t v) { return {Kind::Integer, v, 0.0, {}}; }
    static StoredValue fromReal(double v) { return {Kind::Real, 0, v, {}}; }
    static StoredValue fromText(std::string v) { return {Kind::Text, 0, 0.0, std::move(v)}; }
    static StoredValue fromBlob(std::string v) { return {Kind::Blob, 0, 0.0, std::move(v)}; }
    bool isNull() const { return kind == Kind::Null; }
    friend bool operator==(const StoredValue &, const StoredValue &) = default;
};

// Value -> stored form. The value must already belong to the family of `declared`
// (convert it first with localdb::convert from functions.h); a value of another family
// raises ORA-00932. A NULL, or '' for a character type, gives Kind::Null.
StoredValue toStored(const Value &value, OraType declared);
StoredValue toStored(const Value &value);  // by the value's own type

// Stored form -> Value of the declared type. Tolerates what SQLite's own arithmetic
// may leave behind (a REAL for a DATE column, an INTEGER for a REAL), so a column read back
// after `date_col + 1` still comes out as a DATE.
Value fromStored(const StoredValue &stored, OraType declared);

// A NUMBER as bytes whose memcmp order is the numbers' order (NULL: no key). Wide values are
// stored so; ORDER BY and comparisons of values that may be wide use it for every value,
// since SQLite sorts every BLOB after every INTEGER and REAL.
std::string numberKey(const Number &value);
Number numberFromKey(const char *key, size_t size);  // ORA-01722 for bytes that are no key

// A TIMESTAMP whose fraction goes below a microsecond as ten bytes: its microseconds with the
// sign bit turned round, then the nanoseconds below them, both big-endian, so that such keys sort
// as their values do. Only those values are stored so: every other DATE and TIMESTAMP keeps the
// INTEGER form older instances hold, and each value still has one stored form (= and unique
// indexes need nothing more). SQLite puts every BLOB after every INTEGER, so comparing and
// ordering values that may carry nanoseconds goes through compareStoredTimes / the key of both.
// An INTERVAL DAY TO SECOND below the microsecond is kept the same way, as the eight bytes of
// its nanoseconds with the sign bit turned round.
constexpr size_t kTimestampKeySize = 10;
constexpr size_t kIntervalKeySize = 8;
std::string timestampKey(int64_t microseconds, int nanosecondsBelow);
std::string intervalKey(int64_t nanoseconds);
// A stored DATE, TIMESTAMP or INTERVAL DAY TO SECOND (INTEGER, REAL left by SQLite's
// arithmetic, or a key) as microseconds and the nanoseconds above them (0..999); ORA-00932 for
// anything else.
void storedTime(const StoredValue &stored, int64_t &microseconds, int &nanosecondsBelow);
// -1, 0 or 1 as two stored values of one of those types compare.
int compareStoredTimes(const StoredValue &left, const StoredValue &right);

// DateTime <-> microseconds since 1970-01-01 00:00:00 (nanoseconds below a microsecond are
// truncated on the way in). Years count as Oracle counts them: -1 is 1 BC, there is no 0.
int64_t toMicroseconds(const DateTime &value);
DateTime fromMicroseconds(int64_t microseconds);

constexpr int64_t kMicrosPerSecond = 1000000;
constexpr int64_t kMicrosPerDay = 86400 * kMicrosPerSecond;

// Day numbers: days since 1970-01-01 (negative before), proleptic Gregorian.
int64_t daysFromCivil(int year, int month, int day);
void civilFromDays(int64_t days, int &year, int &month, int &day);
int daysInMonth(int year, int month);
bool isLeapYear(int year);
// 0 = Sunday .. 6 = Saturday.
int dayOfWeek(int year, int month, int day);

// Adds whole or fractional days. A DATE keeps whole seconds (fractions round to the
// nearest second, as Oracle's DATE arithmetic does); ORA-01841 when the result leaves
// years -4712..9999.
DateTime addDays(const DateTime &value, double days, bool keepFraction = false);

// SQLite glue for the engine: bind a value in its stored form, read a column or a
// function argument as a typed Value, and return a Value from a registered function.
// The binds answer SQLite's result code (SQLITE_TOOBIG, SQLITE_NOMEM, ...), for the caller to check.
[[nodiscard]] int bindStored(sqlite3_stmt *statement, int index, const StoredValue &stored);
[[nodiscard]] int bindValue(sqlite3_stmt *statement, int index, const Value &value);
StoredValue columnStored(sqlite3_stmt *statement, int column);
Value columnValue(sqlite3_stmt *statement, int column, OraType declared);
StoredValue argumentStored(sqlite3_value *argument);
Value argumentValue(sqlite3_value *argument, OraType declared);
// The same into a value that is there already (a row's column, a function's argument slot).
void assignValue(Value &into, sqlite3_value *stored, OraType declared);
void resultStored(sqlite3_context *context, const StoredValue &stored);
void resultValue(sqlite3_context *context, const Value &value);

}  // namespace localdb
