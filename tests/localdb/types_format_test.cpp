#include <gtest/gtest.h>

#include "localdb/error.h"
#include "localdb/types/datetime.h"

using namespace localdb;

namespace {

const DateTime kNow{2026, 12, 12, 14, 30, 0, 0};

int errorCode(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Error &error) {
        return error.code();
    }
    return 0;
}

std::string iso(const DateTime &d)
{
    return formatDateTime(d, "SYYYY-MM-DD HH24:MI:SS");
}

}  // namespace

TEST(DateFormat, ToCharElements)
{
    DateTime value{2024, 3, 5, 14, 7, 9, 123456789};
    struct Case {
        const char *format;
        const char *expected;
    } cases[] = {
        {"DD.MM.YYYY HH24:MI:SS", "05.03.2024 14:07:09"},
        {"DD-MON-RR", "05-MAR-24"},
        {"dd-mon-yy", "05-mar-24"},
        {"Mon DD, YYYY", "Mar 05, 2024"},
        {"MONTH", "MARCH    "},
        {"FMMonth", "March"},
        {"Day", "Tuesday  "},
        {"FMDay, FMDD", "Tuesday, 05"},  // the second FM switches fill mode off again
        {"DY dy Dy", "TUE tue Tue"},
        {"D DDD J", "3 065 2460375"},
        {"HH HH12 AM a.m. PM", "02 02 PM p.m. PM"},
        {"SSSSS", "50829"},
        {"Q WW IW W CC", "1 10 10 1 21"},
        {"YYY YY Y", "024 24 4"},
        {"\"Day\" DD \"of\" MONTH", "Day 05 of MARCH    "},
        {"DDTH ddth", "05TH 05th"},
        {"YYYY/MM/DD;HH24", "2024/03/05;14"},
        {"RM", "III "},
    };
    for (const Case &c : cases)
        EXPECT_EQ(formatDateTime(value, c.format), c.expected) << c.format;
}

TEST(DateFormat, TimestampFractions)
{
    DateTime value{2024, 3, 5, 14, 7, 9, 123456789};
    EXPECT_EQ(formatDateTime(value, "HH24:MI:SS.FF3", true), "14:07:09.123");
    // FF alone shows the type's digits: nanoseconds are kept only where there are nine.
    EXPECT_EQ(formatDateTime(value, "HH24:MI:SSXFF", true), "14:07:09.123456789");
    EXPECT_EQ(formatDateTime({2024, 3, 5, 14, 7, 9, 123456000}, "HH24:MI:SSXFF", true), "14:07:09.123456");
    EXPECT_EQ(formatDateTime(value, "FF9", true), "123456789");
    // A DATE has no fractional seconds: the element is refused.
    EXPECT_EQ(errorCode([&] { formatDateTime(value, "HH24:MI:SS.FF"); }), 1821);
}

TEST(DateFormat, OrdinalsAndFillMode)
{
    EXPECT_EQ(formatDateTime({2024, 1, 1}, "FMDDth"), "1st");
    EXPECT_EQ(formatDateTime({2024, 1, 2}, "FMDDTH"), "2ND");
    EXPECT_EQ(formatDateTime({2024, 1, 13}, "FMDDTH"), "13TH");
    EXPECT_EQ(formatDateTime({2024, 1, 23}, "FMDDTH"), "23RD");
    EXPECT_EQ(formatDateTime({2024, 1, 5, 9}, "FMDD.MM.YYYY HH24"), "5.1.2024 9");
}

