// The table-size report's walk over count rows: summary and detail lines, the threshold, a
// single run, and what the table field selects.
#include "admin/tableSizeReport.h"

#include <gtest/gtest.h>

using namespace quvo;

namespace {

struct Count {
    const char *table;
    qlonglong records;
};

QString walk(const std::vector<Count> &counts, bool summary, qlonglong threshold)
{
    TableSizeReport report(summary, threshold);
    for (const Count &count : counts)
        report.addCount(QString::fromLatin1(count.table), count.records, QString::number(count.records));
    report.finish();
    QStringList lines;
    for (const QStringList &line : report.lines())
        lines << line.join(u'|');
    return lines.join(u'\n');
}

const std::vector<Count> kCounts = {{"A", 10}, {"A", 15}, {"A", 25}, {"B", 100}, {"C", 5}, {"C", 6}};

TEST(TableSizeReport, WalksTablesIntoSummaryAndDetailLines)
{
    const struct {
        bool summary;
        qlonglong threshold;
        std::vector<Count> counts;
        const char *lines;
    } cases[] = {
        // Newest count, runs, growth since the start run, whole weekly average; B counted once.
        {true, 0, kCounts, "A|25|3|15|5\nB|100|1|0|0\nC|6|2|1|0"},
        {true, 2, kCounts, "A|25|3|15|5"},
        // Each run after the first with its own growth, the name on the first of them; a
        // table's total when the next one starts, the last table's total after an empty line.
        {false, 0, kCounts,
         "A|15|1|5|\n|25|2|10|\nA|25|3|15|\nB|100|1|0|\nC|6|1|1|\n||||\nC|6|2|1|0"},
        // The threshold leaves out only the last table's total line in detail mode.
        {false, 5, kCounts,
         "A|15|1|5|\n|25|2|10|\nA|25|3|15|\nB|100|1|0|\nC|6|1|1|\n||||"},
        {true, 0, {}, ""},
        {false, 0, {}, "||||"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(walk(c.counts, c.summary, c.threshold), QString::fromLatin1(c.lines))
            << c.summary << " " << c.threshold;
}

TEST(TableSizeReport, TableFieldChoosesModeAndTables)
{
    const QString predefined = u"ZELK.ORDERS;PORVIK.STOCK"_qs;
    const struct {
        const char *field;
        bool summary;
        QString tables;
        const char *all;
    } cases[] = {
        {"*", true, predefined, "*"},
        {"X", true, predefined, ""},
        {"ZELK.PARTNERS", false, u"ZELK.PARTNERS"_qs, ""},
    };
    for (const auto &c : cases) {
        const TableSizeSelection selection = tableSizeSelection(QString::fromLatin1(c.field), predefined);
        EXPECT_EQ(selection.summary, c.summary) << c.field;
        EXPECT_EQ(selection.tables, c.tables) << c.field;
        EXPECT_EQ(selection.all, QString::fromLatin1(c.all)) << c.field;
    }
}

}  // namespace
