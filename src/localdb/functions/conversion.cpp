// Implicit conversion, comparison, arithmetic and the client's text form of values.
#include <cmath>
#include <cstring>
#include <ctime>
#include <sys/time.h>
#include <utility>

#include "localdb/error.h"
#include "localdb/functions/functions.h"
#include "localdb/functions/helpers.h"
#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "localdb/types/storage.h"

namespace localdb {

DateTime FunctionContext::now() const
{
    if (clock)
        return clock();
    timeval tv{};
    gettimeofday(&tv, nullptr);
    std::tm local{};
    time_t seconds = tv.tv_sec;
    localtime_r(&seconds, &local);
    return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
            local.tm_min,         local.tm_sec,     static_cast<int>(tv.tv_usec) * 1000};
}

[[noreturn]] void inconsistentTypes(OraType expected, OraType got)
{
    raise(932, {typeName(expected), typeName(got)});
}

bool isDateType(OraType type) { return type == OraType::Date || type == OraType::Timestamp; }

std::string hexText(const std::string &bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result;
    result.reserve(bytes.size() * 2);
    for (unsigned char c : bytes) {
        result += digits[c >> 4];
        result += digits[c & 15];
    }
    return result;
}

std::string hexBytes(const std::string &text)
{
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        raise(1465);
    };
    std::string result;
    size_t i = 0;
    if (text.size() % 2 == 1)
        result += static_cast<char>(nibble(text[i++]));  // an odd digit count pads on the left
    for (; i < text.size(); i += 2)
        result += static_cast<char>(nibble(text[i]) * 16 + nibble(text[i + 1]));
    return result;
}

std::string displayText(const Value &value, const FunctionContext &context)
{
    if (value.isNull())
        return {};
    switch (value.type()) {
    case OraType::Number: return numberToText(value.asNumber());
    case OraType::Date: return formatDateTime(value.asDateTime(), context.nlsDateFormat);
    case OraType::Timestamp:
        return formatDateTime(value.asDateTime(), context.nlsTimestampFormat, true);
    case OraType::IntervalDS: return intervalText(value.asInterval());
    case OraType::Raw:
    case OraType::LongRaw:
    case OraType::Blob: return hexText(value.asText());
    case OraType::Boolean: return value.asBool() ? "TRUE" : "FALSE";
    case OraType::RefCursor: return {};
    default: return value.asText();
    }
}

Number numberArgument(const Value &value, const FunctionContext &)
{
    if (value.type() == OraType::Number)
        return value.asNumber();
    if (isCharacterType(value.type()))
        return textToNumber(value.asText());
    inconsistentTypes(OraType::Number, value.type());
}

DateTime dateArgument(const Value &value, const FunctionContext &context)
{
    if (isDateType(value.type()))
        return value.asDateTime();
    if (isCharacterType(value.type()))
        return parseDateTime(value.asText(), context.nlsDateFormat, context.now());
    inconsistentTypes(OraType::Date, value.type());
}

std::string textArgument(const Value &value, const FunctionContext &context)
{
    if (value.isNull())
        return {};
    if (isCharacterType(value.type()))
        return value.asText();
    return displayText(value, context);
}

const std::string &textArgument(const Value &value, const FunctionContext &context, std::string &scratch)
{
    if (!value.isNull() && isCharacterType(value.type()))
        return value.asText();
    scratch = textArgument(value, context);
    return scratch;
}

Value convert(const Value &value, OraType target, const FunctionContext &context)
{
    OraType source = value.type();
    if (value.isNull())
        return Value::null(target);
    if (source == target)
        return value;
    if (isCharacterType(target)) {
        if (source == OraType::RefCursor)
            inconsistentTypes(target, source);
        return Value::text(textArgument(value, context), target);
    }
    switch (target) {
    case OraType::Number: return Value::number(numberArgument(value, context));
    case OraType::Date:
        if (isDateType(source))
            return Value::date(value.asDateTime());
        if (isCharacterType(source))
            return Value::date(parseDateTime(value.asText(), context.nlsDateFormat, context.now()));
        break;
    case OraType::Timestamp:
        if (isDateType(source))
            return Value::timestamp(value.asDateTime());
        if (isCharacterType(source))
            return Value::timestamp(
                parseDateTime(value.asText(), context.nlsTimestampFormat, context.now(), true));
        break;
    case OraType::IntervalDS:
        if (isCharacterType(source))
            return Value::interval(parseInterval(value.asText()));
        break;
    case OraType::Raw:
    case OraType::Blob:
    case OraType::LongRaw:
        if (isBinaryType(source))
            return Value::bytes(value.asText(), target);
        if (isCharacterType(source))
            return Value::bytes(hexBytes(value.asText()), target);
        break;
    default: break;
    }
    inconsistentTypes(target, source);
}