TEST(DateFormat, ParsesWithOracleLeniency)
{
    struct Case {
        const char *text;
        const char *format;
        const char *expected;
    } cases[] = {
        {"05.03.2024 14:07:09", "DD.MM.YYYY HH24:MI:SS", " 2024-03-05 14:07:09"},
        {"05-MAR-24", "DD-MON-RR", " 2024-03-05 00:00:00"},
        {"5/3/2024", "DD-MM-YYYY", " 2024-03-05 00:00:00"},      // any punctuation matches
        {"20240305", "YYYY-MM-DD", " 2024-03-05 00:00:00"},      // punctuation may be left out
        {"10AUGUST2016", "DD-MM-RR", " 2016-08-10 00:00:00"},    // MM accepts month names
        {"10-August-2016", "DD-MON-YYYY", " 2016-08-10 00:00:00"}, // MON accepts MONTH
        {"2024-03-05", "YYYY-MM-DD HH24:MI:SS", " 2024-03-05 00:00:00"},  // time defaults
        {"  2024-3-5  ", "YYYY-MM-DD", " 2024-03-05 00:00:00"},
        {"14:07", "HH24:MI", " 2026-12-01 14:07:00"},            // date defaults: 1st of this month
        {"2020", "YYYY", " 2020-12-01 00:00:00"},
        {"07:15 PM", "HH:MI AM", " 2026-12-01 19:15:00"},
        {"12:00 AM", "HH12:MI AM", " 2026-12-01 00:00:00"},
        {"12:30 p.m.", "HH:MI A.M.", " 2026-12-01 12:30:00"},
        {"2460375", "J", " 2024-03-05 00:00:00"},
        {"2024 065", "YYYY DDD", " 2024-03-05 00:00:00"},
        {"50829", "SSSSS", " 2026-12-01 14:07:09"},
        {"Tue 05 Mar 2024", "DY DD MON YYYY", " 2024-03-05 00:00:00"},
        {"on 05.03.2024", "\"on\" DD.MM.YYYY", " 2024-03-05 00:00:00"},
        {"01-01-24", "DD-MM-YYYY", " 0024-01-01 00:00:00"},       // YYYY takes the digits as given
        {"01-01-24", "DD-MM-YY", " 2024-01-01 00:00:00"},
        {"-0044-03-15", "SYYYY-MM-DD", "-0044-03-15 00:00:00"},
        {"III-2024", "RM-YYYY", " 2024-03-01 00:00:00"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(iso(parseDateTime(c.text, c.format, kNow)), c.expected) << c.text << " / " << c.format;
}

TEST(DateFormat, RoundYearRule)
{
    // RR puts a two-digit year in the century nearest the current year.
    struct Case {
        int currentYear;
        const char *text;
        int expected;
    } cases[] = {
        {2026, "49", 2049}, {2026, "50", 1950}, {2026, "99", 1999}, {2026, "00", 2000},
        {2075, "49", 2149}, {2075, "50", 2050}, {1999, "49", 2049}, {1999, "50", 1950},
        {2026, "1987", 1987},  // four digits stand as they are
    };
    for (const Case &c : cases) {
        DateTime now{c.currentYear, 6, 1};
        EXPECT_EQ(parseDateTime(c.text, "RR", now).year, c.expected) << c.currentYear << " " << c.text;
    }
    EXPECT_EQ(parseDateTime("01-JAN-1950", "DD-MON-RR", kNow).year, 1950);
    EXPECT_EQ(parseDateTime("26", "YY", DateTime{1999, 1, 1}).year, 1926);
}

TEST(DateFormat, ParseErrors)
{
    struct Case {
        const char *text;
        const char *format;
        int code;
    } cases[] = {
        {"2015-01-01 11:59:59", "YYYY-MM-DD", 1830},
        {"05-03-2024x", "DD-MM-YYYY", 1830},
        {"10", "DD-MM-RR", 1840},
        {"05-", "DD-MON-YYYY", 1840},
        {"05-XYZ-2024", "DD-MON-YYYY", 1843},
        {"05-13-2024", "DD-MM-YYYY", 1843},
        {"32-01-2024", "DD-MM-YYYY", 1847},
        {"00-01-2024", "DD-MM-YYYY", 1847},
        {"30-02-2024", "DD-MM-YYYY", 1839},
        {"29-02-2023", "DD-MM-YYYY", 1839},
        {"AB-01-2024", "DD-MM-YYYY", 1858},
        {"2024x05x01", "YYYY-DD-MM", 1861},
        {"2024x01x05", "YYYY-MM-DD", 1843},
        {"in 2024", "\"on\" YYYY", 1861},
        {"24:00", "HH24:MI", 1850},
        {"13:00", "HH:MI", 1849},
        {"10:60", "HH24:MI", 1851},
        {"10:59:60", "HH24:MI:SS", 1852},
        {"10:00 XM", "HH:MI AM", 1855},
        {"0000-01-01", "YYYY-MM-DD", 1841},
        {"2024-01-01 2024", "YYYY-MM-DD YYYY", 1810},
        {"1", "Q", 1820},
        {"2024-01-01", "YYYY-MM-DD HH24:MI:SS.FF", 1821},
        {"2024", "YYYY-MM-QQ?", 1821},
        {"2024-1-5", "FXYYYY-MM-DD", 1862},
        {"2024/01/05", "FXYYYY-MM-DD", 1861},
    };
    for (const Case &c : cases)
        EXPECT_EQ(errorCode([&] { parseDateTime(c.text, c.format, kNow); }), c.code)
            << c.text << " / " << c.format;
}

TEST(DateFormat, RoundTripsThroughManyMasks)
{
    const char *masks[] = {"DD.MM.YYYY HH24:MI:SS", "YYYY-MM-DD\"T\"HH24:MI:SS", "DD-MON-YYYY HH:MI:SS AM",
                           "FMMonth DD, YYYY HH24:MI:SS", "J SSSSS", "YYYYMMDDHH24MISS",
                           "DY, DD MON YYYY HH12:MI:SS P.M.", "SYYYY/DDD HH24.MI.SS"};
    DateTime values[] = {{2024, 2, 29, 23, 59, 59}, {1900, 1, 1, 0, 0, 0}, {9999, 12, 31, 12, 0, 1},
                         {1970, 7, 4, 0, 30, 0}};
    for (const char *mask : masks)
        for (const DateTime &value : values)
            EXPECT_EQ(iso(parseDateTime(formatDateTime(value, mask), mask, kNow)), iso(value)) << mask;
}

TEST(DateFormat, TimestampParsing)
{
    DateTime parsed = parseDateTime("2024-03-05 14:07:09.5", "YYYY-MM-DD HH24:MI:SS.FF", kNow, true);
    EXPECT_EQ(parsed.nanosecond, 500000000);
    parsed = parseDateTime("05-MAR-24 02.07.09.123456 PM", "DD-MON-RR HH.MI.SSXFF AM", kNow, true);
    EXPECT_EQ(formatDateTime(parsed, "YYYY-MM-DD HH24:MI:SS.FF6", true), "2024-03-05 14:07:09.123456");
}

TEST(DateFormat, ValidateForSessionSetting)
{
    EXPECT_NO_THROW(validateDateFormat("DD-MON-RR"));
    EXPECT_NO_THROW(validateDateFormat("YYYY-MM-DD HH24:MI:SS"));
    EXPECT_NO_THROW(validateDateFormat("\"Today is\" Day"));
    for (const char *bad : {"DD-MON-RR HH24:MI:SS.FF", "YYYY-MM-DD \"open", "ABC", "DD_MM"})
        EXPECT_EQ(errorCode([&] { validateDateFormat(bad); }), 1821) << bad;
}
