// The refresher's generator against golden texts, its refresh-file blocks and its pipe items.
#include "sqldev/refreshLogic.h"

#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

const QString kGoldenFolder = QStringLiteral(QUVO_SOURCE_DIR "/tests/sqldev/refresh_golden/");

RefreshChoices priceList()
{
    RefreshChoices choices;
    choices.refreshed = QStringLiteral("ZELK.PRICE_LIST");
    choices.read = QStringLiteral("ZELK.PRICE_LIST_CENTRAL@LOOPBACK");
    choices.keys = {{QStringLiteral("ITEM_ID"), QStringLiteral("NUMBER")}};
    choices.columns = {{QStringLiteral("ITEM_ID"), QStringLiteral("NUMBER")},
                       {QStringLiteral("CODE"), QStringLiteral("VARCHAR2")},
                       {QStringLiteral("NAME"), QStringLiteral("VARCHAR2")},
                       {QStringLiteral("PRICE"), QStringLiteral("NUMBER")},
                       {QStringLiteral("DATUMIPL"), QStringLiteral("DATE")},
                       {QStringLiteral("USER_IPL"), QStringLiteral("VARCHAR2")}};
    return choices;
}

// Nine columns, a three-column key of character, date and number, DATUMIPL first.
RefreshChoices wideTable()
{
    RefreshChoices choices;
    choices.refreshed = QStringLiteral("PORVIK.STOCK");
    choices.read = QStringLiteral("PORVIK.STOCK_OLD");
    choices.keys = {{QStringLiteral("WH"), QStringLiteral("CHAR")},
                    {QStringLiteral("DAY"), QStringLiteral("DATE")},
                    {QStringLiteral("ART"), QStringLiteral("NUMBER")}};
    const char *names[] = {"DATUMIPL", "WH", "DAY", "ART", "Q1", "Q2", "Q3", "Q4", "USER_IPL"};
    for (const char *name : names)
        choices.columns.append({QString::fromLatin1(name), QStringLiteral("NUMBER")});
    return choices;
}

struct GoldenCase {
    const char *file;
    RefreshChoices choices;
};

QList<GoldenCase> goldenCases()
{
    QList<GoldenCase> cases;
    cases.append({"one_key_no_marks", priceList()});
    RefreshChoices oneMark = priceList();
    oneMark.columns[3].marked = true;
    cases.append({"one_mark_delete", oneMark});
    cases.last().choices.deleteRows = true;
    RefreshChoices severalMarks = priceList();
    severalMarks.columns[2].marked = severalMarks.columns[3].marked = severalMarks.columns[4].marked = true;
    cases.append({"several_marks_sequence", severalMarks});
    cases.last().choices.sequence = true;
    cases.last().choices.sequenceField = QStringLiteral("ITEM_ID");
    cases.last().choices.sequenceName = QStringLiteral("ZELK.PRICE_LIST_SEQ");
    cases.append({"several_keys_wide_update_off", wideTable()});
    cases.last().choices.update = false;
    cases.last().choices.deleteRows = true;
    cases.append({"procedure_pipe_off_save_errors", priceList()});
    cases.last().choices.procedureName = QStringLiteral("REFRESH_PRICES");
    cases.last().choices.pipe = false;
    cases.last().choices.deleteRows = true;
    cases.append({"pipe_off_output_errors", wideTable()});
    cases.last().choices.pipe = false;
    cases.last().choices.saveErrors = false;
    cases.last().choices.deleteRows = true;
    return cases;
}

QString readGolden(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

}  // namespace

// QUVO_WRITE_GOLDEN=1 rewrites the files; read every changed line before committing it.
TEST(RefreshGenerator, BlocksMatchTheirGoldenTexts)
{
    const bool write = qEnvironmentVariableIsSet("QUVO_WRITE_GOLDEN");
    for (const GoldenCase &c : goldenCases()) {
        SCOPED_TRACE(c.file);
        const QString path = kGoldenFolder + QLatin1String(c.file) + QStringLiteral(".sql");
        const QString block = buildRefreshBlock(c.choices);
        if (write) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(block.toUtf8());
            continue;
        }
        const QString golden = readGolden(path);
        ASSERT_FALSE(golden.isEmpty()) << path.toStdString();
        EXPECT_EQ(block.toStdString(), golden.toStdString());
    }
}

TEST(RefreshGenerator, LinesEndInCrLfAndTheRunsPipeReplacesRefresh)
{
    RefreshChoices choices = priceList();
    choices.pipeName = QStringLiteral("REFRESH_0A1B");
    const QString block = buildRefreshBlock(choices);
    EXPECT_FALSE(block.contains(QRegularExpression(QStringLiteral("[^\r]\n"))));
    EXPECT_FALSE(block.contains(QLatin1String("'REFRESH'")));
    EXPECT_EQ(block.count(QLatin1String("'REFRESH_0A1B'")), 6);
}

