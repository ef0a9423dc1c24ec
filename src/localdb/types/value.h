#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace localdb {

// Oracle's data types as the client sees them.
enum class OraType {
    Varchar2,
    Char,
    NVarchar2,
    Number,
    Date,
    Timestamp,
    IntervalDS,
    Long,
    Clob,
    Blob,
    Raw,
    LongRaw,
    RowId,
    Boolean,    // PL/SQL only
    RefCursor,  // PL/SQL and OUT binds
};

const char *typeName(OraType type);  // "VARCHAR2", "NUMBER", "DATE", ...

// Types of one family hold their values in the same form and convert without a format.
enum class TypeFamily { Character, Number, DateLike, Interval, Binary, Boolean, Other };
constexpr TypeFamily familyOf(OraType type)
{
    switch (type) {
    case OraType::Varchar2:
    case OraType::Char:
    case OraType::NVarchar2:
    case OraType::Long:
    case OraType::Clob:
    case OraType::RowId:
        return TypeFamily::Character;
    case OraType::Number: return TypeFamily::Number;
    case OraType::Date:
    case OraType::Timestamp:
        return TypeFamily::DateLike;
    case OraType::IntervalDS: return TypeFamily::Interval;
    case OraType::Blob:
    case OraType::Raw:
    case OraType::LongRaw:
        return TypeFamily::Binary;
    case OraType::Boolean: return TypeFamily::Boolean;
    case OraType::RefCursor: return TypeFamily::Other;
    }
    return TypeFamily::Other;
}

constexpr bool isCharacterType(OraType type) { return familyOf(type) == TypeFamily::Character; }  // ROWID too
constexpr bool isBinaryType(OraType type) { return familyOf(type) == TypeFamily::Binary; }

// A date and time of day without a zone, as Oracle's DATE and TIMESTAMP hold it.
struct DateTime {
    int year = 1;
    int month = 1;
    int day = 1;
    int hour = 0;
    int minute = 0;
    int second = 0;
    int nanosecond = 0;

    friend bool operator==(const DateTime &, const DateTime &) = default;
    friend auto operator<=>(const DateTime &, const DateTime &) = default;
};

// INTERVAL DAY TO SECOND as a signed count of nanoseconds.
struct IntervalDS {
    int64_t nanoseconds = 0;
    friend bool operator==(const IntervalDS &, const IntervalDS &) = default;
};

// An Oracle NUMBER: up to 38 significant digits, exactly, from 1E-130 to below 1E126. Each value
// has one form, the first that holds it exactly:
//   integer  a whole number within int64;
//   real     a decimal of at most 15 significant digits, as its nearest double (a double tells
//            such decimals apart, and its 15-digit rounding gives the decimal back);
//   wide     anything else: coefficient x 10^exponent with 16 to 38 digits, the coefficient's
//            low 64 bits in `integer` and high bits in `wideHigh`; `real` holds its nearest
//            double for those who want only an estimate (a date's days, a loop's bounds).
struct Number {
    bool isInteger = true;
    bool isWide = false;
    bool wideNegative = false;
    int16_t exponent = 0;
    int64_t integer = 0;
    double real = 0.0;
    uint64_t wideHigh = 0;

    static Number fromInteger(int64_t value) { return {true, false, false, 0, value, 0.0, 0}; }
    static Number fromDouble(double value);  // becomes an integer when whole and in range
    double toDouble() const { return isInteger ? static_cast<double>(integer) : real; }
    unsigned __int128 wideCoefficient() const
    {
        return (static_cast<unsigned __int128>(wideHigh) << 64) | static_cast<uint64_t>(integer);
    }
};

class Cursor;  // an open result set handed out through a REF CURSOR

// A typed value or NULL. Text is UTF-8; RAW, BLOB and LONG RAW hold raw bytes.
class Value {
public:
    Value() = default;  // NULL of type VARCHAR2
    static Value null(OraType type = OraType::Varchar2);
    static Value number(Number value);
    static Value integer(int64_t value);
    static Value real(double value);
    // '' is NULL in Oracle: an empty text of a character type gives NULL.
    static Value text(std::string value, OraType type = OraType::Varchar2);
    static Value date(const DateTime &value);
    static Value timestamp(const DateTime &value);
    static Value interval(IntervalDS value);
    static Value bytes(std::string value, OraType type = OraType::Raw);
    static Value boolean(bool value);
    static Value cursor(std::shared_ptr<Cursor> value);

    // The same values made where they lie, for a row read column by column: no Value in
    // between to move. Each keeps the rules of its factory above ('' is NULL, DATE keeps
    // whole seconds).
    void setNull(OraType type)
    {
        m_type = type;
        m_data.emplace<std::monostate>();
    }
    void setNumber(Number value)
    {
        m_type = OraType::Number;
        m_data.emplace<Number>(value);
    }
    void setText(const char *text, size_t size, OraType type);
    void setDate(const DateTime &value);
    // `||` where the value lies: appends `text` (NULL counts as empty) and takes `type`.
    // The text's capacity grows geometrically, so a value built by appends costs time
    // proportional to its final length.
    void appendText(std::string_view text, OraType type);

    OraType type() const { return m_type; }
    bool isNull() const { return std::holds_alternative<std::monostate>(m_data); }

    // Accessors for the stored alternative; they assert the type, no conversion.
    const Number &asNumber() const { return std::get<Number>(m_data); }
    const std::string &asText() const { return std::get<std::string>(m_data); }  // text & bytes
    const DateTime &asDateTime() const { return std::get<DateTime>(m_data); }
    IntervalDS asInterval() const { return std::get<IntervalDS>(m_data); }
    bool asBool() const { return std::get<bool>(m_data); }
    const std::shared_ptr<Cursor> &asCursor() const { return std::get<std::shared_ptr<Cursor>>(m_data); }

    bool isCharacter() const;  // VARCHAR2, CHAR, NVARCHAR2, LONG, CLOB
    bool isDateLike() const;   // DATE, TIMESTAMP

private:
    OraType m_type = OraType::Varchar2;
    std::variant<std::monostate, Number, std::string, DateTime, IntervalDS, bool,
                 std::shared_ptr<Cursor>>
        m_data;
};

// The factories every row and expression uses, inline.
inline Value Value::null(OraType type)
{
    Value v;
    v.m_type = type;
    return v;
}

inline Value Value::number(Number value)
{
    Value v;
    v.setNumber(value);
    return v;
}

inline Value Value::integer(int64_t value) { return number(Number::fromInteger(value)); }

inline Value Value::boolean(bool value)
{
    Value v;
    v.m_type = OraType::Boolean;
    v.m_data.emplace<bool>(value);
    return v;
}

}  // namespace localdb
