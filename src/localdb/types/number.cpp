#include "localdb/types/number.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <vector>
#include <algorithm>

#include "localdb/error.h"
#include "localdb/types/decimal.h"

namespace localdb {

// ---------------------------------------------------------------------------------------
// Decimal

namespace {

// The powers of ten a double holds exactly: 10^22 is the last.
constexpr int kMaxScale = 22;
constexpr double kExactPowersOfTen[kMaxScale + 1] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                                     1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                                     1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

std::string coefficientDigits(unsigned __int128 coefficient)
{
    char buffer[48];
    char *end = buffer + sizeof buffer;
    char *at = end;
    do {
        *--at = static_cast<char>('0' + static_cast<int>(coefficient % 10));
        coefficient /= 10;
    } while (coefficient != 0);
    return std::string(at, end);
}

}  // namespace

Decimal Decimal::fromNumber(const Number &value)
{
    Decimal d;
    if (value.isInteger) {
        d.negative = value.integer < 0;
        uint64_t magnitude = d.negative ? 0 - static_cast<uint64_t>(value.integer)
                                        : static_cast<uint64_t>(value.integer);
        d.digits = std::to_string(magnitude);
        d.pointPosition = static_cast<int>(d.digits.size());
    } else if (value.isWide) {
        d.negative = value.wideNegative;
        d.digits = coefficientDigits(value.wideCoefficient());
        d.pointPosition = static_cast<int>(d.digits.size()) + value.exponent;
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
    if (digits.size() > static_cast<size_t>(kNumberDigits))
        return roundedToSignificant(kNumberDigits).toNumber();
    if (pointPosition > kNumberMaxPoint)
        raise(1426);  // 1E126 and beyond
    if (pointPosition < kNumberMinPoint)
        return Number::fromInteger(0);  // below 1E-130 Oracle keeps zero
    const int length = static_cast<int>(digits.size());
    if (pointPosition >= length && pointPosition <= 19) {
        uint64_t magnitude = 0;
        for (char c : digits)
            magnitude = magnitude * 10 + static_cast<uint64_t>(c - '0');
        bool fits = true;
        for (int i = length; i < pointPosition && fits; ++i)
            fits = !__builtin_mul_overflow(magnitude, uint64_t{10}, &magnitude);
        const uint64_t limit = negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
        if (fits && magnitude <= limit)
            return Number::fromInteger(negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude));
    }
    std::string text = (negative ? "-0." : "0.") + digits + "e" + std::to_string(pointPosition);
    const double nearest = std::strtod(text.c_str(), nullptr);
    if (length <= kRealDigits)
        return Number{false, false, false, 0, 0, nearest, 0};
    unsigned __int128 coefficient = 0;
    for (char c : digits)
        coefficient = coefficient * 10 + static_cast<unsigned>(c - '0');
    Number wide{false, true, negative, static_cast<int16_t>(pointPosition - length), 0, nearest, 0};
    wide.integer = static_cast<int64_t>(static_cast<uint64_t>(coefficient));
    wide.wideHigh = static_cast<uint64_t>(coefficient >> 64);
    return wide;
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

namespace {

// Magnitudes as digit strings without leading zeros ("" is zero), for the arithmetic below.
int compareMagnitudes(const std::string &a, const std::string &b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int order = a.compare(b);
    return (order > 0) - (order < 0);
}

std::string addMagnitudes(const std::string &a, const std::string &b)
{
    std::string result;
    result.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    for (size_t i = 0; i < a.size() || i < b.size() || carry; ++i) {
        int digit = carry;
        if (i < a.size())
            digit += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            digit += b[b.size() - 1 - i] - '0';
        result += static_cast<char>('0' + digit % 10);
        carry = digit / 10;
    }
    std::reverse(result.begin(), result.end());
    return result;
}

std::string stripLeadingZeros(std::string digits)
{
    digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size()));
    return digits;
}

// a - b for a >= b.
std::string subtractMagnitudes(const std::string &a, const std::string &b)
{
    std::string result(a.size(), '0');
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        int digit = a[a.size() - 1 - i] - '0' - borrow;
        if (i < b.size())
            digit -= b[b.size() - 1 - i] - '0';
        borrow = digit < 0;
        result[a.size() - 1 - i] = static_cast<char>('0' + digit + (borrow ? 10 : 0));
    }
    return stripLeadingZeros(std::move(result));
}

