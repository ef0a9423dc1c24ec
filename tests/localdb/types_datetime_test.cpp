#include <gtest/gtest.h>

#include <functional>

#include "localdb/error.h"
#include "localdb/types/datetime.h"
#include "localdb/types/storage.h"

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

std::string iso(const DateTime &d) { return formatDateTime(d, "YYYY-MM-DD HH24:MI:SS"); }

DateTime at(const char *text)
{
    return parseDateTime(text, "YYYY-MM-DD HH24:MI:SS", DateTime{2026, 1, 1});
}

}  // namespace

TEST(DateStorage, MicrosecondsSinceEpoch)
{
    EXPECT_EQ(toMicroseconds({1970, 1, 1}), 0);
    EXPECT_EQ(toMicroseconds({1970, 1, 2, 0, 0, 1}), kMicrosPerDay + kMicrosPerSecond);
    EXPECT_EQ(toMicroseconds({1969, 12, 31, 23, 59, 59}), -kMicrosPerSecond);
    EXPECT_EQ(toMicroseconds({2000, 3, 1}) - toMicroseconds({2000, 2, 28}), 2 * kMicrosPerDay);
    EXPECT_EQ(toMicroseconds({1900, 3, 1}) - toMicroseconds({1900, 2, 28}), kMicrosPerDay);
    for (DateTime value : {DateTime{2024, 2, 29, 13, 14, 15, 123456000}, DateTime{1, 1, 1},
                           DateTime{-4712, 1, 1}, DateTime{9999, 12, 31, 23, 59, 59, 999999000},
                           DateTime{1582, 10, 10, 1, 2, 3}})
        EXPECT_EQ(fromMicroseconds(toMicroseconds(value)), value);
    // Ordering of the stored form follows the dates, before 1970 too.
    EXPECT_LT(toMicroseconds({1969, 6, 1}), toMicroseconds({1969, 6, 2}));
    EXPECT_EQ(dayOfWeek(2024, 3, 5), 2);
}

