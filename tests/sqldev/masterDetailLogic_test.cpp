// The master-detail browser's query files, variable scan, select-list toggle and key link.
#include "sqldev/masterDetailLogic.h"

#include "common/textFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::sqldev;

namespace {

const LevelQuery kMaster{u"ZELK"_qs, {}, u"ORDERS"_qs, u"SELECT\n*\nFROM ZELK.ORDERS\nwhere order_id > :ISTEV\n\n-- end"_qs};

TEST(MdqFile, MasterOnlyWritesTwoEmptyBlocks)
{
    const QStringList lines = mdqLines({kMaster, {}, {}});
    EXPECT_EQ(lines, (QStringList{u"ZELK"_qs, u""_qs, u"ORDERS"_qs, u"SELECT"_qs, u"*"_qs, u"FROM ZELK.ORDERS"_qs,
                                  u"where order_id > :ISTEV"_qs, u""_qs, u"-- end"_qs, u"#"_qs,
                                  u""_qs, u""_qs, u""_qs, u""_qs, u"#"_qs,
                                  u""_qs, u""_qs, u""_qs, u""_qs, u"#"_qs}));
    const MdqContent read = readMdq(lines);
    EXPECT_EQ(read.blocks, 3);
    EXPECT_EQ(read.levels[0], kMaster);
    EXPECT_TRUE(read.levels[1].isEmpty());
}

TEST(MdqFile, ThreeLevelsRoundTripThroughAFileWithEitherLineEnd)
{
    const LevelQueries levels{kMaster,
                              LevelQuery{u"ZELK"_qs, u"ORDERS"_qs, u"ORDER_ITEMS"_qs,
                                         u"SELECT\nrowid,x.*\nFROM ZELK.ORDER_ITEMS x\nWHERE ORDER_ID=:ORDER_ID"_qs},
                              LevelQuery{u"ZELK"_qs, u"ORDER_ITEMS"_qs, u"ARTICLES"_qs, u"SELECT\n*\nFROM ZELK.ARTICLES"_qs}};
    QTemporaryDir folder;
    const QString crlf = folder.filePath(u"crlf.mdq"_qs);
    writeTextFile(crlf, {mdqLines(levels), TextEncoding::Windows1250, LineEnd::CrLf, true});
    EXPECT_TRUE(readTextFile(crlf).lineEnd == LineEnd::CrLf);
    const QString lf = folder.filePath(u"lf.mdq"_qs);
    writeTextFile(lf, {mdqLines(levels), TextEncoding::Utf8, LineEnd::Lf, true});
    for (const QString &path : {crlf, lf}) {
        const MdqContent read = readMdq(readTextFile(path).lines);
        EXPECT_EQ(read.blocks, 3);
        EXPECT_EQ(read.levels, levels);
    }
}

TEST(MdqFile, ShortFileKeepsTheBlocksReadSoFar)
{
    const MdqContent read = readMdq({u"ZELK"_qs, u""_qs, u"ORDERS"_qs, u"SELECT * FROM ZELK.ORDERS"_qs, u"#"_qs,
                                     u"ZELK"_qs, u"ORDERS"_qs, u"ORDER_ITEMS"_qs, u"SELECT"_qs});
    EXPECT_EQ(read.blocks, 1);
    EXPECT_EQ(read.levels[0].query, u"SELECT * FROM ZELK.ORDERS"_qs);
    EXPECT_TRUE(read.levels[1].isEmpty());
    EXPECT_EQ(readMdq({}).blocks, 0);
}

TEST(VariableScan, Cases)
{
    using Error = VariableScan::Error;
    struct Case {
        const char *query;
        QStringList names;
        Error error;
    };
    const Case cases[] = {
        {"select * from t where stev=:istev and naziv like :snaziv or stev2=:Istev", {u"ISTEV"_qs, u"SNAZIV"_qs}, Error::None},
        {"select * from t where a=:iA\nand b=:sB)", {u"IA"_qs, u"SB"_qs}, Error::None},
        {"select * from t where a=:xa", {}, Error::BadLetter},
        {"select to_char(d,'HH24:MI') from t", {}, Error::BadLetter},
        {"select * from t where a=:ia and b=:ib and c=:ic and d=:id", {u"IA"_qs, u"IB"_qs, u"IC"_qs}, Error::TooMany},
        {"select * from t where a=:ia and b=:ib and c=:ic and d=:ia", {u"IA"_qs, u"IB"_qs, u"IC"_qs}, Error::None},
        {"select * from t", {}, Error::None},
    };
    for (const Case &c : cases) {
        const VariableScan scan = scanVariables(QString::fromUtf8(c.query));
        EXPECT_EQ(scan.error, c.error) << c.query;
        if (c.error != Error::BadLetter) {
            EXPECT_EQ(scan.names, c.names) << c.query;
        }
    }
}

TEST(ToggleSelectColumn, WholeNames)
{
    EXPECT_EQ(toggleSelectColumn(u"*"_qs, u"CUST_ID"_qs), u"CUST_ID"_qs);
    EXPECT_EQ(toggleSelectColumn(u"CUST_ID"_qs, u"ID"_qs), u"CUST_ID,ID"_qs);
    EXPECT_EQ(toggleSelectColumn(u"CUST_ID,ID"_qs, u"ID"_qs), u"CUST_ID"_qs);
    EXPECT_EQ(toggleSelectColumn(u"ID,CUST_ID"_qs, u"ID"_qs), u"CUST_ID"_qs);
    EXPECT_EQ(toggleSelectColumn(u"CUST_ID"_qs, u"CUST_ID"_qs), u"*"_qs);
    EXPECT_EQ(toggleSelectColumn(toggleSelectColumn(u"A,B"_qs, u"C"_qs), u"C"_qs), u"A,B"_qs);
}

TEST(MasterLink, TwoColumnKey)
{
    const MasterLink link = masterLink({u"A"_qs, u"B"_qs});
    EXPECT_EQ(link.masterFields, u"A;B"_qs);
    EXPECT_EQ(link.condition, u"WHERE A=:A and B=:B"_qs);
}

}  // namespace