// The value's digits as a whole number scaled to 10^unit: digits followed by zeros.
std::string scaledTo(const Decimal &d, int unit)
{
    const int lastPlace = d.pointPosition - static_cast<int>(d.digits.size());
    return d.digits + std::string(static_cast<size_t>(lastPlace - unit), '0');
}

Decimal fromScaled(bool negative, std::string digits, int unit)
{
    Decimal result;
    result.negative = negative;
    result.pointPosition = static_cast<int>(digits.size()) + unit;
    result.digits = std::move(digits);
    return result;
}

}  // namespace

Decimal Decimal::negated() const
{
    Decimal result = *this;
    result.negative = !isZero() && !negative;
    return result;
}

int Decimal::compare(const Decimal &left, const Decimal &right)
{
    if (left.isZero() || right.isZero() || left.negative != right.negative) {
        const int a = left.isZero() ? 0 : left.negative ? -1 : 1;
        const int b = right.isZero() ? 0 : right.negative ? -1 : 1;
        return (a > b) - (a < b);
    }
    int magnitude = left.pointPosition != right.pointPosition ? (left.pointPosition < right.pointPosition ? -1 : 1)
                                                               : left.digits.compare(right.digits);
    magnitude = (magnitude > 0) - (magnitude < 0);
    return left.negative ? -magnitude : magnitude;
}

Decimal Decimal::sum(const Decimal &left, const Decimal &right)
{
    if (left.isZero())
        return right;
    if (right.isZero())
        return left;
    // A term whose digits all lie below the other's 40th is only a rounding hint: it is kept as
    // one digit just below that, so that no sum pads hundreds of zeros.
    auto lastPlace = [](const Decimal &d) { return d.pointPosition - static_cast<int>(d.digits.size()); };
    const Decimal &big = left.pointPosition >= right.pointPosition ? left : right;
    Decimal small = &big == &left ? right : left;
    const int floor = std::min(lastPlace(big), big.pointPosition - kNumberDigits - 2);
    if (small.pointPosition < floor) {
        small.digits = "1";
        small.pointPosition = floor;
    }
    const int unit = std::min(lastPlace(big), lastPlace(small));
    const std::string a = scaledTo(big, unit), b = scaledTo(small, unit);
    Decimal result;
    if (big.negative == small.negative) {
        result = fromScaled(big.negative, addMagnitudes(a, b), unit);
    } else {
        const int order = compareMagnitudes(a, b);
        if (order == 0)
            return Decimal();
        result = order > 0 ? fromScaled(big.negative, subtractMagnitudes(a, b), unit)
                           : fromScaled(small.negative, subtractMagnitudes(b, a), unit);
    }
    result.normalize();
    return result;
}

Decimal Decimal::product(const Decimal &left, const Decimal &right)
{
    if (left.isZero() || right.isZero())
        return Decimal();
    std::vector<int> places(left.digits.size() + right.digits.size(), 0);
    for (size_t i = 0; i < left.digits.size(); ++i)
        for (size_t j = 0; j < right.digits.size(); ++j)
            places[i + j + 1] += (left.digits[i] - '0') * (right.digits[j] - '0');
    for (size_t k = places.size() - 1; k > 0; --k) {
        places[k - 1] += places[k] / 10;
        places[k] %= 10;
    }
    Decimal result;
    result.negative = left.negative != right.negative;
    for (int digit : places)
        result.digits += static_cast<char>('0' + digit);
    result.pointPosition = left.pointPosition + right.pointPosition;
    result.normalize();
    return result;
}

