#include "sqldev/workSheetLogic.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(StringLiteralLines, BothMarkersBecomeLines)
{
    const std::optional<QStringList> lines =
        stringLiteralLines(QStringLiteral("'select a,b'#$D#$A'  from t'#$A'where a=1'#$D#$A'order by b'  "));
    ASSERT_TRUE(lines);
    EXPECT_EQ(*lines, (QStringList{"select a,b", "  from t", "where a=1", "order by b"}));
    // Only "#$A" markers: no conversion.
    EXPECT_FALSE(stringLiteralLines(QStringLiteral("'select 1'#$A'from dual'")));
    EXPECT_FALSE(stringLiteralLines(QStringLiteral("select 1 from dual")));
}

TEST(GridText, HeaderRuleAndRows)
{
    EXPECT_EQ(gridTextHeader({"ID", "NAME", "PRICE"}), QStringLiteral("ID   NAME   PRICE   "));
    EXPECT_EQ(gridTextRule(), QString(80, QLatin1Char('-')));
    EXPECT_EQ(gridTextRow({"1", "Flour", "1.2"}, QStringLiteral(",")), QStringLiteral("1,Flour,1.2"));
    EXPECT_EQ(gridTextRow({"1", "", ""}, QStringLiteral(";")), QStringLiteral("1;;"));
}

TEST(CallBlock, FunctionsProceduresAndOutArguments)
{
    const QString nl = QStringLiteral("\r");
    // A function returning NUMBER with one IN VARCHAR2 argument prints to_char of the call.
    const QVector<CallArgument> getSequence = argumentGridRows({{"", "NUMBER", "OUT", ""}, {"P_TABLE", "VARCHAR2", "IN", ""}});
    ASSERT_EQ(getSequence.size(), 2);
    EXPECT_EQ(getSequence.at(1).dataType, QStringLiteral("varchar2"));
    QVector<CallArgument> filled = getSequence;
    filled[1].value = QStringLiteral("ORDERS");
    EXPECT_EQ(callBlock("zelk.GETSEQUENCE", filled, true, nl),
              "-- zelk.GETSEQUENCE\rbegin \r  dbms_output.put_line( to_char(zelk.GETSEQUENCE(\r        P_TABLE=> 'ORDERS'  )));\rend;");
    // A procedure with an OUT DATE declares it " :=0" and passes it to itself.
    const QVector<CallArgument> outDate = argumentGridRows({{"P", "DATE", "OUT", ""}, {"N", "NUMBER", "IN", ""}});
    EXPECT_EQ(callBlock("zelk.PR", outDate, true, nl),
              "-- zelk.PR\rDECLARE \r  P date :=0;\rbegin \r  zelk.PR(\r        P=> P,\r        N=> NULL);\rend;");
    // OUT VARCHAR2 and IN DATE.
    QVector<CallArgument> pipe = argumentGridRows({{"P_MESSAGE", "VARCHAR2", "OUT", ""}, {"D", "DATE", "IN", ""}});
    pipe[1].value = QStringLiteral("01.02.2026");
    EXPECT_EQ(callBlock("zelk.P", pipe, true, nl),
              "-- zelk.P\rDECLARE \r  P_MESSAGE VARCHAR2(200):='' ;\rbegin \r  zelk.P(\r        P_MESSAGE=> P_MESSAGE,"
              "\r        D=> to_date('01.02.2026','DD.MM.YYYY'));\rend;");
    // A procedure without arguments: its nameless IN row is no grid row, the call ends "()".
    EXPECT_TRUE(argumentGridRows({{"", "", "IN", ""}}).isEmpty());
    EXPECT_EQ(callBlock("zelk.PCKSEMAPHOR.SHUTDOWNSEMAPHOR", {}, false, nl),
              "-- zelk.PCKSEMAPHOR.SHUTDOWNSEMAPHOR\rbegin \r  zelk.PCKSEMAPHOR.SHUTDOWNSEMAPHOR();\rend;");
    // A VARCHAR2 function result is printed as it is.
    EXPECT_EQ(callBlock("zelk.F", argumentGridRows({{"", "VARCHAR2", "OUT", ""}}), true, nl),
              "-- zelk.F\rbegin \r  dbms_output.put_line( zelk.F(  ));\rend;");
}

TEST(SelectStatement, FiltersColumnsAndLiveQuery)
{
    const QVector<SelectColumn> columns = {
        {true, "ARTICLE_ID", "NUMBER", ""},    {true, "CODE", "VARCHAR2", "FL%"},
        {false, "NAME", "VARCHAR2", "Flour"},  {false, "UNIT", "CHAR", "='KOS'"},
        {false, "PRICE", "NUMBER", ">1"},      {false, "CREATED", "DATE", "01.02.2026"},
        {false, "CHANGED", "DATE", ">='01.01.2026'"}, {false, "QTY", "NUMBER", "5"}};
    EXPECT_EQ(selectStatement(columns, "ZELK", "ARTICLES", false),
              (QStringList{"select ", "article_id,code", " from ZELK.ARTICLES",
                           "where CODE like 'FL%' and NAME='Flour' and UNIT='KOS' and PRICE>1 and "
                           "to_char(CREATED,'DD.MM.YYYY')='01.02.2026' and to_char(CHANGED,'DD.MM.YYYY')>='01.01.2026' "
                           "and QTY=5"}));
    EXPECT_EQ(selectStatement({{false, "A", "NUMBER", ""}}, "ZELK", "T", true),
              (QStringList{"select ", "xxx.*,rowid", " from ZELK.T xxx"}));
    EXPECT_EQ(selectStatement({{false, "A", "NUMBER", ""}}, "ZELK", "T", false),
              (QStringList{"select ", "*", " from ZELK.T"}));
    EXPECT_EQ(selectStatement({{true, "A  ", "NUMBER", ""}}, "ZELK", "T", true),
              (QStringList{"select ", "xxx.a,rowid", " from ZELK.T xxx"}));
}

TEST(SelectStatement, LongListsWrapAtNinetyCharactersWithoutALineLimit)
{
    // Ten columns of 19 characters and their commas: 199 characters in three lines.
    QVector<SelectColumn> columns;
    for (int i = 0; i < 10; ++i)
        columns.append({true, QStringLiteral("COLUMN_NUMBER_%1____").arg(i).left(19), "NUMBER", ""});
    const QStringList lines = selectStatement(columns, "ZELK", "T", false);
    const QStringList list = lines.mid(1, lines.size() - 2);
    EXPECT_EQ(list.join(QString()).size(), 199);
    ASSERT_EQ(list.size(), 3);
    for (const QString &line : list)
        EXPECT_LE(line.size(), 90) << line.toStdString();
    // 300 columns make more than 25 lines; nothing is cut.
    QVector<SelectColumn> many;
    for (int i = 0; i < 300; ++i)
        many.append({true, QStringLiteral("C%1").arg(i, 10, 10, QLatin1Char('0')), "NUMBER", ""});
    const QStringList long_ = selectStatement(many, "ZELK", "T", false);
    EXPECT_GT(long_.size() - 2, 25);
    EXPECT_TRUE(long_.join(QString()).contains(QStringLiteral("c0000000299")));
}
