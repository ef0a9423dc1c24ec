#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "localdb/types/value.h"

namespace localdb {

// NUMBER as TO_CHAR shows it without a format: no leading zero before the point (".5",
// "-.5"), every digit, and the exponent form past 40 digits before the point or 64 characters
// after it.
std::string numberToText(const Number &value);
// Implicit text -> NUMBER: blanks around are allowed, an exponent too; ORA-01722 otherwise.
Number textToNumber(std::string_view text);
std::optional<Number> tryTextToNumber(std::string_view text);

// TO_CHAR(number, fmt) with 9 0 , . G D $ S MI PR FM EEEE X B V and '#' on overflow;
// ORA-01481 invalid number format model.
std::string formatNumber(const Number &value, std::string_view format);
// TO_NUMBER(text, fmt); ORA-01722 when the text does not fit the model.
Number parseNumber(std::string_view text, std::string_view format);

// ROUND / TRUNC to `places` digits after the point (negative: before it). Rounding is half
// away from zero, as Oracle rounds.
Number roundNumber(const Number &value, int places = 0);
Number truncNumber(const Number &value, int places = 0);
// Fits a value into NUMBER(precision, scale): rounds to the scale, then ORA-01438 when
// more integer digits remain than precision - scale allows. precision 0: no limit.
Number fitPrecision(const Number &value, int precision, int scale);
// Whether fitPrecision leaves the value as it is: a whole number with few enough digits.
bool fitsAsItIs(const Number &value, int precision, int scale);

// A computed double (SQRT, LN, ...) as a NUMBER of its 15 reliable significant digits.
Number decimalNumber(double value);

// Exact decimal arithmetic, rounded to 38 significant digits (ORA-01426 past the range);
// whole numbers within 64 bits stay integer work.
int compareNumbers(const Number &left, const Number &right);
Number addNumbers(const Number &left, const Number &right);
Number subtractNumbers(const Number &left, const Number &right);
Number multiplyNumbers(const Number &left, const Number &right);
Number divideNumbers(const Number &left, const Number &right);  // ORA-01476 for 0
// MOD: the sign follows the dividend, MOD(m, 0) = m.
Number modNumbers(const Number &left, const Number &right);
// REMAINDER: m - n * ROUND(m / n).
Number remainderNumbers(const Number &left, const Number &right);
// SUM's running total: the same result as adding each term with addNumbers, with integers and
// decimals of up to 15 digits added as one 128-bit coefficient while the sum stays below 38
// digits.
class NumberSum {
public:
    void add(const Number &value);
    Number total() const;

private:
    __int128 m_coefficient = 0;  // the sum is m_coefficient x 10^-m_scale ...
    int m_scale = 0;
    std::optional<Number> m_decimal;  // ... until a term or the sum leaves that form
};

bool isZero(const Number &value);
int signOf(const Number &value);

}  // namespace localdb