Decimal Decimal::quotient(const Decimal &left, const Decimal &right)
{
    if (left.isZero())
        return Decimal();
    // Long division of the digit strings a / b: the n-th quotient digit stands for
    // 10^(len(b) - n) of 0.a / 0.b, and the exponents p - q of the operands scale that.
    std::string remainder;
    Decimal result;
    result.negative = left.negative != right.negative;
    result.pointPosition = left.pointPosition - right.pointPosition + static_cast<int>(right.digits.size());
    size_t next = 0;
    size_t significant = 0;
    while (significant < static_cast<size_t>(kNumberDigits + 2)) {
        remainder += next < left.digits.size() ? left.digits[next] : '0';
        ++next;
        remainder = stripLeadingZeros(std::move(remainder));
        int digit = 0;
        while (compareMagnitudes(remainder, right.digits) >= 0) {
            remainder = subtractMagnitudes(remainder, right.digits);
            ++digit;
        }
        result.digits += static_cast<char>('0' + digit);
        significant += significant > 0 || digit > 0;
        if (remainder.empty() && next >= left.digits.size())
            break;
    }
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
    if (pointPosition > 40 || length - pointPosition > 63) {
        // Beyond 40 digits before the point, or 64 characters after it, Oracle switches to its
        // exponent form.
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

// A computed double (a square root, a logarithm) as the NUMBER of its 15 significant digits:
// the digits a double carries reliably.
Number normalizedReal(double value)
{
    if (!std::isfinite(value))
        raise(1426);
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.14e", value);
    return textToNumber(buffer);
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

std::string numberToText(const Number &value)
{
    if (value.isInteger)
        return std::to_string(value.integer);
    return Decimal::fromNumber(value).plainText();
}

std::optional<Number> tryTextToNumber(std::string_view input)
{
    std::string_view text = trimBlanks(input);
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        negative = text[i++] == '-';
    const size_t integerStart = i;
    size_t digitsBefore = 0, digitsAfter = 0;
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
        ++i, ++digitsBefore;
    const std::string_view integerPart = text.substr(integerStart, digitsBefore);
    std::string_view fractionPart;
    bool point = false;
    if (i < text.size() && text[i] == '.') {
        point = true;
        ++i;
        const size_t fractionStart = i;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])))
            ++i, ++digitsAfter;
        fractionPart = text.substr(fractionStart, digitsAfter);
    }
    if (digitsBefore + digitsAfter == 0)
        return std::nullopt;
    long exponent = 0;
    bool hasExponent = false;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        hasExponent = true;
        ++i;
        bool negativeExponent = false;
        if (i < text.size() && (text[i] == '+' || text[i] == '-'))
            negativeExponent = text[i++] == '-';
        size_t expDigits = 0;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            exponent = std::min(exponent * 10 + (text[i] - '0'), 1000000L);  // far past either end
            ++i, ++expDigits;
        }
        if (expDigits == 0)
            return std::nullopt;
        if (negativeExponent)
            exponent = -exponent;
    }
    if (i != text.size())
        return std::nullopt;
    if (!point && !hasExponent && digitsBefore <= 18) {
        int64_t magnitude = 0;
        for (char c : integerPart)
            magnitude = magnitude * 10 + (c - '0');
        return Number::fromInteger(negative ? -magnitude : magnitude);
    }
    if (point && !hasExponent && digitsBefore + digitsAfter <= static_cast<size_t>(kRealDigits)) {
        // Most decimal literals: their digits as an integer and a power of ten are both exact
        // doubles, and one division rounds to the nearest double, as reading the text would.
        size_t kept = digitsAfter;
        while (kept > 0 && fractionPart[kept - 1] == '0')
            --kept;
        int64_t mantissa = 0;
        for (char c : integerPart)
            mantissa = mantissa * 10 + (c - '0');
        for (size_t j = 0; j < kept; ++j)
            mantissa = mantissa * 10 + (fractionPart[j] - '0');
        if (kept == 0)
            return Number::fromInteger(negative ? -mantissa : mantissa);
        const double value = static_cast<double>(mantissa) / kExactPowersOfTen[kept];
        return Number{false, false, false, 0, 0, negative ? -value : value, 0};
    }
    Decimal decimal;
    decimal.negative = negative;
    decimal.digits = std::string(integerPart) + std::string(fractionPart);
    decimal.pointPosition = static_cast<int>(digitsBefore + exponent);
    decimal.normalize();
    return decimal.toNumber();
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

bool isZero(const Number &value) { return value.isInteger ? value.integer == 0 : !value.isWide && value.real == 0; }

int signOf(const Number &value)
{
    if (value.isInteger)
        return (value.integer > 0) - (value.integer < 0);
    if (value.isWide)
        return value.wideNegative ? -1 : 1;
    return (value.real > 0) - (value.real < 0);
}

int compareNumbers(const Number &left, const Number &right)
{
    if (left.isInteger && right.isInteger)
        return (left.integer > right.integer) - (left.integer < right.integer);
    if (!left.isWide && !right.isWide && (!left.isInteger || std::fabs(static_cast<double>(left.integer)) < 9e15) &&
        (!right.isInteger || std::fabs(static_cast<double>(right.integer)) < 9e15)) {
        // Decimals of 15 digits and integers a double holds exactly order as their doubles do.
        const double a = left.toDouble(), b = right.toDouble();
        return (a > b) - (a < b);
    }
    return Decimal::compare(Decimal::fromNumber(left), Decimal::fromNumber(right));
}

