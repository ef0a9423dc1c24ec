#include "localdb/types/number.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "localdb/error.h"
#include "localdb/types/decimal.h"

namespace localdb {

// ---------------------------------------------------------------------------------------
// Decimal

Decimal Decimal::fromNumber(const Number &value)
{
    Decimal d;
    if (value.isInteger) {
        d.negative = value.integer < 0;
        uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(value.integer)
                                        : static_cast<uint64_t>(value.integer);
        d.digits = std::to_string(magnitude);
        d.pointPosition = static_cast<int>(d.digits.size());
    } else {
        double real = value.real;
        if (!std::isfinite(real))
            raise(1426);
        d.negative = std::signbit(real);
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.14e", std::fabs(real));
        // "d.ddddddddddddddde+XX"
        std::string text(buffer);
        size_t e = text.find('e');
        d.digits = text.substr(0, 1) + text.substr(2, e - 2);
        d.pointPosition = std::atoi(text.c_str() + e + 1) + 1;
    }
    d.normalize();
    return d;
}

void Decimal::normalize()
{
    size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        digits.clear();
        pointPosition = 0;
        negative = false;
        return;
    }
    digits.erase(0, first);
    pointPosition -= static_cast<int>(first);
    size_t last = digits.find_last_not_of('0');
    digits.erase(last + 1);
}

Number Decimal::toNumber() const
{
    if (digits.empty())
        return Number::fromInteger(0);
    if (pointPosition >= static_cast<int>(digits.size()) && pointPosition <= 18) {
        int64_t magnitude = 0;
        for (char c : digits)
            magnitude = magnitude * 10 + (c - '0');
        for (int i = static_cast<int>(digits.size()); i < pointPosition; ++i)
            magnitude *= 10;
        return Number::fromInteger(negative ? -magnitude : magnitude);
    }
    std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(pointPosition);
    return Number::fromDouble(std::strtod(text.c_str(), nullptr));
}

Decimal Decimal::roundedToSignificant(int count) const
{
    return roundedTo(count - pointPosition);
}

Decimal Decimal::roundedTo(int places) const
{
    int keep = pointPosition + places;
    if (keep >= static_cast<int>(digits.size()))
        return *this;
    Decimal result = *this;
    if (keep < 0) {
        result.digits.clear();
        result.normalize();
        return result;
    }
    bool roundUp = digits[keep] >= '5';
    result.digits.erase(keep);
    if (roundUp) {
        int i = keep - 1;
        while (i >= 0 && result.digits[i] == '9') {
            result.digits[i] = '0';
            --i;
        }
        if (i >= 0) {
            ++result.digits[i];
        } else {
            result.digits.insert(result.digits.begin(), '1');
            ++result.pointPosition;
        }
    }
    result.normalize();
    return result;
}

Decimal Decimal::truncatedTo(int places) const
{
    int keep = pointPosition + places;
    if (keep >= static_cast<int>(digits.size()))
        return *this;
    Decimal result = *this;
    result.digits.erase(std::max(keep, 0));
    result.normalize();
    return result;
}

std::string Decimal::integerDigits() const
{
    if (pointPosition <= 0)
        return {};
    std::string result = digits.substr(0, std::min<size_t>(pointPosition, digits.size()));
    result.append(std::max<int>(0, pointPosition - static_cast<int>(digits.size())), '0');
    return result;
}

std::string Decimal::fractionDigits(int places) const
{
    std::string result;
    for (int i = 0; i < places; ++i) {
        int index = pointPosition + i;
        result += (index >= 0 && index < static_cast<int>(digits.size())) ? digits[index] : '0';
    }
    return result;
}

int Decimal::fractionLength() const
{
    return std::max(0, static_cast<int>(digits.size()) - pointPosition);
}

std::string Decimal::plainText() const
{
    if (digits.empty())
        return "0";
    std::string result = negative ? "-" : "";
    int length = static_cast<int>(digits.size());
    if (pointPosition > 40 || pointPosition < -129) {
        // Beyond what fits in 40 characters Oracle switches to its exponent form.
        std::string mantissa = digits.substr(0, 1) + "." +
                               (length > 1 ? digits.substr(1) : std::string("0"));
        int exponent = pointPosition - 1;
        char tail[16];
        std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
        return result + mantissa + tail;
    }
    result += integerDigits();
    int fraction = fractionLength();
    if (fraction > 0)
        result += "." + fractionDigits(fraction);
    return result;
}

// ---------------------------------------------------------------------------------------
// Conversions

