#include "sqldev/workSheetLogic.h"

#include <gtest/gtest.h>

using namespace quvo;

TEST(WorkSheetLogic, StripsBlanksCrLfAndCommentLinesOnly)
{
    const struct {
        const char *text;
        const char *statement;
    } cases[] = {
        {"  \r\n  select 1 from dual;\r\n", "select 1 from dual;\r\n"},
        {"-- one\r\n  -- two\r\nselect 1", "select 1"},
        {"\tselect 1", "\tselect 1"},            // a tab ends the skipping
        {"\nselect 1", "\nselect 1"},            // so does a lone LF
        {"-- only a comment", ""},
        {"   \r\n-- x\r\n   \r\n", ""},
        {"select 1 -- tail\r\n", "select 1 -- tail\r\n"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(stripLeadingComments(QString::fromUtf8(c.text)), QString::fromUtf8(c.statement)) << c.text;
    EXPECT_EQ(statementFirstLine(QStringLiteral("-- a\r\n\r\nselect")), 2);
}

TEST(WorkSheetLogic, ClassifiesByPrefix)
{
    const struct {
        const char *statement;
        StatementKind kind;
        const char *owner;
        const char *table;
    } cases[] = {
        {"select * from dual", StatementKind::Query, "", ""},
        {"With q as (select 1 from dual) select * from q", StatementKind::Query, "", ""},
        {"update t set a=1", StatementKind::Update, "", ""},
        {"DELETE t", StatementKind::Delete, "", ""},
        {"insert into t values(1)", StatementKind::Insert, "", ""},
        {"begin null; end;", StatementKind::Other, "", ""},
        {"desc scott.emp\r\nmore", StatementKind::Describe, "SCOTT", "EMP"},
        {"DESC   emp;", StatementKind::Describe, "", "EMP;"},
        {"desc o'x", StatementKind::Describe, "", "O'X"},
        {"desc ", StatementKind::Empty, "", ""},
        {"   ", StatementKind::Empty, "", ""},
    };
    for (const auto &c : cases) {
        const ClassifiedStatement result = classifyStatement(QString::fromUtf8(c.statement));
        EXPECT_EQ(result.kind, c.kind) << c.statement;
        EXPECT_EQ(result.owner, QString::fromUtf8(c.owner)) << c.statement;
        EXPECT_EQ(result.table, QString::fromUtf8(c.table)) << c.statement;
    }
    EXPECT_TRUE(describeQuery({StatementKind::Describe, {}, QStringLiteral("EMP")}).contains(QLatin1String("owner=user")));
    EXPECT_TRUE(describeQuery({StatementKind::Describe, QStringLiteral("S"), QStringLiteral("EMP")})
                    .contains(QLatin1String("owner=:owner and table_name=:tabela")));
}

TEST(WorkSheetLogic, MarksTheFailingSpot)
{
    const QStringList lines = {QStringLiteral("select a,"), QStringLiteral("  b"),
                               QStringLiteral("   from  abcdefgh, t")};
    // Line 3, position 10: an identifier of 8 characters followed by a comma.
    auto marker = errorMarker(lines, 0, 3, 10);
    ASSERT_TRUE(marker);
    EXPECT_EQ(errorReport(lines, marker, QStringLiteral("ORA-00942: table or view does not exist")),
              QStringList({lines[0], lines[1], lines[2], QStringLiteral("         ********"), QString(),
                           QString(), QStringLiteral("ORA-00942: table or view does not exist")}));

    const QStringList longName = {QStringLiteral("select abcdefghijabcdefghijabcdefghij from dual")};
    EXPECT_EQ(errorMarker(longName, 0, 1, 8)->length, 19);

    // Two comment lines before the statement: the marker goes under the editor's third line.
    const QStringList commented = {QStringLiteral("-- a"), QStringLiteral("-- b"), QStringLiteral("selec 1")};
    marker = errorMarker(commented, 2, 1, 1);
    EXPECT_EQ(marker->line, 2);
    EXPECT_EQ(marker->length, 5);
    // Position without a line is on the statement's first line.
    EXPECT_EQ(errorMarker(commented, 2, 0, 3)->line, 2);
    EXPECT_FALSE(errorMarker(commented, 2, 0, 0));

    EXPECT_EQ(errorReport({}, std::nullopt, QStringLiteral("ORA-01013: user requested cancel\nmore")),
              QStringList({QStringLiteral("ORA-01013: user requested cancel"), QString(), QStringLiteral("more")}));
}

TEST(WorkSheetLogic, ElapsedText)
{
    EXPECT_EQ(elapsedText(5250, true), QStringLiteral("05:250"));
    EXPECT_EQ(elapsedText(((1 * 60 + 2) * 60 + 5) * 1000 + 40, true), QStringLiteral("01:02:05:40"));
    EXPECT_EQ(elapsedText(7, true), QStringLiteral("00:07"));
    EXPECT_EQ(elapsedText(61000, false), QStringLiteral("01:01"));
    EXPECT_EQ(elapsedText(24LL * 3600 * 1000 + 3000, false), QStringLiteral("03"));
}

TEST(WorkSheetLogic, RingStoresMovesAndWraps)
{
    StatementRing ring;
    EXPECT_FALSE(ring.previous());  // slot 99 is empty
    ring.setSlot(99, QStringLiteral("ninety-nine"));
    EXPECT_EQ(ring.previous(), QStringLiteral("ninety-nine"));

    ring.clear();
    ring.store(QStringLiteral("a"));
    ring.store(QStringLiteral("a"));
    EXPECT_EQ(ring.lastStored(), 1);
    ring.setSlot(100, QStringLiteral("last"));
    EXPECT_EQ(ring.previous(), QStringLiteral("last"));  // from 1 to 100
    EXPECT_EQ(ring.next(), QStringLiteral("a"));         // from 100 to 1
    EXPECT_FALSE(ring.next());                           // slot 2 empty: stays
    EXPECT_EQ(ring.shown(), 1);

    for (int run = 0; run < 100; ++run)
        ring.store(QString::number(run));
    EXPECT_EQ(ring.lastStored(), 1);  // the 101st run wrapped
    EXPECT_EQ(ring.slot(1), QStringLiteral("99"));
}

namespace {

QVector<HistoryRow> historyRows(const QString &counter, int usedSlots)
{
    QVector<HistoryRow> rows{{0, counter, counter.isNull()}};
    for (int slot = 1; slot <= 100; ++slot) {
        const bool used = slot <= usedSlots;
        rows.append({slot, used ? QStringLiteral("s%1").arg(slot) : QString(), !used});
    }
    return rows;
}

QString placedAt(const HistoryLoad &load, int ringSlot)
{
    for (const auto &entry : load.placed) {
        if (entry.first == ringSlot)
            return entry.second;
    }
    return QStringLiteral("<none>");
}

}  // namespace

TEST(WorkSheetLogic, HistoryRowsFillTheRingInTimeOrder)
{
    const HistoryLoad load = mapHistoryRows(historyRows(QStringLiteral("37"), 100));
    EXPECT_FALSE(load.repairCounter);
    EXPECT_EQ(placedAt(load, 100), QStringLiteral("s37"));
    EXPECT_EQ(placedAt(load, 1), QStringLiteral("s38"));
    EXPECT_EQ(placedAt(load, 99), QStringLiteral("s36"));

    // Not yet wrapped: slots after the counter stop at the first empty one.
    const HistoryLoad young = mapHistoryRows(historyRows(QStringLiteral("3"), 3));
    EXPECT_EQ(placedAt(young, 100), QStringLiteral("s3"));
    EXPECT_EQ(young.placed.size(), 4);
}

TEST(WorkSheetLogic, HistoryCounterRepairAndLimits)
{
    const struct {
        QString counter;
        int used;
        std::optional<QString> repair;
        int placed;
    } cases[] = {
        {QStringLiteral("x"), 5, QStringLiteral("5"), 0},   // repaired to the last used slot
        {QStringLiteral("x"), 0, QString(), 0},             // nothing used: an empty counter
        {QStringLiteral("x"), 100, std::nullopt, 0},        // no empty slot: the load ends
        {QStringLiteral("150"), 100, std::nullopt, 0},      // outside the ring: nothing placed
        {QString(), 2, std::nullopt, 3},                    // no counter yet counts as 0
    };
    for (const auto &c : cases) {
        const HistoryLoad load = mapHistoryRows(historyRows(c.counter, c.used));
        EXPECT_EQ(load.repairCounter, c.repair) << c.counter.toStdString() << " " << c.used;
        EXPECT_EQ(load.placed.size(), c.placed) << c.counter.toStdString() << " " << c.used;
    }
}