namespace {

// Sums of integers and of decimals of 15 digits (money, quantities) are the common case: as a
// whole coefficient times 10^-scale they add exactly in 128 bits, where the digit strings of
// Decimal would format and parse every term. Below 10^38 such a coefficient has at most 38
// significant digits, so the sum needs none of toNumber's rounding.
constexpr int64_t kRealCoefficientLimit = 1000000000000000;  // 10^15

constexpr __int128 powerOfTen(int exponent)
{
    __int128 power = 1;
    for (int i = 0; i < exponent; ++i)
        power *= 10;
    return power;
}
constexpr __int128 kScaledLimit = powerOfTen(kNumberDigits);

// A NUMBER that is not wide as coefficient x 10^-scale: an integer as itself, a real as the
// decimal of at most 15 digits whose nearest double it is (as Decimal::fromNumber reads it).
// False for a wide value and for a double no such decimal gives (SQLite's own arithmetic may
// leave one), which take the decimal way.
bool scaledForm(const Number &value, int64_t &coefficient, int &scale)
{
    if (value.isInteger) {
        coefficient = value.integer;
        scale = 0;
        return true;
    }
    if (value.isWide)
        return false;
    for (int places = 0; places <= kMaxScale; ++places) {
        const double scaled = value.real * kExactPowersOfTen[places];
        if (!(std::fabs(scaled) < static_cast<double>(kRealCoefficientLimit)))
            return false;  // more digits than a real holds (or not finite)
        // Within 15 digits the product is off by far less than a half, so this is the candidate;
        // one correctly rounded division tells whether its decimal is the one the double stands for.
        // (Rounded by a cast, not llround: this runs per row of every sum and product.)
        const int64_t candidate = static_cast<int64_t>(scaled + (scaled < 0 ? -0.5 : 0.5));
        if (candidate > -kRealCoefficientLimit && candidate < kRealCoefficientLimit &&
            static_cast<double>(candidate) / kExactPowersOfTen[places] == value.real) {
            coefficient = candidate;
            scale = places;
            return true;
        }
    }
    return false;
}

// left + right at the larger of their scales; false when the sum reaches 38 digits or more.
bool addScaled(__int128 left, int leftScale, __int128 right, int rightScale, __int128 &sum, int &scale)
{
    scale = std::max(leftScale, rightScale);
    const auto widen = [&](__int128 &value, int places) {
        if (places == 0)
            return true;
        const __int128 factor = powerOfTen(places);
        const __int128 bound = kScaledLimit / factor;
        if (value >= bound || value <= -bound)
            return false;
        value *= factor;
        return true;
    };
    if (!widen(left, scale - leftScale) || !widen(right, scale - rightScale))
        return false;
    // Two terms below 10^38 may together pass the 1.7 x 10^38 that 128 bits hold.
    return !__builtin_add_overflow(left, right, &sum) && sum < kScaledLimit && sum > -kScaledLimit;
}

// coefficient x 10^-scale (below 10^38 in magnitude) in its one Number form, as toNumber
// would give it.
Number fromScaled(__int128 coefficient, int scale)
{
    while (scale > 0 && coefficient % 10 == 0) {
        coefficient /= 10;
        --scale;
    }
    if (scale == 0 && coefficient >= std::numeric_limits<int64_t>::min() &&
        coefficient <= std::numeric_limits<int64_t>::max())
        return Number::fromInteger(static_cast<int64_t>(coefficient));
    if (scale > 0 && scale <= kMaxScale && coefficient > -kRealCoefficientLimit && coefficient < kRealCoefficientLimit) {
        // Both operands are exact doubles: the quotient is the double nearest to the decimal.
        const double nearest = static_cast<double>(static_cast<int64_t>(coefficient)) / kExactPowersOfTen[scale];
        return Number{false, false, false, 0, 0, nearest, 0};
    }
    Decimal decimal;
    decimal.negative = coefficient < 0;
    decimal.digits = coefficientDigits(decimal.negative ? static_cast<unsigned __int128>(-coefficient)
                                                        : static_cast<unsigned __int128>(coefficient));
    decimal.pointPosition = static_cast<int>(decimal.digits.size()) - scale;
    decimal.normalize();
    return decimal.toNumber();
}

// left + right (right negated for a difference) when both have the scaled form.
std::optional<Number> addByScale(const Number &left, const Number &right, bool subtract)
{
    int64_t leftCoefficient = 0, rightCoefficient = 0;
    int leftScale = 0, rightScale = 0;
    if (!scaledForm(left, leftCoefficient, leftScale) || !scaledForm(right, rightCoefficient, rightScale))
        return std::nullopt;
    const __int128 rightTerm = subtract ? -static_cast<__int128>(rightCoefficient) : rightCoefficient;
    __int128 sum = 0;
    int scale = 0;
    if (!addScaled(leftCoefficient, leftScale, rightTerm, rightScale, sum, scale))
        return std::nullopt;
    return fromScaled(sum, scale);
}

// left x right when both have the scaled form: the product of the coefficients at the sum of
// the scales. 1.1 x 3 is 33 x 10^-1, exactly 3.3, where the product of the doubles is not.
std::optional<Number> multiplyByScale(const Number &left, const Number &right)
{
    int64_t leftCoefficient = 0, rightCoefficient = 0;
    int leftScale = 0, rightScale = 0;
    if (!scaledForm(left, leftCoefficient, leftScale) || !scaledForm(right, rightCoefficient, rightScale))
        return std::nullopt;
    const __int128 product = static_cast<__int128>(leftCoefficient) * rightCoefficient;  // below 2^126
    if (product >= kScaledLimit || product <= -kScaledLimit)
        return std::nullopt;
    return fromScaled(product, leftScale + rightScale);
}

}  // namespace