namespace {

// Keeps reals at the 15 significant digits a double holds exactly, so that 0.1 + 0.2
// equals 0.3 as it does in Oracle's decimal arithmetic.
Number normalizedReal(double value)
{
    if (!std::isfinite(value))
        raise(1426);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return Number::fromDouble(std::strtod(buffer, nullptr));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

[[noreturn]] void invalidNumber() { raise(1722); }
[[noreturn]] void invalidFormat() { raise(1481); }

}  // namespace

Number decimalNumber(double value) { return normalizedReal(value); }

namespace {

// An integer numeral beyond 64 bits of up to 36 digits keeps its digits exactly beside the
// double (see Number::wideHigh).
void keepWideDigits(Number &number, std::string_view digits, bool negative)
{
    digits.remove_prefix(std::min(digits.find_first_not_of('0'), digits.size()));
    if (digits.size() <= 18 || digits.size() > 36)
        return;
    const std::string high(digits.substr(0, digits.size() - 18));
    const std::string low(digits.substr(digits.size() - 18));
    const int sign = negative ? -1 : 1;
    number.wideHigh = sign * std::strtoll(high.c_str(), nullptr, 10);
    number.integer = sign * std::strtoll(low.c_str(), nullptr, 10);
}

}  // namespace

std::string numberToText(const Number &value)
{
    if (value.isInteger)
        return std::to_string(value.integer);
    if (value.wideHigh != 0) {
        const std::string low = std::to_string(value.integer < 0 ? -value.integer : value.integer);
        return std::to_string(value.wideHigh) + std::string(18 - low.size(), '0') + low;
    }
    return Decimal::fromNumber(value).plainText();
}

std::optional<Number> tryTextToNumber(std::string_view input)
{
    std::string_view text = trimBlanks(input);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    size_t digitsBefore = 0, digitsAfter = 0;
    bool point = false, exponent = false;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digitsBefore;
    if (i < text.size() && text[i] == '.') {
        point = true;
        ++i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digitsAfter;
    }
    if (digitsBefore + digitsAfter == 0)
        return std::nullopt;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        exponent = true;
        ++i;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            ++i;
        size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++expDigits;
        if (expDigits == 0)
            return std::nullopt;
    }
    if (i != text.size())
        return std::nullopt;
    std::string literal(text);
    if (!point && !exponent && digitsBefore <= 18) {
        int64_t magnitude = std::strtoll(literal.c_str() + (literal[0] == '+' || literal[0] == '-'),
                                         nullptr, 10);
        return Number::fromInteger(negative ? -magnitude : magnitude);
    }
    double real = std::strtod(literal.c_str(), nullptr);
    if (!std::isfinite(real))
        raise(1426);
    Number number = normalizedReal(real);
    if (!number.isInteger && !point && !exponent)
        keepWideDigits(number, text.substr(text.size() - digitsBefore), negative);
    return number;
}

Number textToNumber(std::string_view text)
{
    std::optional<Number> number = tryTextToNumber(text);
    if (!number)
        invalidNumber();
    return *number;
}

// ---------------------------------------------------------------------------------------
// Arithmetic

bool isZero(const Number &value) { return value.isInteger ? value.integer == 0 : value.real == 0; }

int signOf(const Number &value)
{
    if (value.isInteger)
        return (value.integer > 0) - (value.integer < 0);
    return (value.real > 0) - (value.real < 0);
}

int compareNumbers(const Number &left, const Number &right)
{
    if (left.isInteger && right.isInteger)
        return (left.integer > right.integer) - (left.integer < right.integer);
    double a = left.toDouble(), b = right.toDouble();
    return (a > b) - (a < b);
}

Number addNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_add_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    return normalizedReal(left.toDouble() + right.toDouble());
}

Number subtractNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_sub_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    return normalizedReal(left.toDouble() - right.toDouble());
}

Number multiplyNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_mul_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    return normalizedReal(left.toDouble() * right.toDouble());
}

Number divideNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        raise(1476);
    if (left.isInteger && right.isInteger && right.integer != -1 && left.integer % right.integer == 0)
        return Number::fromInteger(left.integer / right.integer);
    return normalizedReal(left.toDouble() / right.toDouble());
}

Number modNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        return left;
    if (left.isInteger && right.isInteger)
        return Number::fromInteger(right.integer == -1 ? 0 : left.integer % right.integer);
    // m - n * TRUNC(m / n): the sign follows the dividend.
    Number quotient = truncNumber(normalizedReal(left.toDouble() / right.toDouble()));
    return subtractNumbers(left, multiplyNumbers(right, quotient));
}

