#include "oracle/oracleDateFormat.h"
#include "oracle/oracleError.h"
#include "oracle/oracleVariables.h"

#include <gtest/gtest.h>

using namespace oracle;

namespace {

TEST(SQLText, AddAppendsLinesAndTextIsSentAsGiven)
{
    TSQLText sql;
    sql.Add("select ROWID, USERNAME ");
    sql.Add("from ZELK.REVU_USERS ");
    sql.Add("where UPPER(USERNAME)=UPPER(:USERNAME)");
    EXPECT_EQ(sql.Count(), 3);
    EXPECT_EQ(sql.Text(), "select ROWID, USERNAME \nfrom ZELK.REVU_USERS \nwhere UPPER(USERNAME)=UPPER(:USERNAME)");

    sql.SetText("begin\r\n  null;\r\nend;\r\n");
    EXPECT_EQ(sql.Text(), "begin\r\n  null;\r\nend;\r\n");
    EXPECT_EQ(sql.Lines(), QStringList({"begin", "  null;", "end;"}));
    sql.Add("/");
    EXPECT_EQ(sql.Lines().last(), "/");
}

TEST(Variables, NamesIgnoreCaseAndColonAndValuesFollowTheType)
{
    TOracleVariables variables;
    variables.Declare(":Stev", otInteger);
    variables.Declare("naziv", otString);
    variables.Declare("D", otDate);
    variables.Set("STEV", "12");
    variables.Set(":NAZIV", "");
    variables.Set("d", QDate(2024, 2, 29));
    EXPECT_EQ(variables.Get("stev"), QVariant(qlonglong(12)));
    EXPECT_FALSE(variables.Get("naziv").isValid()) << "an empty text is NULL";
    EXPECT_EQ(variables.Get("D").toDateTime(), QDateTime(QDate(2024, 2, 29), QTime(0, 0), Qt::UTC));
    EXPECT_EQ(variables.Count(), 3);

    variables.Declare("stev", otString);  // declaring again changes the type, keeps one entry
    EXPECT_EQ(variables.Count(), 3);
    EXPECT_EQ(variables.At(variables.IndexOf("STEV")).type, otString);

    EXPECT_THROW(variables.Set("missing", 1), EOracleMisuse);
    variables.DeleteAll();
    EXPECT_EQ(variables.Count(), 0);
}

TEST(DateFormat, CommonElementsAndQuotedText)
{
    const QDateTime value(QDate(2007, 3, 4), QTime(15, 6, 7, 89));
    const struct {
        const char *format;
        const char *text;
    } cases[] = {
        {"DD.MM.YYYY", "04.03.2007"},
        {"DD.MM.YYYY HH24:MI:SS", "04.03.2007 15:06:07"},
        {"DD-MON-RR", "04-MAR-07"},
        {"dd-Mon-yyyy", "04-Mar-2007"},
        {"HH12:MI AM", "03:06 PM"},
        {"DY DAY", "SUN SUNDAY   "},
        {"YYYY\"T\"HH24", "2007T15"},
        {"SS.FF", "07.089"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(formatOracleDate(value, c.format), QString::fromUtf8(c.text)) << c.format;
}

// Numbers wider than their element, or below zero, are written whole, as at any other date.
TEST(DateFormat, YearsOutsideFourDigits)
{
    const OracleDateFormatter format(QStringLiteral("DD.MM.YYYY Mon"));
    EXPECT_EQ(format(-4712, 1, 1, 0, 0, 0, 0), "01.01.-4712 Jan");
    EXPECT_EQ(format(12345, 12, 31, 0, 0, 0, 0), "31.12.12345 Dec");
    EXPECT_EQ(format(7, 2, 9, 0, 0, 0, 0), "09.02.0007 Feb");
    EXPECT_EQ(OracleDateFormatter(QString())(2020, 1, 1, 0, 0, 0, 0), "");
}

}  // namespace