// Every day from 4712 BC to 9999 AD, each at another time of day: the stored form comes back,
// and each date is the day after the one before (no year 0, leap days, month ends).
TEST(DateStorage, EveryDayComesBackFromItsStoredForm)
{
    const int64_t first = toMicroseconds({-4712, 1, 1});
    const int64_t last = toMicroseconds({9999, 12, 31});
    DateTime previous = fromMicroseconds(first);
    int wrong = 0;
    for (int64_t day = first + kMicrosPerDay; day <= last; day += kMicrosPerDay) {
        const int64_t secondOfDay = (day / kMicrosPerDay % 86400 + 86400) % 86400;
        const int64_t stored = day + secondOfDay * kMicrosPerSecond + 123;
        const DateTime date = fromMicroseconds(stored);
        const bool nextDay = date.day == previous.day + 1 && date.month == previous.month && date.year == previous.year;
        const bool nextMonth = date.day == 1 && previous.day == daysInMonth(previous.year, previous.month) &&
                               ((date.month == previous.month + 1 && date.year == previous.year) ||
                                (date.month == 1 && previous.month == 12 &&
                                 date.year == (previous.year == -1 ? 1 : previous.year + 1)));
        if (toMicroseconds(date) != stored || !(nextDay || nextMonth))
            ++wrong;
        previous = date;
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(previous.year * 10000 + previous.month * 100 + previous.day, 99991231);
}

TEST(DateStorage, ValidationErrors)
{
    struct Case {
        DateTime value;
        int code;
    } cases[] = {
        {{2024, 13, 1}, 1843}, {{2024, 0, 1}, 1843}, {{2024, 1, 32}, 1847}, {{2024, 1, 0}, 1847},
        {{2023, 2, 29}, 1839}, {{2024, 1, 1, 24}, 1850}, {{2024, 1, 1, 0, 60}, 1851},
        {{2024, 1, 1, 0, 0, 60}, 1852}, {{10000, 1, 1}, 1841}, {{0, 1, 1}, 1841},
        {{2024, 2, 29}, 0},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorCode([&] { validateDateTime(c.value); }), c.code) << iso(c.value);
}

TEST(DateArithmetic, AddDaysKeepsSecondsForDates)
{
    DateTime start = at("2024-02-28 12:00:00");
    EXPECT_EQ(iso(addDays(start, 1)), "2024-02-29 12:00:00");
    EXPECT_EQ(iso(addDays(start, 1.5)), "2024-03-01 00:00:00");
    EXPECT_EQ(iso(addDays(start, 1.0 / 24)), "2024-02-28 13:00:00");
    EXPECT_EQ(iso(addDays(start, 1.0 / 86400)), "2024-02-28 12:00:01");
    EXPECT_EQ(iso(addDays(start, -59)), "2023-12-31 12:00:00");
    EXPECT_EQ(errorCode([] { addDays({9999, 12, 31}, 1); }), 1841);
    EXPECT_DOUBLE_EQ(daysBetween(at("2024-03-01 06:00:00"), at("2024-02-28 18:00:00")), 1.5);
}

TEST(DateArithmetic, AddMonthsAndMonthsBetween)
{
    struct AddCase {
        const char *start;
        int months;
        const char *expected;
    } adds[] = {
        {"2024-01-31 10:00:00", 1, "2024-02-29 10:00:00"},
        {"2023-01-31 00:00:00", 1, "2023-02-28 00:00:00"},
        {"2024-02-29 00:00:00", 1, "2024-03-31 00:00:00"},  // last day stays last day
        {"2024-02-28 00:00:00", 1, "2024-03-28 00:00:00"},
        {"2024-03-15 00:00:00", -15, "2022-12-15 00:00:00"},
        {"2024-04-30 00:00:00", 12, "2025-04-30 00:00:00"},
    };
    for (const AddCase &c : adds)
        EXPECT_EQ(iso(addMonths(at(c.start), c.months)), c.expected) << c.start;

    struct BetweenCase {
        const char *left, *right;
        double expected;
    } betweens[] = {
        {"2024-03-15 00:00:00", "2024-01-15 00:00:00", 2},
        {"2024-02-29 00:00:00", "2024-01-31 00:00:00", 1},  // both month ends
        {"2024-03-01 00:00:00", "2024-02-01 00:00:00", 1},
        {"2024-03-16 00:00:00", "2024-03-01 00:00:00", 15.0 / 31},
        {"2024-01-01 00:00:00", "2024-03-16 00:00:00", -2 - 15.0 / 31},
        {"2024-01-02 12:00:00", "2024-01-01 00:00:00", 1.5 / 31},
    };
    for (const BetweenCase &c : betweens)
        EXPECT_NEAR(monthsBetween(at(c.left), at(c.right)), c.expected, 1e-12) << c.left;
}

TEST(DateArithmetic, TruncAndRoundUnits)
{
    DateTime value = at("2024-08-16 14:35:40");  // a Friday
    struct Case {
        const char *unit;
        const char *truncated, *rounded;
    } cases[] = {
        {"DD", "2024-08-16 00:00:00", "2024-08-17 00:00:00"},
        {"MM", "2024-08-01 00:00:00", "2024-09-01 00:00:00"},
        {"MON", "2024-08-01 00:00:00", "2024-09-01 00:00:00"},
        {"YYYY", "2024-01-01 00:00:00", "2025-01-01 00:00:00"},
        {"year", "2024-01-01 00:00:00", "2025-01-01 00:00:00"},
        {"Q", "2024-07-01 00:00:00", "2024-10-01 00:00:00"},
        {"HH24", "2024-08-16 14:00:00", "2024-08-16 15:00:00"},
        {"MI", "2024-08-16 14:35:00", "2024-08-16 14:36:00"},
        {"DAY", "2024-08-11 00:00:00", "2024-08-18 00:00:00"},
        {"IW", "2024-08-12 00:00:00", "2024-08-19 00:00:00"},
        {"WW", "2024-08-12 00:00:00", "2024-08-19 00:00:00"},
        {"W", "2024-08-15 00:00:00", "2024-08-15 00:00:00"},
        {"CC", "2001-01-01 00:00:00", "2001-01-01 00:00:00"},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(iso(truncDate(value, c.unit)), c.truncated) << c.unit;
        EXPECT_EQ(iso(roundDate(value, c.unit)), c.rounded) << c.unit;
    }
    EXPECT_EQ(iso(roundDate(at("2024-06-30 23:00:00"), "YYYY")), "2024-01-01 00:00:00");
    EXPECT_EQ(iso(roundDate(at("2024-08-15 23:59:59"), "MM")), "2024-08-01 00:00:00");
    EXPECT_EQ(iso(roundDate(at("2024-08-16 11:59:59"), "DD")), "2024-08-16 00:00:00");
    EXPECT_EQ(errorCode([&] { truncDate(value, "XX"); }), 1899);
}

TEST(DateArithmetic, LastDayAndNextDay)
{
    EXPECT_EQ(iso(lastDay(at("2024-02-10 08:00:00"))), "2024-02-29 08:00:00");
    EXPECT_EQ(iso(lastDay(at("2100-02-10 00:00:00"))), "2100-02-28 00:00:00");
    EXPECT_EQ(iso(nextDay(at("2024-08-16 09:30:00"), "MONDAY")), "2024-08-19 09:30:00");
    EXPECT_EQ(iso(nextDay(at("2024-08-16 00:00:00"), "fri")), "2024-08-23 00:00:00");
    EXPECT_EQ(errorCode([] { nextDay({2024, 1, 1}, "FUNDAY"); }), 1846);
}

TEST(Intervals, TextFormAndArithmetic)
{
    IntervalDS interval = timestampDifference({2024, 1, 2, 2, 3, 4, 500000000}, {2024, 1, 1});
    EXPECT_EQ(intervalText(interval), "+000000001 02:03:04.500000");
    EXPECT_EQ(intervalText(timestampDifference({2024, 1, 1}, {2024, 1, 1, 0, 0, 1})),
              "-000000000 00:00:01.000000");
    EXPECT_EQ(intervalText(numToDsInterval(1.5, "day")), "+000000001 12:00:00.000000");
    EXPECT_EQ(intervalText(numToDsInterval(90, "MINUTE")), "+000000000 01:30:00.000000");
    EXPECT_EQ(intervalText(numToDsInterval(-3661, "SECOND")), "-000000000 01:01:01.000000");
    EXPECT_EQ(errorCode([] { numToDsInterval(1, "WEEK"); }), 1760);
    EXPECT_EQ(parseInterval("+000000001 02:03:04.500000").nanoseconds, interval.nanoseconds);
    EXPECT_EQ(parseInterval("-2 00:00:00").nanoseconds, -2 * 86400 * 1000000000LL);
    EXPECT_EQ(errorCode([] { parseInterval("1 25:00:00"); }), 1867);
    DateTime moved = addInterval({2024, 2, 28, 23, 0, 0}, numToDsInterval(2, "HOUR"));
    EXPECT_EQ(iso(moved), "2024-02-29 01:00:00");
}

TEST(Timestamps, FractionRoundsToDeclaredPrecision)
{
    DateTime value{2024, 12, 31, 23, 59, 59, 999600000};
    EXPECT_EQ(roundFraction(value, 6).nanosecond, 999600000);
    EXPECT_EQ(roundFraction(value, 3), (DateTime{2025, 1, 1, 0, 0, 0, 0}));  // carries into the year
    EXPECT_EQ(roundFraction({2024, 1, 1, 0, 0, 0, 123456789}, 2).nanosecond, 120000000);
    EXPECT_EQ(roundFraction({2024, 1, 1, 0, 0, 0, 123456789}, 0).nanosecond, 0);
}