namespace {

int compareText(const std::string &left, const std::string &right, bool blankPadded)
{
    if (blankPadded) {
        size_t length = std::max(left.size(), right.size());
        for (size_t i = 0; i < length; ++i) {
            unsigned char a = i < left.size() ? left[i] : ' ';
            unsigned char b = i < right.size() ? right[i] : ' ';
            if (a != b)
                return a < b ? -1 : 1;
        }
        return 0;
    }
    int result = left.compare(right);
    return (result > 0) - (result < 0);
}

template <typename T>
int threeWay(const T &a, const T &b)
{
    return (a > b) - (a < b);
}

}  // namespace

std::optional<int> compare(const Value &left, const Value &right, const FunctionContext &context)
{
    if (left.isNull() || right.isNull())
        return std::nullopt;
    OraType a = left.type(), b = right.type();
    if (a == OraType::Number || b == OraType::Number)
        return compareNumbers(numberArgument(left, context), numberArgument(right, context));
    if (isDateType(a) || isDateType(b)) {
        OraType target = isDateType(a) ? a : b;
        DateTime l = convert(left, isDateType(a) ? a : target, context).asDateTime();
        DateTime r = convert(right, isDateType(b) ? b : target, context).asDateTime();
        return threeWay(l, r);
    }
    if (a == OraType::IntervalDS || b == OraType::IntervalDS) {
        int64_t l = convert(left, OraType::IntervalDS, context).asInterval().nanoseconds;
        int64_t r = convert(right, OraType::IntervalDS, context).asInterval().nanoseconds;
        return threeWay(l, r);
    }
    if (isBinaryType(a) || isBinaryType(b)) {
        std::string l = convert(left, OraType::Raw, context).asText();
        std::string r = convert(right, OraType::Raw, context).asText();
        return compareText(l, r, false);
    }
    if (a == OraType::Boolean && b == OraType::Boolean)
        return threeWay(left.asBool(), right.asBool());
    if (isCharacterType(a) && isCharacterType(b))
        return compareText(left.asText(), right.asText(), a == OraType::Char && b == OraType::Char);
    inconsistentTypes(a, b);
}

// ---------------------------------------------------------------------------------------
// Arithmetic

namespace {

// Text takes part in arithmetic as a NUMBER.
OraType arithmeticOperandType(OraType type)
{
    return isCharacterType(type) ? OraType::Number : type;
}

}  // namespace

OraType arithmeticResultType(ArithmeticOperator op, OraType leftType, OraType rightType)
{
    OraType left = arithmeticOperandType(leftType);
    OraType right = arithmeticOperandType(rightType);
    bool leftDate = isDateType(left), rightDate = isDateType(right);
    auto fail = [&]() -> OraType {
        inconsistentTypes(OraType::Number, left == OraType::Number ? right : left);
    };
    switch (op) {
    case ArithmeticOperator::Add:
        if (leftDate && rightDate)
            raise(975);
        if (left == OraType::Number && right == OraType::Number)
            return OraType::Number;
        if ((leftDate && right == OraType::Number) || (rightDate && left == OraType::Number))
            return OraType::Date;
        if (leftDate && right == OraType::IntervalDS)
            return left;
        if (rightDate && left == OraType::IntervalDS)
            return right;
        if (left == OraType::IntervalDS && right == OraType::IntervalDS)
            return OraType::IntervalDS;
        return fail();
    case ArithmeticOperator::Subtract:
        if (left == OraType::Number && right == OraType::Number)
            return OraType::Number;
        if (leftDate && right == OraType::Number)
            return OraType::Date;
        if (left == OraType::Date && right == OraType::Date)
            return OraType::Number;
        if (leftDate && rightDate)
            return OraType::IntervalDS;
        if (leftDate && right == OraType::IntervalDS)
            return left;
        if (left == OraType::IntervalDS && right == OraType::IntervalDS)
            return OraType::IntervalDS;
        return fail();
    case ArithmeticOperator::Multiply:
    case ArithmeticOperator::Divide:
        if (left == OraType::Number && right == OraType::Number)
            return OraType::Number;
        if (left == OraType::IntervalDS && right == OraType::Number)
            return OraType::IntervalDS;
        if (op == ArithmeticOperator::Multiply && left == OraType::Number &&
            right == OraType::IntervalDS)
            return OraType::IntervalDS;
        return fail();
    }
    return fail();
}

namespace {

IntervalDS scaleInterval(IntervalDS interval, const Number &factor, bool divide)
{
    double f = factor.toDouble();
    if (divide && f == 0)
        raise(1476);
    const long double nanos = static_cast<long double>(interval.nanoseconds);
    return intervalOf(divide ? nanos / f : nanos * f);
}

Value operandAs(const Value &value, OraType type, const FunctionContext &context)
{
    return value.type() == type ? value : convert(value, type, context);
}

}  // namespace