TEST(RefreshGenerator, KeysBeyondNineKeepCounting)
{
    RefreshChoices choices = priceList();
    choices.keys.clear();
    for (int index = 1; index <= 11; ++index)
        choices.keys.append({QStringLiteral("K%1").arg(index), QStringLiteral("NUMBER")});
    const QString block = buildRefreshBlock(choices);
    EXPECT_TRUE(block.contains(QLatin1String("sUnique9 NUMBER,sUnique10 NUMBER,sUnique11 NUMBER)")));
    EXPECT_TRUE(block.contains(QLatin1String("K10=sUnique10 and K11=sUnique11 for update;")));
}

TEST(RefreshGenerator, KeyEntriesSplitAtTheFirstBlank)
{
    EXPECT_EQ(keyFromEntry(QStringLiteral("ID NUMBER")).type, QStringLiteral("NUMBER"));
    EXPECT_EQ(keyFromEntry(QStringLiteral("D TIMESTAMP(6) WITH TIME ZONE")).type,
              QStringLiteral("TIMESTAMP(6) WITH TIME ZONE"));
    EXPECT_EQ(keyFromEntry(QStringLiteral("N ") + QString(40, QLatin1Char('X'))).type.size(), 30);
    EXPECT_EQ(keyFromEntry(QStringLiteral("ALONE")).name, QStringLiteral("ALONE"));
}

TEST(RefreshGenerator, PlainNames)
{
    for (const char *good : {"ZELK", "T$1", "A_B#", "x"})
        EXPECT_TRUE(isPlainOracleName(QString::fromLatin1(good))) << good;
    for (const char *bad : {"", "1A", "A'B", "A;B", "A B", "A.B", "\"A\"", "A-B"})
        EXPECT_FALSE(isPlainOracleName(QString::fromLatin1(bad))) << bad;
    EXPECT_TRUE(isPlainOracleName(QString(128, QLatin1Char('A'))));
    EXPECT_FALSE(isPlainOracleName(QString(129, QLatin1Char('A'))));
}

TEST(RefreshFile, BlocksAreClosedByHashLinesOnly)
{
    const QStringList lines = {
        QStringLiteral("# price lists"),    // a comment outside a block
        QStringLiteral("ownerS=zelk"),      // upper-cased whole
        QStringLiteral("TABLES=price_list"),
        QStringLiteral("no equals sign"),
        QStringLiteral("#"),
        QString(),                          // an empty line opens a block
        QStringLiteral("#next"),
        QStringLiteral("OWNERS=LAST"),      // no closing "#": never run
    };
    const QList<RefreshFileBlock> blocks = refreshFileBlocks(lines);
    ASSERT_EQ(blocks.size(), 2);
    ASSERT_EQ(blocks[0].entries.size(), 3);
    EXPECT_EQ(blocks[0].entries[0].key, QStringLiteral("OWNERS"));
    EXPECT_EQ(blocks[0].entries[1].value, QStringLiteral("PRICE_LIST"));
    EXPECT_TRUE(blocks[0].entries[2].key.isEmpty());
    ASSERT_EQ(blocks[1].entries.size(), 1);
    EXPECT_TRUE(blocks[1].entries[0].key.isEmpty());
    EXPECT_EQ(refreshFileBlocks({QStringLiteral("FIELDS=") + QString(300, QLatin1Char('A')), QStringLiteral("#")})[0]
                  .entries[0].value.size(),
              200);
}

TEST(RefreshFile, SequenceValue)
{
    QString field, sequence;
    EXPECT_TRUE(splitSequenceValue(QStringLiteral("ITEM_ID  ,  PRICE_LIST_SEQ "), field, sequence));
    EXPECT_EQ(field, QStringLiteral("ITEM_ID"));
    EXPECT_EQ(sequence, QStringLiteral("PRICE_LIST_SEQ "));
    EXPECT_FALSE(splitSequenceValue(QStringLiteral("ITEM_ID PRICE_LIST_SEQ"), field, sequence));
}

TEST(RefreshPipe, ItemsOfEachMessageKind)
{
    auto items = [](const QString &message) {
        QStringList shown;
        for (const PipeItem &item : pipeItems(message.mid(2)))
            shown << QString(item.code) + QLatin1Char('=') + item.value;
        return shown.join(QLatin1Char(' '));
    };
    EXPECT_EQ(items(QStringLiteral(" ?S101?U3?I0?")), QStringLiteral("S=101 U=3 I=0"));
    EXPECT_EQ(items(QStringLiteral(" ?S200?D4?")), QStringLiteral("S=200 D=4"));
    EXPECT_EQ(items(QStringLiteral("#/?S250?U3?I2?D0?")), QStringLiteral("?= S=250 U=3 I=2 D=0"));
    EXPECT_EQ(items(QStringLiteral("# ?+7\r\n    ORA-00001: unique?")),
              QStringLiteral("?= +=7\r\n    ORA-00001: unique"));
    EXPECT_EQ(items(QStringLiteral(" ?S5")), QString());  // no closing "?": nothing
}
