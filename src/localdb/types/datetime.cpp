#include "localdb/types/datetime.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "localdb/error.h"
#include "localdb/types/storage.h"
#include "localdb/types/text.h"

namespace localdb {

namespace {

const std::array<const char *, 12> kMonthNames = {"JANUARY", "FEBRUARY", "MARCH",     "APRIL",
                                                  "MAY",     "JUNE",     "JULY",      "AUGUST",
                                                  "SEPTEMBER", "OCTOBER", "NOVEMBER", "DECEMBER"};
const std::array<const char *, 7> kDayNames = {"SUNDAY",   "MONDAY", "TUESDAY", "WEDNESDAY",
                                               "THURSDAY", "FRIDAY", "SATURDAY"};
const std::array<const char *, 12> kRomanMonths = {"I",   "II",   "III", "IV", "V",  "VI",
                                                   "VII", "VIII", "IX",  "X",  "XI", "XII"};
constexpr int64_t kJulianDayOfEpoch = 2440588;  // J of 1970-01-01

[[noreturn]] void badFormat() { raise(1821); }

int dayOfYear(const DateTime &value)
{
    return static_cast<int>(daysFromCivil(value.year, value.month, value.day) -
                            daysFromCivil(value.year, 1, 1)) + 1;
}

int64_t dayNumber(const DateTime &value) { return daysFromCivil(value.year, value.month, value.day); }

DateTime fromDayNumber(int64_t days)
{
    DateTime result;
    civilFromDays(days, result.year, result.month, result.day);
    return result;
}

// ISO 8601: weeks start on Monday, week 1 holds the year's first Thursday.
int64_t isoYearStart(int year)
{
    int64_t jan4 = daysFromCivil(year, 1, 4);
    int weekday = static_cast<int>(((jan4 % 7) + 7 + 3) % 7);  // 0 = Monday
    return jan4 - weekday;
}

int isoYear(const DateTime &value)
{
    int64_t days = dayNumber(value);
    if (days >= isoYearStart(value.year + 1))
        return value.year + 1;
    if (days < isoYearStart(value.year))
        return value.year - 1;
    return value.year;
}

int isoWeek(const DateTime &value)
{
    return static_cast<int>((dayNumber(value) - isoYearStart(isoYear(value))) / 7) + 1;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Validation and arithmetic

const DateTime &validateDateTime(const DateTime &value)
{
    if (value.year < -4712 || value.year > 9999 || value.year == 0)
        raise(1841);
    if (value.month < 1 || value.month > 12)
        raise(1843);
    if (value.day < 1 || value.day > 31)
        raise(1847);
    if (value.day > daysInMonth(value.year, value.month))
        raise(1839);
    if (value.hour < 0 || value.hour > 23)
        raise(1850);
    if (value.minute < 0 || value.minute > 59)
        raise(1851);
    if (value.second < 0 || value.second > 59)
        raise(1852);
    return value;
}

DateTime makeDateTime(int year, int month, int day, int hour, int minute, int second, int nanosecond)
{
    DateTime value{year, month, day, hour, minute, second, nanosecond};
    return validateDateTime(value);
}

DateTime addMonths(const DateTime &value, int months)
{
    int64_t index = static_cast<int64_t>(value.year) * 12 + (value.month - 1) + months;
    DateTime result = value;
    result.year = static_cast<int>(index >= 0 ? index / 12 : (index - 11) / 12);
    result.month = static_cast<int>(index - static_cast<int64_t>(result.year) * 12) + 1;
    if (value.year > 0 && result.year <= 0)
        --result.year;  // no year 0
    int last = daysInMonth(result.year, result.month);
    if (value.day == daysInMonth(value.year, value.month) || value.day > last)
        result.day = last;
    if (result.year < -4712 || result.year > 9999)
        raise(1841);
    return result;
}

double monthsBetween(const DateTime &left, const DateTime &right)
{
    int months = (left.year - right.year) * 12 + (left.month - right.month);
    bool leftLast = left.day == daysInMonth(left.year, left.month);
    bool rightLast = right.day == daysInMonth(right.year, right.month);
    if (left.day == right.day || (leftLast && rightLast))
        return months;
    auto secondsOfDay = [](const DateTime &v) {
        return v.day * 86400.0 + v.hour * 3600.0 + v.minute * 60.0 + v.second;
    };
    return months + (secondsOfDay(left) - secondsOfDay(right)) / (31.0 * 86400.0);
}

DateTime lastDay(const DateTime &value)
{
    DateTime result = value;
    result.day = daysInMonth(value.year, value.month);
    return result;
}

namespace {

int weekdayFromName(std::string_view name)
{
    std::string wanted = upperAscii(std::string(name));
    while (!wanted.empty() && wanted.back() == ' ')
        wanted.pop_back();
    for (int i = 0; i < 7; ++i) {
        std::string full = kDayNames[i];
        if (wanted == full || (wanted.size() >= 3 && full.compare(0, wanted.size(), wanted) == 0))
            return i;
    }
    raise(1846);
}

}  // namespace

DateTime nextDay(const DateTime &value, std::string_view dayName)
{
    int wanted = weekdayFromName(dayName);
    int current = dayOfWeek(value.year, value.month, value.day);
    int ahead = (wanted - current + 7) % 7;
    DateTime result = fromDayNumber(dayNumber(value) + (ahead == 0 ? 7 : ahead));
    result.hour = value.hour;
    result.minute = value.minute;
    result.second = value.second;
    return result;
}

namespace {

enum class DateUnit { Century, Year, IsoYear, Quarter, Month, Week, IsoWeek, MonthWeek, Day,
                      WeekStart, Hour, Minute };

DateUnit dateUnit(std::string_view text)
{
    std::string unit = upperAscii(std::string(text));
    if (unit == "CC" || unit == "SCC")
        return DateUnit::Century;
    if (unit == "SYYYY" || unit == "YYYY" || unit == "YEAR" || unit == "SYEAR" || unit == "YYY" ||
        unit == "YY" || unit == "Y")
        return DateUnit::Year;
    if (unit == "IYYY" || unit == "IYY" || unit == "IY" || unit == "I")
        return DateUnit::IsoYear;
    if (unit == "Q")
        return DateUnit::Quarter;
    if (unit == "MONTH" || unit == "MON" || unit == "MM" || unit == "RM")
        return DateUnit::Month;
    if (unit == "WW")
        return DateUnit::Week;
    if (unit == "IW")
        return DateUnit::IsoWeek;
    if (unit == "W")
        return DateUnit::MonthWeek;
    if (unit == "DDD" || unit == "DD" || unit == "J")
        return DateUnit::Day;
    if (unit == "DAY" || unit == "DY" || unit == "D")
        return DateUnit::WeekStart;
    if (unit == "HH" || unit == "HH12" || unit == "HH24")
        return DateUnit::Hour;
    if (unit == "MI")
        return DateUnit::Minute;
    raise(1899);
}

DateTime startOfDay(int64_t days) { return fromDayNumber(days); }

// Start of the unit's period holding `value`, and the start of the next period.
std::pair<DateTime, DateTime> periodOf(const DateTime &value, DateUnit unit)
{
    int64_t today = dayNumber(value);
    switch (unit) {
    case DateUnit::Century: {
        int first = value.year > 0 ? (value.year - 1) / 100 * 100 + 1 : value.year;
        DateTime start = makeDateTime(first, 1, 1);
        return {start, addMonths(start, 1200)};
    }
    case DateUnit::Year: {
        DateTime start{value.year, 1, 1};
        return {start, addMonths(start, 12)};
    }
    case DateUnit::IsoYear: {
        int year = isoYear(value);
        return {startOfDay(isoYearStart(year)), startOfDay(isoYearStart(year + 1))};
    }
    case DateUnit::Quarter: {
        DateTime start{value.year, (value.month - 1) / 3 * 3 + 1, 1};
        return {start, addMonths(start, 3)};
    }
    case DateUnit::Month: {
        DateTime start{value.year, value.month, 1};
        return {start, addMonths(start, 1)};
    }
    case DateUnit::Week: {
        int64_t first = daysFromCivil(value.year, 1, 1);
        int64_t start = first + (today - first) / 7 * 7;
        return {startOfDay(start), startOfDay(start + 7)};
    }
    case DateUnit::IsoWeek: {
        int64_t start = today - ((today % 7 + 7 + 3) % 7);
        return {startOfDay(start), startOfDay(start + 7)};
    }
    case DateUnit::MonthWeek: {
        int64_t first = daysFromCivil(value.year, value.month, 1);
        int64_t start = first + (today - first) / 7 * 7;
        return {startOfDay(start), startOfDay(start + 7)};
    }
    case DateUnit::Day:
        return {startOfDay(today), startOfDay(today + 1)};
    case DateUnit::WeekStart: {
        int64_t start = today - dayOfWeek(value.year, value.month, value.day);
        return {startOfDay(start), startOfDay(start + 7)};
    }
    case DateUnit::Hour: {
        DateTime start = startOfDay(today);
        start.hour = value.hour;
        return {start, fromMicroseconds(toMicroseconds(start) + 3600 * kMicrosPerSecond)};
    }
    case DateUnit::Minute: {
        DateTime start = startOfDay(today);
        start.hour = value.hour;
        start.minute = value.minute;
        return {start, fromMicroseconds(toMicroseconds(start) + 60 * kMicrosPerSecond)};
    }
    }
    return {value, value};
}

}  // namespace

DateTime truncDate(const DateTime &value, std::string_view unit)
{
    return periodOf(value, dateUnit(unit)).first;
}

DateTime roundDate(const DateTime &value, std::string_view unit)
{
    DateUnit kind = dateUnit(unit);
    auto [start, next] = periodOf(value, kind);
    DateTime whole = value;
    whole.nanosecond = 0;
    // Years round up from 1 July, months and quarters from the 16th day: Oracle's own
    // midpoints rather than the arithmetic middle of the period.
    bool up = false;
    switch (kind) {
    case DateUnit::Century: up = (value.year > 0 ? (value.year - 1) % 100 : 0) >= 50; break;
    case DateUnit::Year: up = value.month >= 7; break;
    case DateUnit::Quarter: up = (value.month - start.month) * 100 + value.day >= 116; break;
    case DateUnit::Month: up = value.day >= 16; break;
    default:
        up = toMicroseconds(whole) - toMicroseconds(start) >=
             toMicroseconds(next) - toMicroseconds(whole);
        break;
    }
    return up ? next : start;
}

DateTime roundFraction(const DateTime &value, int precision)
{
    int64_t unit = 1;
    for (int i = precision; i < 9; ++i)
        unit *= 10;
    int64_t nanos = (value.nanosecond + unit / 2) / unit * unit;
    DateTime result = value;
    if (nanos < 1000000000) {
        result.nanosecond = static_cast<int>(nanos);
        return result;
    }
    result.nanosecond = 0;
    result = fromMicroseconds(toMicroseconds(result) + kMicrosPerSecond);
    if (result.year > 9999)
        raise(1841);
    return result;
}

IntervalDS roundFraction(IntervalDS value, int precision)
{
    int64_t unit = 1;
    for (int i = precision; i < 9; ++i)
        unit *= 10;
    const __int128 nanoseconds = value.nanoseconds;
    const __int128 rounded = (nanoseconds + (nanoseconds < 0 ? -unit / 2 : unit / 2)) / unit * unit;
    return intervalOf(static_cast<long double>(rounded));
}

double daysBetween(const DateTime &left, const DateTime &right)
{
    return static_cast<double>(toMicroseconds(left) - toMicroseconds(right)) / kMicrosPerDay;
}

IntervalDS timestampDifference(const DateTime &left, const DateTime &right)
{
    const int64_t micros = toMicroseconds(left) - toMicroseconds(right);
    return intervalOf(static_cast<long double>(micros) * 1000 + (left.nanosecond % 1000) - (right.nanosecond % 1000));
}

DateTime addInterval(const DateTime &value, IntervalDS interval)
{
    int64_t nanos = value.nanosecond % 1000 + interval.nanoseconds % 1000;
    int64_t micros = toMicroseconds(value) + interval.nanoseconds / 1000;
    if (nanos < 0) {
        nanos += 1000;
        --micros;
    } else if (nanos >= 1000) {
        nanos -= 1000;
        ++micros;
    }
    DateTime result = fromMicroseconds(micros);
    result.nanosecond += static_cast<int>(nanos);
    if (result.year < -4712 || result.year > 9999)
        raise(1841);
    return result;
}

namespace {

[[noreturn]] void intervalTooLarge()
{
    raise(1873);
}

}  // namespace

IntervalDS intervalOf(long double nanoseconds)
{
    const long double rounded = std::round(nanoseconds);
    // The open bound: 2^63 itself is one past INT64_MAX.
    if (!(rounded > -9223372036854775807.0L && rounded < 9223372036854775807.0L))
        intervalTooLarge();
    return {static_cast<int64_t>(rounded)};
}

IntervalDS intervalSum(IntervalDS left, IntervalDS right)
{
    IntervalDS sum;
    if (__builtin_add_overflow(left.nanoseconds, right.nanoseconds, &sum.nanoseconds) ||
        sum.nanoseconds == INT64_MIN)
        intervalTooLarge();
    return sum;
}

IntervalDS intervalNegated(IntervalDS interval)
{
    if (interval.nanoseconds == INT64_MIN)
        intervalTooLarge();
    return {-interval.nanoseconds};
}

IntervalDS numToDsInterval(double amount, std::string_view unit)
{
    std::string name = upperAscii(std::string(unit));
    while (!name.empty() && name.back() == ' ')
        name.pop_back();
    double nanosPerUnit = 0;
    if (name == "DAY")
        nanosPerUnit = 86400e9;
    else if (name == "HOUR")
        nanosPerUnit = 3600e9;
    else if (name == "MINUTE")
        nanosPerUnit = 60e9;
    else if (name == "SECOND")
        nanosPerUnit = 1e9;
    else
        raise(1760);
    return intervalOf(static_cast<long double>(amount) * nanosPerUnit);
}

std::string intervalText(IntervalDS value)
{
    int64_t nanos = value.nanoseconds;
    bool negative = nanos < 0;
    uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(nanos) : static_cast<uint64_t>(nanos);
    // Six digits of fraction, or nine where the interval goes below a microsecond.
    const bool nanoseconds = magnitude % 1000 != 0;
    const uint64_t fraction = nanoseconds ? magnitude : (magnitude + 500) / 1000;
    const uint64_t perSecond = nanoseconds ? 1000000000 : 1000000;
    uint64_t seconds = fraction / perSecond;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%c%09llu %02llu:%02llu:%02llu.%0*llu", negative ? '-' : '+',
                  static_cast<unsigned long long>(seconds / 86400),
                  static_cast<unsigned long long>(seconds / 3600 % 24),
                  static_cast<unsigned long long>(seconds / 60 % 60),
                  static_cast<unsigned long long>(seconds % 60), nanoseconds ? 9 : 6,
                  static_cast<unsigned long long>(fraction % perSecond));
    return buffer;
}

IntervalDS parseInterval(std::string_view input)
{
    std::string text(input);
    size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos)
        raise(1867);
    const char *p = text.c_str() + start;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    long long days = 0, hours = 0, minutes = 0;
    double seconds = 0;
    int consumed = 0;
    if (std::sscanf(p, "%lld %lld:%lld:%lf%n", &days, &hours, &minutes, &seconds, &consumed) != 4 ||
        hours > 23 || minutes > 59 || seconds >= 60 || days < 0 || hours < 0 || minutes < 0 ||
        seconds < 0)
        raise(1867);
    for (const char *rest = p + consumed; *rest; ++rest)
        if (*rest != ' ')
            raise(1867);
    const long double nanos = ((static_cast<long double>(days) * 24 + hours) * 60 + minutes) * 60 * 1e9L +
                              std::round(static_cast<long double>(seconds) * 1e9L);
    return intervalOf(negative ? -nanos : nanos);
}

IntervalDS intervalLiteral(const std::string &text, const std::string &qualifier)
{
    const std::string unit = qualifier.substr(0, qualifier.find_first_of(" ("));
    return unit == "DAY" && text.find(' ') != std::string::npos ? parseInterval(text)
                                                                : numToDsInterval(std::stod(text), unit);
}

int64_t julianDay(const DateTime &value) { return dayNumber(value) + kJulianDayOfEpoch; }

// ---------------------------------------------------------------------------------------
// Format models

namespace {

enum class Element {
    Literal,   // punctuation or quoted text, kept in `text`
    FillMode, Exact,
    SignedYear, Year4, Year3, Year2, Year1, RoundYear4, RoundYear2, IsoYear4, Century, SignedCentury,
    MonthNumber, MonthName, MonthAbbrev, RomanMonth,
    DayOfMonth, DayOfYear, DayName, DayAbbrev, DayOfWeek,
    Hour12, Hour24, Minute, Second, SecondsOfDay, Fraction,
    Meridian, MeridianDots, Era, EraDots,
    Julian, Quarter, WeekOfYear, IsoWeekOfYear, WeekOfMonth, Radix,
};

enum class Case { Upper, Capital, Lower };

struct FormatToken {
    Element element = Element::Literal;
    std::string text;   // the literal, or the element as spelt
    Case letterCase = Case::Upper;
    int digits = 0;     // FFn precision (0: the default)
    bool ordinal = false;          // TH suffix
    bool ordinalLower = false;
};

struct ElementSpelling {
    const char *name;
    Element element;
};

// Longest spellings first so that a prefix does not win over the whole element.
const ElementSpelling kElements[] = {
    {"SYYYY", Element::SignedYear}, {"YYYY", Element::Year4},     {"YYY", Element::Year3},
    {"YY", Element::Year2},         {"Y", Element::Year1},        {"RRRR", Element::RoundYear4},
    {"RR", Element::RoundYear2},    {"IYYY", Element::IsoYear4},  {"SCC", Element::SignedCentury},
    {"CC", Element::Century},       {"MONTH", Element::MonthName}, {"MON", Element::MonthAbbrev},
    {"MM", Element::MonthNumber},   {"RM", Element::RomanMonth},  {"DDD", Element::DayOfYear},
    {"DD", Element::DayOfMonth},    {"DAY", Element::DayName},    {"DY", Element::DayAbbrev},
    {"D", Element::DayOfWeek},      {"HH24", Element::Hour24},    {"HH12", Element::Hour12},
    {"HH", Element::Hour12},        {"MI", Element::Minute},      {"SSSSS", Element::SecondsOfDay},
    {"SS", Element::Second},        {"FF", Element::Fraction},    {"A.M.", Element::MeridianDots},
    {"P.M.", Element::MeridianDots}, {"AM", Element::Meridian},   {"PM", Element::Meridian},
    {"B.C.", Element::EraDots},     {"A.D.", Element::EraDots},   {"BC", Element::Era},
    {"AD", Element::Era},           {"J", Element::Julian},       {"Q", Element::Quarter},
    {"WW", Element::WeekOfYear},    {"IW", Element::IsoWeekOfYear}, {"W", Element::WeekOfMonth},
    {"X", Element::Radix},          {"FM", Element::FillMode},    {"FX", Element::Exact},
};

bool isPunctuation(char c)
{
    return c == '-' || c == '/' || c == ',' || c == '.' || c == ';' || c == ':' || c == ' ';
}

bool matchesNoCase(std::string_view text, size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (size_t i = 0; i < word.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

Case caseOf(std::string_view spelt)
{
    if (spelt.empty() || std::islower(static_cast<unsigned char>(spelt[0])))
        return Case::Lower;
    if (spelt.size() > 1 && std::islower(static_cast<unsigned char>(spelt[1])))
        return Case::Capital;
    return Case::Upper;
}

bool isNumericElement(Element e)
{
    switch (e) {
    case Element::SignedYear: case Element::Year4: case Element::Year3: case Element::Year2:
    case Element::Year1: case Element::RoundYear4: case Element::RoundYear2: case Element::IsoYear4:
    case Element::Century: case Element::SignedCentury: case Element::MonthNumber:
    case Element::DayOfMonth: case Element::DayOfYear: case Element::DayOfWeek:
    case Element::Hour12: case Element::Hour24: case Element::Minute: case Element::Second:
    case Element::SecondsOfDay: case Element::Fraction: case Element::Julian: case Element::Quarter:
    case Element::WeekOfYear: case Element::IsoWeekOfYear: case Element::WeekOfMonth:
        return true;
    default:
        return false;
    }
}

std::vector<FormatToken> tokenizeDateFormat(std::string_view format)
{
    std::vector<FormatToken> tokens;
    size_t i = 0;
    while (i < format.size()) {
        char c = format[i];
        if (c == '"') {
            size_t end = format.find('"', i + 1);
            if (end == std::string_view::npos)
                badFormat();
            tokens.push_back({Element::Literal, std::string(format.substr(i + 1, end - i - 1))});
            i = end + 1;
            continue;
        }
        if (isPunctuation(c)) {
            tokens.push_back({Element::Literal, std::string(1, c)});
            ++i;
            continue;
        }
        const ElementSpelling *found = nullptr;
        for (const ElementSpelling &spelling : kElements) {
            if (matchesNoCase(format, i, spelling.name)) {
                found = &spelling;
                break;
            }
        }
        if (!found)
            badFormat();
        FormatToken token;
        token.element = found->element;
        size_t length = std::string_view(found->name).size();
        token.text = std::string(format.substr(i, length));
        token.letterCase = caseOf(token.text);
        i += length;
        if (token.element == Element::Fraction && i < format.size() && format[i] >= '1' &&
            format[i] <= '9')
            token.digits = format[i++] - '0';
        if (isNumericElement(token.element) && matchesNoCase(format, i, "TH")) {
            token.ordinal = true;
            token.ordinalLower = std::islower(static_cast<unsigned char>(format[i])) != 0;
            i += 2;
        }
        tokens.push_back(std::move(token));
    }
    return tokens;
}

std::string applyCase(std::string_view text, Case letterCase)
{
    std::string result(text);
    for (size_t k = 0; k < result.size(); ++k) {
        unsigned char c = static_cast<unsigned char>(result[k]);
        bool upperHere = letterCase == Case::Upper || (letterCase == Case::Capital && k == 0);
        result[k] = static_cast<char>(upperHere ? std::toupper(c) : std::tolower(c));
    }
    return result;
}

std::string ordinalSuffix(int64_t number)
{
    int64_t lastTwo = std::llabs(number) % 100;
    if (lastTwo >= 11 && lastTwo <= 13)
        return "TH";
    switch (lastTwo % 10) {
    case 1: return "ST";
    case 2: return "ND";
    case 3: return "RD";
    default: return "TH";
    }
}

std::string padNumber(int64_t number, int width, bool fillMode)
{
    std::string digits = std::to_string(std::llabs(number));
    if (!fillMode && static_cast<int>(digits.size()) < width)
        digits.insert(0, width - digits.size(), '0');
    return digits;
}

std::string padName(const std::string &name, size_t width, bool fillMode)
{
    if (fillMode || name.size() >= width)
        return name;
    return name + std::string(width - name.size(), ' ');
}

struct NumericField {
    int64_t value;
    int width;
};

NumericField numericFieldOf(Element element, const DateTime &value)
{
    int yearAbs = std::abs(value.year);
    switch (element) {
    case Element::SignedYear:
    case Element::Year4:
    case Element::RoundYear4: return {yearAbs, 4};
    case Element::Year3: return {yearAbs % 1000, 3};
    case Element::Year2:
    case Element::RoundYear2: return {yearAbs % 100, 2};
    case Element::Year1: return {yearAbs % 10, 1};
    case Element::IsoYear4: return {std::abs(isoYear(value)), 4};
    case Element::Century:
    case Element::SignedCentury: return {(yearAbs + 99) / 100, 2};
    case Element::MonthNumber: return {value.month, 2};
    case Element::DayOfMonth: return {value.day, 2};
    case Element::DayOfYear: return {dayOfYear(value), 3};
    case Element::DayOfWeek: return {dayOfWeek(value.year, value.month, value.day) + 1, 1};
    case Element::Hour12: return {value.hour % 12 == 0 ? 12 : value.hour % 12, 2};
    case Element::Hour24: return {value.hour, 2};
    case Element::Minute: return {value.minute, 2};
    case Element::Second: return {value.second, 2};
    case Element::SecondsOfDay: return {value.hour * 3600 + value.minute * 60 + value.second, 5};
    case Element::Julian: return {julianDay(value), 7};
    case Element::Quarter: return {(value.month + 2) / 3, 1};
    case Element::WeekOfYear: return {(dayOfYear(value) - 1) / 7 + 1, 2};
    case Element::IsoWeekOfYear: return {isoWeek(value), 2};
    case Element::WeekOfMonth: return {(value.day - 1) / 7 + 1, 1};
    default: return {0, 0};
    }
}

std::string formatFraction(const DateTime &value, int digits)
{
    char buffer[16];
    std::snprintf(buffer, sizeof buffer, "%09d", value.nanosecond);
    return std::string(buffer, digits);
}

std::string formatToken(const FormatToken &token, const DateTime &value, bool fillMode,
                        bool isTimestamp)
{
    switch (token.element) {
    case Element::Literal: return token.text;
    case Element::FillMode:
    case Element::Exact: return {};
    case Element::MonthName:
        return applyCase(padName(kMonthNames[value.month - 1], 9, fillMode), token.letterCase);
    case Element::MonthAbbrev:
        return applyCase(std::string(kMonthNames[value.month - 1], 3), token.letterCase);
    case Element::RomanMonth:
        return applyCase(padName(kRomanMonths[value.month - 1], 4, fillMode), token.letterCase);
    case Element::DayName: {
        int weekday = dayOfWeek(value.year, value.month, value.day);
        return applyCase(padName(kDayNames[weekday], 9, fillMode), token.letterCase);
    }
    case Element::DayAbbrev: {
        int weekday = dayOfWeek(value.year, value.month, value.day);
        return applyCase(std::string(kDayNames[weekday], 3), token.letterCase);
    }
    case Element::Meridian:
        return applyCase(value.hour < 12 ? "AM" : "PM", token.letterCase);
    case Element::MeridianDots:
        return applyCase(value.hour < 12 ? "A.M." : "P.M.", token.letterCase);
    case Element::Era: return applyCase(value.year < 0 ? "BC" : "AD", token.letterCase);
    case Element::EraDots: return applyCase(value.year < 0 ? "B.C." : "A.D.", token.letterCase);
    case Element::Radix: return ".";
    case Element::Fraction:
        if (!isTimestamp)
            badFormat();  // a DATE has no fractional seconds to show
        // FF alone: six digits, or nine where the value goes below a microsecond.
        return formatFraction(value, token.digits != 0 ? token.digits : value.nanosecond % 1000 != 0 ? 9 : 6);
    default: break;
    }
    NumericField field = numericFieldOf(token.element, value);
    std::string text = padNumber(field.value, field.width, fillMode);
    if (token.element == Element::SignedYear || token.element == Element::SignedCentury)
        text.insert(0, value.year < 0 ? "-" : (fillMode ? "" : " "));
    if (token.ordinal) {
        std::string suffix = ordinalSuffix(field.value);
        text += token.ordinalLower ? applyCase(suffix, Case::Lower) : suffix;
    }
    return text;
}

// Rows of a query are shown in one session format after another, so the last few models
// are kept tokenized per thread.
const std::vector<FormatToken> &cachedTokens(std::string_view format)
{
    struct Entry {
        std::string format;
        std::vector<FormatToken> tokens;
    };
    thread_local std::array<Entry, 4> cache;
    thread_local size_t next = 0;
    for (const Entry &entry : cache)
        if (!entry.format.empty() && entry.format == format)
            return entry.tokens;
    Entry &slot = cache[next];
    next = (next + 1) % cache.size();
    slot.tokens = tokenizeDateFormat(format);  // may throw: the slot keeps no stale format
    slot.format = std::string(format);
    return slot.tokens;
}

}  // namespace

std::string formatDateTime(const DateTime &value, std::string_view format, bool isTimestamp)
{
    const std::vector<FormatToken> &tokens = cachedTokens(format);
    std::string result;
    bool fillMode = false;
    for (const FormatToken &token : tokens) {
        if (token.element == Element::FillMode)
            fillMode = !fillMode;
        result += formatToken(token, value, fillMode, isTimestamp);
    }
    return result;
}

void validateDateFormat(std::string_view format, bool isTimestamp)
{
    std::vector<FormatToken> tokens = tokenizeDateFormat(format);
    for (const FormatToken &token : tokens)
        if (token.element == Element::Fraction && !isTimestamp)
            badFormat();  // DATE values have no fractional seconds
}

// ---------------------------------------------------------------------------------------
// Parsing (TO_DATE, TO_TIMESTAMP)

namespace {

struct ParsedFields {
    std::optional<int> year, month, day, hour, minute, second, dayOfYear, secondsOfDay;
    std::optional<int64_t> julian;
    std::optional<int> nanosecond;
    std::optional<bool> afternoon;
    std::optional<bool> beforeChrist;
    bool hour12 = false;
};

class DateParser {
public:
    DateParser(std::string_view text, const DateTime &now, bool isTimestamp)
        : m_text(text), m_now(now), m_isTimestamp(isTimestamp)
    {
    }

    DateTime parse(const std::vector<FormatToken> &tokens);

private:
    bool atEnd() const { return m_pos >= m_text.size(); }
    char peek() const { return atEnd() ? '\0' : m_text[m_pos]; }
    void skipBlanks()
    {
        while (!atEnd() && m_text[m_pos] == ' ')
            ++m_pos;
    }

    void parseToken(const FormatToken &token, const FormatToken *next);
    void matchLiteral(const std::string &literal, const FormatToken *next);
    int64_t readNumber(int maxWidth, bool allowSign = false);
    int readName(const char *const *names, size_t count, int abbreviation, int error);
    void readMeridian();
    void readEra();
    DateTime assemble() const;
    template <typename T>
    void setOnce(std::optional<T> &field, T value)
    {
        if (field)
            raise(1810);
        field = value;
    }

    std::string_view m_text;
    size_t m_pos = 0;
    DateTime m_now;
    bool m_isTimestamp;
    bool m_exact = false;
    bool m_fillMode = false;
    ParsedFields m_fields;
};

bool isTimeElement(Element e)
{
    switch (e) {
    case Element::Hour12: case Element::Hour24: case Element::Minute: case Element::Second:
    case Element::SecondsOfDay: case Element::Fraction: case Element::Meridian:
    case Element::MeridianDots:
        return true;
    default:
        return false;
    }
}

DateTime DateParser::parse(const std::vector<FormatToken> &tokens)
{
    for (size_t k = 0; k < tokens.size(); ++k) {
        const FormatToken &token = tokens[k];
        if (token.element == Element::FillMode) {
            m_fillMode = !m_fillMode;
            continue;
        }
        if (token.element == Element::Exact) {
            m_exact = !m_exact;
            continue;
        }
        if (!m_exact && token.element != Element::Literal)
            skipBlanks();
        if (atEnd()) {
            // A missing time of day defaults to midnight; a missing date part cannot.
            for (size_t rest = k; rest < tokens.size(); ++rest) {
                Element e = tokens[rest].element;
                if (e == Element::Literal || e == Element::FillMode || e == Element::Exact ||
                    isTimeElement(e) || (!m_exact && e == Element::Radix))
                    continue;
                raise(1840);
            }
            break;
        }
        const FormatToken *next = nullptr;
        for (size_t n = k + 1; n < tokens.size() && !next; ++n)
            if (tokens[n].element != Element::FillMode && tokens[n].element != Element::Exact)
                next = &tokens[n];
        parseToken(token, next);
    }
    skipBlanks();
    if (!atEnd())
        raise(1830);
    return assemble();
}

void DateParser::matchLiteral(const std::string &literal, const FormatToken *next)
{
    bool punctuation = literal.size() == 1 && isPunctuation(literal[0]);
    if (m_exact) {
        if (!matchesNoCase(m_text, m_pos, upperAscii(std::string(literal))))
            raise(1861);
        m_pos += literal.size();
        return;
    }
    if (punctuation) {
        // Any run of punctuation in the input stands for the model's punctuation, and it
        // may be left out altogether ("10AUGUST2016" for DD-MM-RR); a letter where a number
        // must follow is no such omission.
        size_t start = m_pos;
        while (!atEnd() && (isPunctuation(peek()) || peek() == '\t'))
            ++m_pos;
        bool nameMayFollow = next && (!isNumericElement(next->element) ||
                                      next->element == Element::MonthNumber);
        if (m_pos == start && std::isalpha(static_cast<unsigned char>(peek())) && !nameMayFollow)
            raise(1861);
        return;
    }
    skipBlanks();
    std::string trimmed = literal;
    size_t first = trimmed.find_first_not_of(' ');
    trimmed = first == std::string::npos ? std::string() : trimmed.substr(first);
    if (!matchesNoCase(m_text, m_pos, upperAscii(std::string(trimmed))))
        raise(1861);
    m_pos += trimmed.size();
}

int64_t DateParser::readNumber(int maxWidth, bool allowSign)
{
    bool negative = false;
    if (allowSign && (peek() == '-' || peek() == '+')) {
        negative = peek() == '-';
        ++m_pos;
    }
    size_t start = m_pos;
    int64_t value = 0;
    while (!atEnd() && static_cast<int>(m_pos - start) < maxWidth &&
           std::isdigit(static_cast<unsigned char>(peek()))) {
        value = value * 10 + (peek() - '0');
        ++m_pos;
    }
    if (m_pos == start)
        raise(1858);
    if (m_exact && !m_fillMode && static_cast<int>(m_pos - start) < maxWidth)
        raise(1862);
    return negative ? -value : value;
}

int DateParser::readName(const char *const *names, size_t count, int abbreviation, int error)
{
    // Full names first, so that "MAY" and "JUNE" are not cut to their abbreviations.
    for (size_t i = 0; i < count; ++i) {
        if (matchesNoCase(m_text, m_pos, names[i])) {
            m_pos += std::string_view(names[i]).size();
            return static_cast<int>(i);
        }
    }
    for (size_t i = 0; i < count; ++i) {
        if (matchesNoCase(m_text, m_pos, std::string_view(names[i], abbreviation))) {
            m_pos += abbreviation;
            return static_cast<int>(i);
        }
    }
    raise(error);
}

void DateParser::readMeridian()
{
    for (const char *word : {"A.M.", "P.M.", "AM", "PM"}) {
        if (matchesNoCase(m_text, m_pos, word)) {
            m_pos += std::string_view(word).size();
            setOnce(m_fields.afternoon, word[0] == 'P');
            return;
        }
    }
    raise(1855);
}

void DateParser::readEra()
{
    for (const char *word : {"B.C.", "A.D.", "BC", "AD"}) {
        if (matchesNoCase(m_text, m_pos, word)) {
            m_pos += std::string_view(word).size();
            setOnce(m_fields.beforeChrist, word[0] == 'B');
            return;
        }
    }
    raise(1856);
}

void DateParser::parseToken(const FormatToken &token, const FormatToken *next)
{
    bool nextIsNumber = next && isNumericElement(next->element);
    switch (token.element) {
    case Element::Literal: matchLiteral(token.text, next); return;
    case Element::Radix: matchLiteral(".", next); return;
    case Element::SignedYear:
    case Element::Year4: {
        setOnce(m_fields.year, static_cast<int>(readNumber(4, token.element == Element::SignedYear)));
        return;
    }
    case Element::RoundYear4:
    case Element::RoundYear2: {
        size_t start = m_pos;
        int64_t year = readNumber(token.element == Element::RoundYear4 || !nextIsNumber ? 4 : 2);
        if (m_pos - start <= 2) {
            // RR: a two-digit year is placed in the century nearest to the current year.
            int currentYear = m_now.year;
            int century = currentYear / 100;
            bool currentLow = currentYear % 100 < 50;
            if (year < 50)
                year += (currentLow ? century : century + 1) * 100;
            else
                year += (currentLow ? century - 1 : century) * 100;
        }
        setOnce(m_fields.year, static_cast<int>(year));
        return;
    }
    case Element::Year3:
    case Element::Year2:
    case Element::Year1: {
        int width = token.element == Element::Year3 ? 3 : token.element == Element::Year2 ? 2 : 1;
        size_t start = m_pos;
        int64_t digits = readNumber(token.element == Element::Year2 && !nextIsNumber ? 4 : width);
        int length = static_cast<int>(m_pos - start);
        int64_t modulus = length == 1 ? 10 : length == 2 ? 100 : length == 3 ? 1000 : 10000;
        int year = static_cast<int>(m_now.year - m_now.year % modulus + digits);
        setOnce(m_fields.year, year);
        return;
    }
    case Element::MonthNumber:
        if (!m_exact && std::isalpha(static_cast<unsigned char>(peek()))) {
            setOnce(m_fields.month, readName(kMonthNames.data(), 12, 3, 1843) + 1);
            return;
        }
        {
            int64_t month = readNumber(2);
            if (month < 1 || month > 12)
                raise(1843);
            setOnce(m_fields.month, static_cast<int>(month));
        }
        return;
    case Element::MonthName:
    case Element::MonthAbbrev:
        setOnce(m_fields.month, readName(kMonthNames.data(), 12, 3, 1843) + 1);
        return;
    case Element::RomanMonth: {
        // Longest numerals first: "VIII" before "V", "III" before "I".
        static const int order[] = {7, 2, 6, 3, 8, 11, 10, 1, 5, 4, 9, 0};
        for (int index : order) {
            if (matchesNoCase(m_text, m_pos, kRomanMonths[index])) {
                m_pos += std::string_view(kRomanMonths[index]).size();
                setOnce(m_fields.month, index + 1);
                return;
            }
        }
        raise(1843);
    }
    case Element::DayOfMonth: {
        int64_t day = readNumber(2);
        if (day < 1 || day > 31)
            raise(1847);
        setOnce(m_fields.day, static_cast<int>(day));
        return;
    }
    case Element::DayOfYear: {
        int64_t day = readNumber(3);
        if (day < 1 || day > 366)
            raise(1848);
        setOnce(m_fields.dayOfYear, static_cast<int>(day));
        return;
    }
    case Element::DayName:
    case Element::DayAbbrev:
        readName(kDayNames.data(), 7, 3, 1846);
        return;
    case Element::DayOfWeek: {
        int64_t weekday = readNumber(1);
        if (weekday < 1 || weekday > 7)
            raise(1846);
        return;
    }
    case Element::Hour12: {
        int64_t hour = readNumber(2);
        if (hour < 1 || hour > 12)
            raise(1849);
        setOnce(m_fields.hour, static_cast<int>(hour));
        m_fields.hour12 = true;
        return;
    }
    case Element::Hour24: {
        int64_t hour = readNumber(2);
        if (hour > 23)
            raise(1850);
        setOnce(m_fields.hour, static_cast<int>(hour));
        return;
    }
    case Element::Minute: {
        int64_t minute = readNumber(2);
        if (minute > 59)
            raise(1851);
        setOnce(m_fields.minute, static_cast<int>(minute));
        return;
    }
    case Element::Second: {
        int64_t second = readNumber(2);
        if (second > 59)
            raise(1852);
        setOnce(m_fields.second, static_cast<int>(second));
        return;
    }
    case Element::SecondsOfDay: {
        int64_t seconds = readNumber(5);
        if (seconds > 86399)
            raise(1853);
        setOnce(m_fields.secondsOfDay, static_cast<int>(seconds));
        return;
    }
    case Element::Fraction: {
        if (!m_isTimestamp)
            badFormat();
        size_t start = m_pos;
        int64_t digits = readNumber(token.digits == 0 ? 9 : token.digits);
        int length = static_cast<int>(m_pos - start);
        for (int k = length; k < 9; ++k)
            digits *= 10;
        setOnce(m_fields.nanosecond, static_cast<int>(digits));
        return;
    }
    case Element::Meridian:
    case Element::MeridianDots: readMeridian(); return;
    case Element::Era:
    case Element::EraDots: readEra(); return;
    case Element::Julian: {
        int64_t julian = readNumber(7);
        if (julian < 1 || julian > 5373484)
            raise(1854);
        setOnce(m_fields.julian, julian);
        return;
    }
    case Element::IsoYear4:
    case Element::Century:
    case Element::SignedCentury:
    case Element::Quarter:
    case Element::WeekOfYear:
    case Element::IsoWeekOfYear:
    case Element::WeekOfMonth:
        raise(1820);
    case Element::FillMode:
    case Element::Exact:
        return;
    }
}

DateTime DateParser::assemble() const
{
    DateTime result;
    if (m_fields.julian) {
        result = fromDayNumber(*m_fields.julian - kJulianDayOfEpoch);
    } else {
        result.year = m_fields.year.value_or(m_now.year);
        if (m_fields.beforeChrist.value_or(false))
            result.year = -std::abs(result.year);
        if (result.year == 0 || result.year < -4712 || result.year > 9999)
            raise(1841);
        if (m_fields.dayOfYear) {
            if (m_fields.month || m_fields.day)
                raise(1811);
            int length = isLeapYear(result.year) ? 366 : 365;
            if (*m_fields.dayOfYear > length)
                raise(1848);
            DateTime day = fromDayNumber(daysFromCivil(result.year, 1, 1) + *m_fields.dayOfYear - 1);
            result.month = day.month;
            result.day = day.day;
        } else {
            result.month = m_fields.month.value_or(m_now.month);
            result.day = m_fields.day.value_or(1);
        }
    }
    if (m_fields.secondsOfDay) {
        result.hour = *m_fields.secondsOfDay / 3600;
        result.minute = *m_fields.secondsOfDay / 60 % 60;
        result.second = *m_fields.secondsOfDay % 60;
    }
    if (m_fields.hour)
        result.hour = *m_fields.hour;
    if (m_fields.hour12 || m_fields.afternoon) {
        int hour = m_fields.hour.value_or(0);
        if (m_fields.afternoon.value_or(false))
            result.hour = hour % 12 + 12;
        else if (m_fields.hour12)
            result.hour = hour % 12;
    }
    if (m_fields.minute)
        result.minute = *m_fields.minute;
    if (m_fields.second)
        result.second = *m_fields.second;
    result.nanosecond = m_fields.nanosecond.value_or(0);
    return validateDateTime(result);
}

}  // namespace

DateTime parseDateTime(std::string_view text, std::string_view format, const DateTime &now,
                       bool isTimestamp)
{
    const std::vector<FormatToken> &tokens = cachedTokens(format);
    if (!isTimestamp)
        for (const FormatToken &token : tokens)
            if (token.element == Element::Fraction)
                badFormat();
    return DateParser(text, now, isTimestamp).parse(tokens);
}

}  // namespace localdb