Number remainderNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        raise(1476);
    Number quotient = roundNumber(normalizedReal(left.toDouble() / right.toDouble()));
    return subtractNumbers(left, multiplyNumbers(right, quotient));
}

Number roundNumber(const Number &value, int places)
{
    if (value.isInteger && places >= 0)
        return value;
    return Decimal::fromNumber(value).roundedTo(places).toNumber();
}

Number truncNumber(const Number &value, int places)
{
    if (value.isInteger && places >= 0)
        return value;
    return Decimal::fromNumber(value).truncatedTo(places).toNumber();
}

namespace {

// Whether `value` has at most `digits` decimal digits (0 has none).
bool hasAtMostDigits(int64_t value, int digits)
{
    static constexpr uint64_t kPowersOfTen[] = {1ULL, 10ULL, 100ULL, 1000ULL, 10000ULL, 100000ULL, 1000000ULL,
                                                10000000ULL, 100000000ULL, 1000000000ULL, 10000000000ULL,
                                                100000000000ULL, 1000000000000ULL, 10000000000000ULL,
                                                100000000000000ULL, 1000000000000000ULL, 10000000000000000ULL,
                                                100000000000000000ULL, 1000000000000000000ULL};
    if (digits >= 19)
        return true;  // every int64 has at most 19
    if (digits <= 0)
        return value == 0;
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    return magnitude < kPowersOfTen[digits];
}

}  // namespace

bool fitsAsItIs(const Number &value, int precision, int scale)
{
    // A whole number needs no rounding for a scale of zero or more: only its digits are counted.
    return value.isInteger && scale >= 0 && (precision <= 0 || hasAtMostDigits(value.integer, precision - scale));
}

Number fitPrecision(const Number &value, int precision, int scale)
{
    if (fitsAsItIs(value, precision, scale))
        return value;
    if (value.isInteger && scale >= 0)
        raise(1438);
    Decimal rounded = Decimal::fromNumber(value).roundedTo(scale);
    if (precision > 0 && !rounded.isZero() && rounded.pointPosition > precision - scale)
        raise(1438);
    return rounded.toNumber();
}

// ---------------------------------------------------------------------------------------
// Number format models

namespace {

enum class SignStyle { Default, LeadingS, TrailingS, TrailingMI, Brackets };

struct NumberModel {
    bool fillMode = false;
    bool blankZero = false;
    bool dollar = false;
    bool exponent = false;
    bool hex = false;
    bool hexLower = false;
    bool textMinimum = false;
    SignStyle sign = SignStyle::Default;
    std::string integerPart;   // '9', '0' and ',' in order
    bool point = false;
    std::string fractionPart;  // '9' and '0'
    int shift = 0;             // digits after V

    int integerDigitCount() const
    {
        int count = 0;
        for (char c : integerPart)
            count += c != ',';
        return count;
    }
};

bool startsWithNoCase(std::string_view text, std::string_view prefix)
{
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[i])) != prefix[i])
            return false;
    return true;
}

NumberModel parseNumberModel(std::string_view format)
{
    NumberModel model;
    size_t i = 0;
    bool inShift = false;
    auto consumeFlag = [&](std::string_view word) {
        if (!startsWithNoCase(format.substr(i), word))
            return false;
        i += word.size();
        return true;
    };
    while (i < format.size()) {
        char c = static_cast<char>(std::toupper(static_cast<unsigned char>(format[i])));
        bool atStart = model.integerPart.empty() && !model.point && !model.hex;
        if (consumeFlag("FM")) {
            model.fillMode = true;
        } else if (consumeFlag("TM")) {
            model.textMinimum = true;
            if (i < format.size() && (format[i] == '9' || format[i] == 'E' || format[i] == 'e'))
                ++i;
        } else if (consumeFlag("EEEE")) {
            model.exponent = true;
        } else if (consumeFlag("MI")) {
            model.sign = SignStyle::TrailingMI;
        } else if (consumeFlag("PR")) {
            model.sign = SignStyle::Brackets;
        } else if (c == 'S') {
            model.sign = atStart ? SignStyle::LeadingS : SignStyle::TrailingS;
            ++i;
        } else if (c == 'B') {
            model.blankZero = true;
            ++i;
        } else if (c == '$' || c == 'L') {
            model.dollar = true;
            ++i;
        } else if (c == 'X') {
            model.hex = true;
            model.hexLower = format[i] == 'x';
            model.integerPart += '9';
            ++i;
        } else if (c == 'V') {
            inShift = true;
            ++i;
        } else if (c == '9' || c == '0') {
            if (inShift) {
                ++model.shift;  // V digits widen the integer part by as many positions
                model.integerPart += '9';
            } else if (model.point)
                model.fractionPart += c;
            else
                model.integerPart += c;
            ++i;
        } else if (c == ',' || c == 'G') {
            if (model.point || model.integerPart.empty())
                invalidFormat();
            model.integerPart += ',';
            ++i;
        } else if (c == '.' || c == 'D') {
            if (model.point)
                invalidFormat();
            model.point = true;
            ++i;
        } else {
            invalidFormat();
        }
    }
    if (model.hex && (model.point || model.exponent))
        invalidFormat();
    return model;
}