Number numberArithmetic(ArithmeticOperator op, const Number &left, const Number &right)
{
    switch (op) {
    case ArithmeticOperator::Add: return addNumbers(left, right);
    case ArithmeticOperator::Subtract: return subtractNumbers(left, right);
    case ArithmeticOperator::Multiply: return multiplyNumbers(left, right);
    case ArithmeticOperator::Divide: return divideNumbers(left, right);
    }
    return divideNumbers(left, right);
}

Value arithmetic(ArithmeticOperator op, const Value &left, const Value &right,
                 const FunctionContext &context)
{
    OraType result = arithmeticResultType(op, left.type(), right.type());
    if (left.isNull() || right.isNull())
        return Value::null(result);
    OraType leftType = arithmeticOperandType(left.type());
    OraType rightType = arithmeticOperandType(right.type());
    Value l = operandAs(left, leftType, context);
    Value r = operandAs(right, rightType, context);

    if (leftType == OraType::Number && rightType == OraType::Number)
        return Value::number(numberArithmetic(op, l.asNumber(), r.asNumber()));
    if (result == OraType::Date && (leftType == OraType::Number || rightType == OraType::Number)) {
        const Value &date = isDateType(leftType) ? l : r;
        double days = (isDateType(leftType) ? r : l).asNumber().toDouble();
        if (op == ArithmeticOperator::Subtract)
            days = -days;
        return Value::date(addDays(date.asDateTime(), days));
    }
    if (isDateType(leftType) && isDateType(rightType)) {
        if (result == OraType::Number)
            // Days as an exact quotient: a second is 1/86400 as the user writes it.
            return Value::number(divideNumbers(
                Number::fromInteger(toMicroseconds(l.asDateTime()) - toMicroseconds(r.asDateTime())),
                Number::fromInteger(kMicrosPerDay)));
        return Value::interval(timestampDifference(l.asDateTime(), r.asDateTime()));
    }
    if (isDateType(result)) {
        const Value &date = isDateType(leftType) ? l : r;
        IntervalDS interval = (isDateType(leftType) ? r : l).asInterval();
        if (op == ArithmeticOperator::Subtract)
            interval = intervalNegated(interval);
        DateTime moved = addInterval(date.asDateTime(), interval);
        return result == OraType::Date ? Value::date(moved) : Value::timestamp(moved);
    }
    // INTERVAL results
    if (leftType == OraType::IntervalDS && rightType == OraType::IntervalDS) {
        const IntervalDS right = op == ArithmeticOperator::Add ? r.asInterval() : intervalNegated(r.asInterval());
        return Value::interval(intervalSum(l.asInterval(), right));
    }
    if (leftType == OraType::IntervalDS)
        return Value::interval(
            scaleInterval(l.asInterval(), r.asNumber(), op == ArithmeticOperator::Divide));
    return Value::interval(scaleInterval(r.asInterval(), l.asNumber(), false));
}

Value negate(const Value &value, const FunctionContext &context)
{
    if (value.type() == OraType::IntervalDS)
        return value.isNull() ? value : Value::interval(intervalNegated(value.asInterval()));
    if (value.type() != OraType::Number && !isCharacterType(value.type()))
        inconsistentTypes(OraType::Number, value.type());
    if (value.isNull())
        return Value::null(OraType::Number);
    return Value::number(subtractNumbers(Number::fromInteger(0), numberArgument(value, context)));
}

namespace {

OraType concatenationType(const Value &left, const Value &right)
{
    return left.type() == OraType::Clob || right.type() == OraType::Clob ? OraType::Clob : OraType::Varchar2;
}

// The text `||` joins for an operand: a character value's own, anything else as TO_CHAR shows it.
void appendOperand(std::string &to, const Value &operand, const FunctionContext &context)
{
    if (operand.isNull())
        return;
    if (isCharacterType(operand.type()))
        to += operand.asText();
    else
        to += displayText(operand, context);
}

}  // namespace

Value concatenate(const Value &left, const Value &right, const FunctionContext &context)
{
    const OraType type = concatenationType(left, right);
    if (left.isNull() && right.isNull())
        return Value::null(type);
    std::string text;
    const auto bytesOf = [](const Value &v) {
        return v.isNull() || !isCharacterType(v.type()) ? size_t(0) : v.asText().size();
    };
    text.reserve(bytesOf(left) + bytesOf(right));
    appendOperand(text, left, context);
    appendOperand(text, right, context);
    return Value::text(std::move(text), type);
}

Value concatenate(Value &&left, const Value &right, const FunctionContext &context)
{
    if (left.isNull() || !isCharacterType(left.type()))
        return concatenate(std::as_const(left), right, context);
    const OraType type = concatenationType(left, right);
    if (right.isNull() || isCharacterType(right.type()))
        left.appendText(right.isNull() ? std::string_view() : std::string_view(right.asText()), type);
    else
        left.appendText(displayText(right, context), type);
    return std::move(left);
}

}  // namespace localdb
