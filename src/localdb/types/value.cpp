#include "localdb/types/value.h"

#include <cmath>

namespace localdb {

const char *typeName(OraType type)
{
    switch (type) {
    case OraType::Varchar2: return "VARCHAR2";
    case OraType::Char: return "CHAR";
    case OraType::NVarchar2: return "NVARCHAR2";
    case OraType::Number: return "NUMBER";
    case OraType::Date: return "DATE";
    case OraType::Timestamp: return "TIMESTAMP";
    case OraType::IntervalDS: return "INTERVAL DAY TO SECOND";
    case OraType::Long: return "LONG";
    case OraType::Clob: return "CLOB";
    case OraType::Blob: return "BLOB";
    case OraType::Raw: return "RAW";
    case OraType::LongRaw: return "LONG RAW";
    case OraType::RowId: return "ROWID";
    case OraType::Boolean: return "BOOLEAN";
    case OraType::RefCursor: return "REF CURSOR";
    }
    return "UNKNOWN";
}

Number Number::fromDouble(double value)
{
    // 2^63 is exactly representable; anything at or beyond it does not fit int64.
    constexpr double limit = 9223372036854775808.0;
    if (std::isfinite(value) && value == std::trunc(value) && value >= -limit && value < limit)
        return fromInteger(static_cast<int64_t>(value));
    return {false, false, false, 0, 0, value, 0};
}

Value Value::real(double value) { return number(Number::fromDouble(value)); }

Value Value::text(std::string value, OraType type)
{
    Value v;
    v.m_type = type;
    if (!value.empty())
        v.m_data = std::move(value);
    return v;
}

void Value::setText(const char *text, size_t size, OraType type)
{
    m_type = type;
    if (size == 0)
        m_data.emplace<std::monostate>();
    else
        m_data.emplace<std::string>(text, size);
}

void Value::appendText(std::string_view text, OraType type)
{
    m_type = type;
    if (text.empty())
        return;
    if (auto *held = std::get_if<std::string>(&m_data))
        held->append(text);
    else
        m_data.emplace<std::string>(text);
}

Value Value::date(const DateTime &value)
{
    Value v;
    v.setDate(value);
    return v;
}

void Value::setDate(const DateTime &value)
{
    m_type = OraType::Date;
    DateTime &whole = m_data.emplace<DateTime>(value);
    whole.nanosecond = 0;  // DATE keeps whole seconds
}

Value Value::timestamp(const DateTime &value)
{
    Value v;
    v.m_type = OraType::Timestamp;
    v.m_data = value;
    return v;
}

Value Value::interval(IntervalDS value)
{
    Value v;
    v.m_type = OraType::IntervalDS;
    v.m_data = value;
    return v;
}

Value Value::bytes(std::string value, OraType type)
{
    Value v;
    v.m_type = type;
    // A zero-length RAW is NULL too; an empty BLOB is a value (EMPTY_BLOB()).
    if (!value.empty() || type == OraType::Blob)
        v.m_data = std::move(value);
    return v;
}

Value Value::cursor(std::shared_ptr<Cursor> value)
{
    Value v;
    v.m_type = OraType::RefCursor;
    if (value)
        v.m_data = std::move(value);
    return v;
}

bool Value::isCharacter() const
{
    switch (m_type) {
    case OraType::Varchar2:
    case OraType::Char:
    case OraType::NVarchar2:
    case OraType::Long:
    case OraType::Clob:
        return true;
    default:
        return false;
    }
}

bool Value::isDateLike() const { return m_type == OraType::Date || m_type == OraType::Timestamp; }

}  // namespace localdb