// Places the integer digits into the model's 9/0/, positions, left to right.
std::string layoutInteger(const NumberModel &model, const std::string &digits, bool zeroOnly)
{
    int positions = model.integerDigitCount();
    size_t firstZero = model.integerPart.find('0');
    int zeroFrom = positions;  // digit positions from here on print a zero when empty
    if (firstZero != std::string::npos) {
        int index = 0;
        for (size_t k = 0; k < firstZero; ++k)
            index += model.integerPart[k] != ',';
        zeroFrom = index;
    }
    std::string shown = digits;
    if (zeroOnly && model.fractionPart.empty() && positions > 0)
        shown = "0";  // a value below one still shows its integer zero without decimals
    int firstDigit = std::min(positions - static_cast<int>(shown.size()), zeroFrom);
    std::string padded = std::string(positions - shown.size(), '0') + shown;
    std::string result;
    int index = 0;
    bool started = false;
    for (char c : model.integerPart) {
        if (c == ',') {
            result += started ? ',' : ' ';
            continue;
        }
        if (index >= firstDigit) {
            started = true;
            result += padded[index];
        } else {
            result += ' ';
        }
        ++index;
    }
    return result;
}

std::string applySign(const NumberModel &model, const std::string &body, bool negative)
{
    size_t firstShown = body.find_first_not_of(' ');
    if (firstShown == std::string::npos)
        firstShown = body.size();
    std::string lead = body.substr(0, firstShown);
    std::string shown = body.substr(firstShown);
    if (model.dollar)
        shown = "$" + shown;
    switch (model.sign) {
    case SignStyle::Default: return lead + (negative ? "-" : " ") + shown;
    case SignStyle::LeadingS: return lead + (negative ? "-" : "+") + shown;
    case SignStyle::TrailingS: return lead + shown + (negative ? "-" : "+");
    case SignStyle::TrailingMI: return lead + shown + (negative ? "-" : " ");
    case SignStyle::Brackets: return lead + (negative ? "<" : " ") + shown + (negative ? ">" : " ");
    }
    return body;
}

std::string trimFill(const std::string &text)
{
    size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos)
        return {};
    size_t last = text.find_last_not_of(' ');
    return text.substr(first, last - first + 1);
}

size_t modelWidth(const NumberModel &model)
{
    size_t width = model.integerPart.size() + (model.point ? 1 : 0) + model.fractionPart.size() +
                   (model.dollar ? 1 : 0) + (model.exponent ? 4 : 0);
    switch (model.sign) {
    case SignStyle::Brackets: return width + 2;
    default: return width + 1;
    }
}

std::string formatHex(const NumberModel &model, const Number &value)
{
    Decimal rounded = Decimal::fromNumber(value).roundedTo(0);
    int positions = model.integerDigitCount();
    if (rounded.negative || rounded.pointPosition > 19)
        return std::string(positions + 1, '#');
    Number whole = rounded.toNumber();
    uint64_t magnitude = whole.isInteger ? static_cast<uint64_t>(whole.integer)
                                         : static_cast<uint64_t>(whole.real);
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, model.hexLower ? "%llx" : "%llX",
                  static_cast<unsigned long long>(magnitude));
    std::string digits = buffer;
    if (static_cast<int>(digits.size()) > positions)
        return std::string(positions + 1, '#');
    bool zeroPad = model.integerPart.find('0') != std::string::npos;
    std::string text = std::string(positions - digits.size(), zeroPad ? '0' : ' ') + digits;
    // The hex model has no sign position, only its digit positions and one blank.
    return model.fillMode ? trimFill(text) : " " + text;
}

