#pragma once
#include <string>
#include <string_view>

#include "localdb/types/value.h"

namespace localdb {

// Checks the fields of a date (ORA-01841 year, ORA-01843 month, ORA-01847 day of month,
// ORA-01850 hour, ORA-01851 minute, ORA-01852 second) and returns it unchanged.
const DateTime &validateDateTime(const DateTime &value);
DateTime makeDateTime(int year, int month, int day, int hour = 0, int minute = 0,
                      int second = 0, int nanosecond = 0);

// ADD_MONTHS: the last day of a month maps to the last day of the target month, other
// days are capped at the target month's length.
DateTime addMonths(const DateTime &value, int months);
// MONTHS_BETWEEN(later, earlier): whole when both days are equal or both are month ends,
// else the day difference counts in 31-day months (time of day included).
double monthsBetween(const DateTime &left, const DateTime &right);
DateTime lastDay(const DateTime &value);
// NEXT_DAY: the first named weekday after the date (English names or abbreviations);
// ORA-01846 not a valid day of the week.
DateTime nextDay(const DateTime &value, std::string_view dayName);

// TRUNC and ROUND of a date to a format unit ('DD', 'MM', 'YYYY', 'Q', 'HH24', 'MI', 'DAY',
// 'IW', 'WW', 'W', 'CC', 'DDD', 'J' and their synonyms); ORA-01899 bad precision
// specifier for an unknown unit. The result has no fraction of a second.
DateTime truncDate(const DateTime &value, std::string_view unit = "DD");
DateTime roundDate(const DateTime &value, std::string_view unit = "DD");

// TIMESTAMP(precision): the fraction of a second rounded to `precision` digits (0..9); ORA-01841
// when that passes 9999-12-31.
DateTime roundFraction(const DateTime &value, int precision);
// INTERVAL DAY TO SECOND(precision): the same, half away from zero.
IntervalDS roundFraction(IntervalDS value, int precision);

// left - right in days, with the time of day as a fraction.
double daysBetween(const DateTime &left, const DateTime &right);
IntervalDS timestampDifference(const DateTime &left, const DateTime &right);
DateTime addInterval(const DateTime &value, IntervalDS interval);

// An interval is kept in 64 bits of nanoseconds (about 106,751 days either way); a result
// beyond that is "ORA-01873: the leading precision of the interval is too small".
IntervalDS intervalOf(long double nanoseconds);
IntervalDS intervalSum(IntervalDS left, IntervalDS right);
IntervalDS intervalNegated(IntervalDS interval);

// NUMTODSINTERVAL(n, 'DAY'|'HOUR'|'MINUTE'|'SECOND'); ORA-01760 for another unit.
IntervalDS numToDsInterval(double amount, std::string_view unit);
// +000000001 02:03:04.000000 (sign, 9 digits of days, 6 of fractions).
std::string intervalText(IntervalDS value);
// Reads the same form back (TO_DSINTERVAL); ORA-01867 the interval is invalid.
IntervalDS parseInterval(std::string_view text);
// An INTERVAL literal: its text and qualifier ("DAY TO SECOND", "SECOND(9)", ...).
IntervalDS intervalLiteral(const std::string &text, const std::string &qualifier);

// Oracle's date format models. formatDateTime is TO_CHAR(date, fmt); parseDateTime is
// TO_DATE / TO_TIMESTAMP(text, fmt) with Oracle's lenient rules; fields the model leaves
// out default to the first day of `now`'s month at midnight. ORA-01821 for a bad model.
std::string formatDateTime(const DateTime &value, std::string_view format,
                           bool isTimestamp = false);
DateTime parseDateTime(std::string_view text, std::string_view format, const DateTime &now,
                       bool isTimestamp = false);
// Rejects a model that TO_CHAR or TO_DATE would refuse (ALTER SESSION SET NLS_DATE_FORMAT); a
// TIMESTAMP's model (NLS_TIMESTAMP_FORMAT) may show the fraction as well.
void validateDateFormat(std::string_view format, bool isTimestamp = false);

// Julian day number as the J element shows it (1 = 1 January 4712 BC).
int64_t julianDay(const DateTime &value);

}  // namespace localdb
