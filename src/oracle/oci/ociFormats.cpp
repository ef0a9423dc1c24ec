#include "oracle/oci/ociFormats.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace oci {

namespace {

constexpr int maxDigitPairs = 20;
constexpr unsigned char zeroExponent = 0x80;
constexpr unsigned char positiveBias = 193;  // exponent byte of 100^0 for a positive number
constexpr unsigned char negativeBias = 62;
constexpr unsigned char negativeTerminator = 102;

// The significant decimal digits of `text` and the power of ten of the first one.
struct Decimal {
    bool negative = false;
    std::string digits;  // no leading or trailing zeros; empty for zero
    int pointPosition = 0;  // digits before the decimal point (may be negative or beyond size)
};

std::optional<Decimal> parseDecimal(const std::string &text)
{
    Decimal decimal;
    size_t i = 0;
    if (i < text.size() && (text[i] == '-' || text[i] == '+'))
        decimal.negative = text[i++] == '-';
    std::string digits;
    int pointPosition = -1;
    for (; i < text.size() && text[i] != 'e' && text[i] != 'E'; ++i) {
        if (text[i] == '.' && pointPosition < 0)
            pointPosition = int(digits.size());
        else if (text[i] >= '0' && text[i] <= '9')
            digits.push_back(text[i]);
        else
            return std::nullopt;
    }
    if (digits.empty())
        return std::nullopt;
    if (pointPosition < 0)
        pointPosition = int(digits.size());
    if (i < text.size()) {
        int exponent = 0;
        const char *first = text.data() + i + 1;
        if (first < text.data() + text.size() && *first == '+')
            ++first;
        const auto parsed = std::from_chars(first, text.data() + text.size(), exponent);
        if (parsed.ec != std::errc() || parsed.ptr != text.data() + text.size())
            return std::nullopt;
        pointPosition += exponent;
    }
    const size_t firstDigit = digits.find_first_not_of('0');
    if (firstDigit == std::string::npos)
        return Decimal{};
    pointPosition -= int(firstDigit);
    digits.erase(0, firstDigit);
    digits.erase(digits.find_last_not_of('0') + 1);
    decimal.digits = digits;
    decimal.pointPosition = pointPosition;
    return decimal;
}

int floorDiv(int value, int divisor)
{
    return value >= 0 ? value / divisor : -((-value + divisor - 1) / divisor);
}

}  // namespace

bool encodeNumber(const std::string &text, unsigned char *buffer)
{
    const std::optional<Decimal> decimal = parseDecimal(text);
    if (!decimal)
        return false;
    if (decimal->digits.empty()) {
        buffer[0] = 1;
        buffer[1] = zeroExponent;
        return true;
    }
    // Align the digits to base-100 pairs: the exponent counts pairs before the point.
    const int exponent = floorDiv(decimal->pointPosition - 1, 2);
    const int leadingPad = 2 * (exponent + 1) - decimal->pointPosition;
    std::string aligned(size_t(leadingPad), '0');
    aligned += decimal->digits;
    if (aligned.size() % 2)
        aligned.push_back('0');
    const int pairs = int(aligned.size() / 2);
    // 1E-130 (100^-65) is the smallest magnitude; its exponent byte is 0x80 with digits after it.
    if (pairs > maxDigitPairs || exponent > 62 || exponent < -65)
        return false;
    unsigned char *out = buffer + 1;
    int length = 0;
    out[length++] = decimal->negative ? (unsigned char)(negativeBias - exponent)
                                      : (unsigned char)(positiveBias + exponent);
    for (int i = 0; i < pairs; ++i) {
        const int pair = (aligned[size_t(2 * i)] - '0') * 10 + (aligned[size_t(2 * i + 1)] - '0');
        out[length++] = decimal->negative ? (unsigned char)(101 - pair) : (unsigned char)(pair + 1);
    }
    if (decimal->negative && pairs < maxDigitPairs)
        out[length++] = negativeTerminator;
    buffer[0] = (unsigned char)length;
    return true;
}

void encodeInteger(int64_t value, unsigned char *buffer)
{
    encodeNumber(std::to_string(value), buffer);
}

