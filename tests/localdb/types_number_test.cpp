#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <random>
#include <string>

#include "localdb/error.h"
#include "localdb/types/decimal.h"
#include "localdb/types/number.h"

using namespace localdb;

namespace {

int errorCode(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.code();
    }
    return 0;
}

Number n(double value) { return Number::fromDouble(value); }

}  // namespace

TEST(NumberText, ShowsNumbersAsOracleDoes)
{
    struct Case {
        Number value;
        const char *expected;
    } cases[] = {
        {n(0.5), ".5"},
        {n(-0.5), "-.5"},
        {n(1e20), "100000000000000000000"},
        {n(1.0 / 3), ".333333333333333"},  // 15 significant digits from a double
        {n(123.45), "123.45"},
        {n(-0.001), "-.001"},
        {n(0.0000001), ".0000001"},
        {Number::fromInteger(0), "0"},
        {Number::fromInteger(-42), "-42"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(numberToText(c.value), c.expected);
}

TEST(NumberText, ImplicitConversionFromText)
{
    EXPECT_EQ(textToNumber("  42 ").integer, 42);
    EXPECT_TRUE(textToNumber("42").isInteger);
    EXPECT_EQ(numberToText(textToNumber("-.5")), "-.5");
    EXPECT_EQ(numberToText(textToNumber("1.5E3")), "1500");
    EXPECT_EQ(numberToText(textToNumber("+7.")), "7");
    for (const char *bad : {"", " ", "abc", "1,5", "1 2", "1e", "--1", ".", "0x10", "1.2.3"})
        EXPECT_EQ(errorCode([&] { textToNumber(bad); }), 1722) << '"' << bad << '"';
}

// A decimal of up to 15 digits is the double nearest to it, written with or without a sign,
// leading or trailing zeros; whole ones are integers. Its E-notation twin (read the long way)
// is the same number.
TEST(NumberText, ShortDecimalsAreTheNearestDouble)
{
    std::mt19937_64 random(51);
    for (int round = 0; round < 20000; ++round) {
        const int before = static_cast<int>(random() % 9);
        const int after = static_cast<int>(random() % (16 - before));
        std::string digits;
        for (int i = 0; i < before + after; ++i)
            digits += static_cast<char>('0' + random() % 10);
        if (round % 7 == 0 && after > 0)
            digits.back() = '0';
        const std::string sign = round % 3 == 0 ? "-" : round % 3 == 1 ? "+" : "";
        const std::string text = sign + digits.substr(0, static_cast<size_t>(before)) + "." +
                                 digits.substr(static_cast<size_t>(before));
        if (text == sign + ".")
            continue;
        const Number number = textToNumber(text);
        const double expected = std::strtod(text.c_str(), nullptr);
        const std::string twin = sign + "0." + digits + "e" + std::to_string(before);
        EXPECT_EQ(compareNumbers(number, textToNumber(twin)), 0) << text << " " << twin;
        if (expected == std::trunc(expected)) {
            EXPECT_TRUE(number.isInteger) << text;
            EXPECT_EQ(number.integer, static_cast<int64_t>(expected)) << text;
        } else {
            EXPECT_FALSE(number.isInteger) << text;
            EXPECT_EQ(number.real, expected) << text;
        }
    }
}

TEST(NumberArithmetic, DecimalResults)
{
    // Reals stay at 15 significant digits so that decimal sums compare as in Oracle.
    EXPECT_EQ(compareNumbers(addNumbers(n(0.1), n(0.2)), n(0.3)), 0);
    EXPECT_EQ(numberToText(multiplyNumbers(n(1.1), n(3))), "3.3");
    EXPECT_TRUE(divideNumbers(Number::fromInteger(10), Number::fromInteger(2)).isInteger);
    EXPECT_EQ(numberToText(divideNumbers(Number::fromInteger(1), Number::fromInteger(8))), ".125");
    EXPECT_EQ(errorCode([] { divideNumbers(Number::fromInteger(1), Number::fromInteger(0)); }), 1476);
    // int64 overflow moves to a real instead of wrapping
    Number big = addNumbers(Number::fromInteger(INT64_MAX), Number::fromInteger(1));
    EXPECT_FALSE(big.isInteger);
    EXPECT_GT(big.real, 9.2e18);
}

// Sums and differences come out as the digit-by-digit decimal sum gives them, in the same form,
// for any mix of integers, short decimals of any scale, wide numbers and doubles no short decimal
// gives; so does SUM's running total, also once it outgrows 38 digits and goes on in decimal.
TEST(NumberArithmetic, SumsMatchTheDecimalSumInEveryForm)
{
    const auto decimalSum = [](const Number &a, const Number &b, bool subtract) {
        const Decimal right = Decimal::fromNumber(b);
        return Decimal::sum(Decimal::fromNumber(a), subtract ? right.negated() : right).toNumber();
    };
    const auto form = [](const Number &value) {
        char real[40];
        std::snprintf(real, sizeof real, "%a", value.real);
        return value.isInteger ? "integer " + std::to_string(value.integer)
               : value.isWide  ? "wide " + numberToText(value)
                               : std::string("real ") + real + " " + numberToText(value);
    };
    std::mt19937_64 random(5151);
    const auto digits = [&](int count) {
        std::string text;
        for (int i = 0; i < count; ++i)
            text += static_cast<char>('0' + random() % 10);
        return text;
    };
    const auto term = [&]() -> Number {
        const std::string sign = random() % 3 == 0 ? "-" : "";
        switch (random() % 7) {
        case 0: return Number::fromInteger(static_cast<int64_t>(random() % 2001) - 1000);
        case 1: return Number::fromInteger(static_cast<int64_t>(random()));  // up to the int64 limits
        case 2:  // money and the like: a few places
            return textToNumber(sign + digits(1 + static_cast<int>(random() % 12)) + "e-" + std::to_string(random() % 4));
        case 3:  // a short decimal at any scale
            return textToNumber(sign + digits(1 + static_cast<int>(random() % 15)) + "e-" + std::to_string(random() % 30));
        case 4: return textToNumber(sign + digits(20 + static_cast<int>(random() % 18)) + "e-" + std::to_string(random() % 40));
        case 5: return Number::fromDouble(std::ldexp(static_cast<double>(random() % (1ULL << 53)), -20));
        default: return Number::fromDouble(0.1 + 0.2);
        }
    };
    for (int round = 0; round < 20000; ++round) {
        const Number a = term(), b = term();
        EXPECT_EQ(form(addNumbers(a, b)), form(decimalSum(a, b, false))) << form(a) << " + " << form(b);
        EXPECT_EQ(form(subtractNumbers(a, b)), form(decimalSum(a, b, true))) << form(a) << " - " << form(b);
    }
    for (int sequence = 0; sequence < 2000; ++sequence) {
        NumberSum sum;
        Number expected = Number::fromInteger(0);
        std::string terms;
        for (int count = static_cast<int>(random() % 40); count > 0; --count) {
            const Number value = term();
            sum.add(value);
            expected = decimalSum(expected, value, false);
            terms += form(value) + "; ";
        }
        EXPECT_EQ(form(sum.total()), form(expected)) << terms;
    }
    // A partial sum past 38 digits is rounded as it is made, as adding term by term rounds it.
    NumberSum rounded;
    for (const char *text : {"1e-19", "6000000000000000001", "6000000000000000001", "-6000000000000000001"})
        rounded.add(textToNumber(text));
    EXPECT_EQ(numberToText(rounded.total()), "6000000000000000001");
}

TEST(NumberArithmetic, ModAndRemainderSigns)
{
    struct Case {
        double m, d;
        const char *mod, *remainder;
    } cases[] = {
        {11, 4, "3", "-1"},   {-11, 4, "-3", "1"}, {11, -4, "3", "-1"},
        {5.5, 2, "1.5", "-.5"}, {-5.5, 2, "-1.5", ".5"}, {10, 3, "1", "1"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numberToText(modNumbers(n(c.m), n(c.d))), c.mod) << c.m << " " << c.d;
        EXPECT_EQ(numberToText(remainderNumbers(n(c.m), n(c.d))), c.remainder) << c.m << " " << c.d;
    }
    EXPECT_EQ(numberToText(modNumbers(n(7), n(0))), "7");
}

TEST(NumberRounding, RoundAndTruncToPlaces)
{
    struct Case {
        double value;
        int places;
        const char *rounded, *truncated;
    } cases[] = {
        {2.675, 2, "2.68", "2.67"},   // decimal, not binary, halves
        {-2.5, 0, "-3", "-2"},
        {1234.5678, -2, "1200", "1200"},
        {1250, -2, "1300", "1200"},
        {-1250, -2, "-1300", "-1200"},
        {0.0004, 3, "0", "0"},
        {999.96, 1, "1000", "999.9"},
        {15, -1, "20", "10"},
        {4, -1, "0", "0"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(numberToText(roundNumber(n(c.value), c.places)), c.rounded) << c.value;
        EXPECT_EQ(numberToText(truncNumber(n(c.value), c.places)), c.truncated) << c.value;
    }
}

TEST(NumberPrecision, FitsDeclaredPrecisionAndScale)
{
    EXPECT_EQ(numberToText(fitPrecision(n(123.456), 5, 2)), "123.46");
    EXPECT_EQ(numberToText(fitPrecision(n(999.994), 5, 2)), "999.99");
    EXPECT_EQ(numberToText(fitPrecision(n(12345), 5, -2)), "12300");
    EXPECT_EQ(numberToText(fitPrecision(n(0.00012), 2, 5)), ".00012");
    EXPECT_EQ(numberToText(fitPrecision(n(1.5), 0, 0)), "2");  // INTEGER columns round
    for (auto [value, precision, scale] : {std::tuple{999.995, 5, 2}, {1000.0, 5, 2}, {100.0, 2, 0},
                                           {0.001, 2, 5}, {12345678.0, 5, -2}})
        EXPECT_EQ(errorCode([&] { fitPrecision(n(value), precision, scale); }), 1438) << value;
}

// Whole numbers are fitted by counting their digits: each side of every boundary, both signs.
TEST(NumberPrecision, WholeNumbersAtTheirDigitLimits)
{
    struct Case {
        int64_t value;
        int precision;
        int scale;
        bool fits;
    };
    const Case cases[] = {
        {99, 2, 0, true},    {100, 2, 0, false},   {-99, 2, 0, true},    {-100, 2, 0, false},
        {999, 5, 2, true},   {1000, 5, 2, false},  {0, 2, 2, true},      {1, 2, 2, false},
        {0, 0, 0, true},     {INT64_MAX, 0, 0, true},
        {999999999999999999, 18, 0, true},         {1000000000000000000, 18, 0, false},
        {-1000000000000000000, 19, 0, true},       {INT64_MIN, 19, 0, true},
        {INT64_MIN, 18, 0, false},
    };
    for (const Case &c : cases) {
        const Number value = Number::fromInteger(c.value);
        EXPECT_EQ(fitsAsItIs(value, c.precision, c.scale), c.fits) << c.value << " in " << c.precision;
        if (c.fits)
            EXPECT_EQ(fitPrecision(value, c.precision, c.scale).integer, c.value);
        else
            EXPECT_EQ(errorCode([&] { fitPrecision(value, c.precision, c.scale); }), 1438) << c.value;
    }
}

TEST(NumberFormat, ToCharModels)
{
    struct Case {
        double value;
        const char *format;
        const char *expected;
    } cases[] = {
        {123, "999", " 123"},
        {-123, "999", "-123"},
        {1234, "999", "####"},
        {0, "99.99", "   .00"},
        {0.1, "99.99", "   .10"},
        {-0.2, "99.99", "  -.20"},
        {0, "90.99", "  0.00"},
        {0, "9999", "    0"},
        {1234567.891, "999,999,999.99", "   1,234,567.89"},
        {1234.5, "9G999D99", " 1,234.50"},
        {5, "0009", " 0005"},
        {123.456, "999.999", " 123.456"},
        {123.456, "FM999.009", "123.456"},
        {123.45, "FM999.009", "123.45"},
        {123, "FM999.009", "123.00"},
        {1, "FM9.99", "1."},
        {1.5, "FM9.99", "1.5"},
        {-5, "$999", "  -$5"},
        {1234.5, "$9,999.99", " $1,234.50"},
        {5, "S999", "  +5"},
        {-5, "999S", "  5-"},
        {-5, "999MI", "  5-"},
        {5, "999MI", "  5 "},
        {-5, "999PR", "  <5>"},
        {5, "999PR", "   5 "},
        {0, "B999", "    "},
        {12.3, "99V9", " 123"},
        {123.456, "9.9EEEE", "  1.2E+02"},
        {123.456, "FM9.9EEEE", "1.2E+02"},
        {-0.00012, "9.99EEEE", " -1.20E-04"},
        {255, "XX", " FF"},
        {255, "xxxx", "   ff"},
        {10, "0X", " 0A"},
        {256, "XX", "###"},
        {1.005, "9.99", " 1.01"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatNumber(n(c.value), c.format), c.expected) << c.value << " / " << c.format;
    EXPECT_EQ(errorCode([] { formatNumber(n(1), "99A"); }), 1481);
    EXPECT_EQ(errorCode([] { formatNumber(n(1), "9.9.9"); }), 1481);
}

TEST(NumberFormat, ToNumberWithModel)
{
    EXPECT_EQ(numberToText(parseNumber("1,234.50", "9,999.99")), "1234.5");
    EXPECT_EQ(numberToText(parseNumber("$1,234.50", "$9,999.99")), "1234.5");
    EXPECT_EQ(numberToText(parseNumber("<42>", "99PR")), "-42");
    EXPECT_EQ(numberToText(parseNumber("42-", "99MI")), "-42");
    EXPECT_EQ(numberToText(parseNumber("FF", "XX")), "255");
    EXPECT_EQ(numberToText(parseNumber("-7", "9")), "-7");
    for (auto [text, format] : {std::pair{"12345", "999"}, {"1.234", "9.99"}, {"12a", "999"}, {"GG", "XX"}})
        EXPECT_EQ(errorCode([&] { parseNumber(text, format); }), 1722) << text << " / " << format;
}