Number addNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_add_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    if (std::optional<Number> sum = addByScale(left, right, false))
        return *sum;
    return Decimal::sum(Decimal::fromNumber(left), Decimal::fromNumber(right)).toNumber();
}

Number subtractNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_sub_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    if (std::optional<Number> difference = addByScale(left, right, true))
        return *difference;
    return Decimal::sum(Decimal::fromNumber(left), Decimal::fromNumber(right).negated()).toNumber();
}

void NumberSum::add(const Number &value)
{
    if (!m_decimal) {
        int64_t coefficient = 0;
        int scale = 0;
        __int128 sum = 0;
        int sumScale = 0;
        if (scaledForm(value, coefficient, scale) && addScaled(m_coefficient, m_scale, coefficient, scale, sum, sumScale)) {
            m_coefficient = sum;
            m_scale = sumScale;
            return;
        }
        // Every sum so far was exact within 38 digits: the decimal way goes on from it as if
        // it had added every term itself.
        m_decimal = fromScaled(m_coefficient, m_scale);
    }
    m_decimal = addNumbers(*m_decimal, value);
}

Number NumberSum::total() const { return m_decimal ? *m_decimal : fromScaled(m_coefficient, m_scale); }

Number multiplyNumbers(const Number &left, const Number &right)
{
    int64_t result;
    if (left.isInteger && right.isInteger && !__builtin_mul_overflow(left.integer, right.integer, &result))
        return Number::fromInteger(result);
    if (std::optional<Number> product = multiplyByScale(left, right))
        return *product;
    return Decimal::product(Decimal::fromNumber(left), Decimal::fromNumber(right)).toNumber();
}

Number divideNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        raise(1476);
    if (left.isInteger && right.isInteger && right.integer != -1 && left.integer % right.integer == 0)
        return Number::fromInteger(left.integer / right.integer);
    return Decimal::quotient(Decimal::fromNumber(left), Decimal::fromNumber(right)).toNumber();
}

Number modNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        return left;
    if (left.isInteger && right.isInteger)
        return Number::fromInteger(right.integer == -1 ? 0 : left.integer % right.integer);
    // m - n * TRUNC(m / n): the sign follows the dividend.
    const Decimal quotient = Decimal::quotient(Decimal::fromNumber(left), Decimal::fromNumber(right)).truncatedTo(0);
    return subtractNumbers(left, Decimal::product(Decimal::fromNumber(right), quotient).toNumber());
}

Number remainderNumbers(const Number &left, const Number &right)
{
    if (isZero(right))
        raise(1476);
    const Decimal quotient = Decimal::quotient(Decimal::fromNumber(left), Decimal::fromNumber(right)).roundedTo(0);
    return subtractNumbers(left, Decimal::product(Decimal::fromNumber(right), quotient).toNumber());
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
            return textToNumber(std::to_string(result));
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