bool encodeDouble(double value, unsigned char *buffer)
{
    // The infinities in the bytes Oracle gives a BINARY_DOUBLE's infinity stored in a NUMBER.
    if (std::isinf(value)) {
        if (value > 0) {
            buffer[0] = 2;
            buffer[1] = 0xFF;
            buffer[2] = 101;
        } else {
            buffer[0] = 1;
            buffer[1] = 0;
        }
        return true;
    }
    if (std::isnan(value))
        return false;
    char text[64];
    const auto result = std::to_chars(text, text + sizeof text, value);
    if (encodeNumber(std::string(text, result.ptr), buffer))
        return true;
    // What is too small for a NUMBER (below 1E-130) is 0, as Oracle rounds it; what is too big
    // (1E126 and over) is an overflow.
    if (std::fabs(value) < 1) {
        encodeInteger(0, buffer);
        return true;
    }
    return false;
}

std::optional<DecodedNumber> decodeNumber(const unsigned char *buffer)
{
    const int length = buffer[0];
    if (length < 1 || length > numberBufferSize - 1)
        return std::nullopt;
    const unsigned char *bytes = buffer + 1;
    DecodedNumber number;
    // Zero is the exponent byte alone; a positive number down to 1E-130 shares that byte.
    if (bytes[0] == zeroExponent && length == 1) {
        number.isInteger = true;
        number.text = "0";
        return number;
    }
    // The infinities a BINARY_DOUBLE can bring into a NUMBER: 0xFF 0x65, and 0x00 alone.
    if ((length == 2 && bytes[0] == 0xFF && bytes[1] == 101) || (length == 1 && bytes[0] == 0)) {
        number.text = bytes[0] ? "inf" : "-inf";
        return number;
    }
    const bool negative = bytes[0] < zeroExponent;
    const int exponent = negative ? negativeBias - bytes[0] : bytes[0] - positiveBias;
    std::string digits;
    for (int i = 1; i < length; ++i) {
        if (negative && bytes[i] == negativeTerminator)
            break;
        const int pair = negative ? 101 - bytes[i] : bytes[i] - 1;
        if (pair < 0 || pair > 99)
            return std::nullopt;
        digits.push_back(char('0' + pair / 10));
        digits.push_back(char('0' + pair % 10));
    }
    int pointPosition = 2 * (exponent + 1);
    const size_t firstDigit = digits.find_first_not_of('0');
    if (firstDigit == std::string::npos)
        return std::nullopt;
    digits.erase(0, firstDigit);
    pointPosition -= int(firstDigit);
    digits.erase(digits.find_last_not_of('0') + 1);

    std::string text = negative ? "-" : "";
    if (pointPosition <= 0) {
        text += "0." + std::string(size_t(-pointPosition), '0') + digits;
    } else if (size_t(pointPosition) >= digits.size()) {
        text += digits + std::string(size_t(pointPosition) - digits.size(), '0');
    } else {
        text += digits.substr(0, size_t(pointPosition)) + "." + digits.substr(size_t(pointPosition));
    }
    number.text = text;
    if (pointPosition >= int(digits.size()) && pointPosition <= 19) {
        int64_t value = 0;
        const auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
        number.isInteger = parsed.ec == std::errc();
        number.integer = value;
    }
    return number;
}

void encodeDate(const DateFields &date, unsigned char *buffer)
{
    if (date.year >= 0) {
        buffer[0] = (unsigned char)(date.year / 100 + 100);
        buffer[1] = (unsigned char)(date.year % 100 + 100);
    } else {
        buffer[0] = (unsigned char)(100 - (-date.year) / 100);
        buffer[1] = (unsigned char)(100 - (-date.year) % 100);
    }
    buffer[2] = (unsigned char)date.month;
    buffer[3] = (unsigned char)date.day;
    buffer[4] = (unsigned char)(date.hour + 1);
    buffer[5] = (unsigned char)(date.minute + 1);
    buffer[6] = (unsigned char)(date.second + 1);
}

DateFields decodeDate(const unsigned char *buffer)
{
    DateFields date;
    const int century = buffer[0];
    const int yearOfCentury = buffer[1];
    date.year = century >= 100 ? (century - 100) * 100 + (yearOfCentury - 100)
                               : -((100 - century) * 100 + (100 - yearOfCentury));
    date.month = buffer[2];
    date.day = buffer[3];
    date.hour = buffer[4] - 1;
    date.minute = buffer[5] - 1;
    date.second = buffer[6] - 1;
    return date;
}

}  // namespace oci