std::string formatExponent(const NumberModel &model, const Decimal &value)
{
    int mantissaDigits = 1 + static_cast<int>(model.fractionPart.size());
    Decimal rounded = value.roundedToSignificant(mantissaDigits);
    int exponent = rounded.isZero() ? 0 : rounded.pointPosition - 1;
    std::string digits = rounded.digits;
    digits.append(mantissaDigits - std::min<int>(mantissaDigits, digits.size()), '0');
    std::string body = digits.substr(0, 1);
    if (model.point)
        body += "." + digits.substr(1, mantissaDigits - 1);
    char tail[16];
    std::snprintf(tail, sizeof tail, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    std::string text = applySign(model, " " + body + tail, value.negative && !rounded.isZero());
    return model.fillMode ? trimFill(text) : text;
}

}  // namespace

std::string formatNumber(const Number &value, std::string_view format)
{
    NumberModel model = parseNumberModel(format);
    if (model.textMinimum)
        return numberToText(value);
    if (model.hex)
        return formatHex(model, value);
    Decimal decimal = Decimal::fromNumber(value);
    if (model.shift > 0)
        decimal.pointPosition += decimal.isZero() ? 0 : model.shift;
    if (model.exponent)
        return formatExponent(model, decimal);

    Decimal rounded = decimal.roundedTo(static_cast<int>(model.fractionPart.size()));
    std::string integerDigits = rounded.integerDigits();
    if (static_cast<int>(integerDigits.size()) > model.integerDigitCount())
        return std::string(modelWidth(model), '#');
    if (model.blankZero && rounded.isZero())
        return model.fillMode ? std::string() : std::string(modelWidth(model), ' ');

    std::string body = layoutInteger(model, integerDigits, rounded.isZero() || integerDigits.empty());
    if (model.point) {
        std::string fraction = rounded.fractionDigits(static_cast<int>(model.fractionPart.size()));
        if (model.fillMode) {
            // Fill mode drops the trailing zeros that 9 positions would print.
            size_t keep = fraction.size();
            while (keep > 0 && fraction[keep - 1] == '0' && model.fractionPart[keep - 1] == '9')
                --keep;
            fraction.erase(keep);
        }
        body += "." + fraction;
    }
    std::string text = applySign(model, body, rounded.negative);
    return model.fillMode ? trimFill(text) : text;
}

Number parseNumber(std::string_view input, std::string_view format)
{
    NumberModel model = parseNumberModel(format);
    std::string_view text = trimBlanks(input);
    if (model.hex) {
        if (text.empty() || static_cast<int>(text.size()) > model.integerDigitCount())
            invalidNumber();
        uint64_t result = 0;
        for (char c : text) {
            if (!std::isxdigit(static_cast<unsigned char>(c)))
                invalidNumber();
            int digit = std::isdigit(static_cast<unsigned char>(c))
                            ? c - '0'
                            : std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
            result = result * 16 + digit;
        }
        if (result > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            return normalizedReal(static_cast<double>(result));
        return Number::fromInteger(static_cast<int64_t>(result));
    }
    if (model.textMinimum || model.exponent)
        return textToNumber(text);

    std::string cleaned;
    bool negative = false;
    std::string_view rest = text;
    if (model.sign == SignStyle::Brackets && rest.size() >= 2 && rest.front() == '<' && rest.back() == '>') {
        negative = true;
        rest = rest.substr(1, rest.size() - 2);
    } else if ((model.sign == SignStyle::TrailingMI || model.sign == SignStyle::TrailingS) &&
               !rest.empty() && (rest.back() == '-' || rest.back() == '+')) {
        negative = rest.back() == '-';
        rest.remove_suffix(1);
    } else if (!rest.empty() && (rest.front() == '-' || rest.front() == '+')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    if (model.dollar) {
        if (rest.empty() || rest.front() != '$')
            invalidNumber();
        rest.remove_prefix(1);
    }
    size_t integerDigits = 0, fractionDigits = 0;
    bool seenPoint = false;
    for (char c : rest) {
        if (c == ',' && !seenPoint && !model.integerPart.empty()) {
            continue;
        } else if (c == '.' && !seenPoint) {
            seenPoint = true;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            ++(seenPoint ? fractionDigits : integerDigits);
        } else {
            invalidNumber();
        }
        cleaned += c;
    }
    if (integerDigits + fractionDigits == 0 ||
        static_cast<int>(integerDigits) > model.integerDigitCount() ||
        fractionDigits > model.fractionPart.size())
        invalidNumber();
    Number result = textToNumber(cleaned);
    return negative ? subtractNumbers(Number::fromInteger(0), result) : result;
}

}  // namespace localdb
