#include "oracle/fetchedRows.h"
#include "oracle/oracleDateFormat.h"
#include "oracle/oracleQuery.h"

#include <gtest/gtest.h>

using namespace oracle;

namespace {

// One row of every kind the store keeps compactly, and some it keeps as they are.
const QVector<QVariant> &sampleRow()
{
    static const QVector<QVariant> row = {
        QVariant(),
        QVariant(qlonglong(-9007199254740993)),
        QVariant(2.5),
        QVariant(QStringLiteral("Čebelica ")),  // not ASCII, trailing blank
        QVariant(QByteArray("\x00\xff", 2)),
        QVariant(QDateTime(QDate(-4712, 1, 1), QTime(23, 59, 58, 999), Qt::UTC)),
        QVariant(true),
        QVariant(QStringLiteral("+000000001 02:03:04.000000")),
        QVariant(QDateTime(QDate(2024, 2, 29), QTime(1, 2), Qt::LocalTime)),  // not zoneless: kept whole
        QVariant(int(7)),
    };
    return row;
}

TEST(FetchedRows, ValuesComeBackAsAppendedAcrossBatches)
{
    const QVector<QVariant> &row = sampleRow();
    FetchedRowStore rows;
    FetchedRows first(int(row.size()), {});
    FetchedRows second(int(row.size()), {});
    first.appendRow(row);
    second.appendRow({QVariant(), QVariant(qlonglong(1)), QVariant(0.5), QVariant(QStringLiteral("x"))});
    second.appendRow(row);
    EXPECT_EQ(rows.append(std::move(first)), 0);
    EXPECT_EQ(rows.append(std::move(second)), 1);
    EXPECT_EQ(second.rowCount(), 0) << "the store took the batch over";

    ASSERT_EQ(rows.rowCount(), 3);
    for (int r : {0, 2}) {
        for (int column = 0; column < row.size(); ++column) {
            EXPECT_EQ(rows.value(r, column), row[column]) << "row " << r << " column " << column;
            EXPECT_EQ(rows.value(r, column).metaType(), row[column].metaType()) << "column " << column;
        }
    }
    EXPECT_EQ(rows.value(1, 3), QVariant(QStringLiteral("x")));
    EXPECT_TRUE(rows.isNull(1, 5)) << "a short row is padded with NULL";
    EXPECT_EQ(rows.row(2), row);
}

// Batches of any size, the first smaller or larger than the rest, empty ones among them.
TEST(FetchedRows, StoreFindsEveryRowWhateverTheBatchSizes)
{
    for (const std::vector<int> &sizes :
         {std::vector<int>{3, 1, 5, 0, 2, 7}, std::vector<int>{10, 10, 4}, std::vector<int>{1, 9, 9, 9},
          std::vector<int>{6}}) {
        FetchedRowStore store;
        int next = 0;
        for (int size : sizes) {
            FetchedRows batch(1, {});
            for (int i = 0; i < size; ++i)
                batch.appendInteger(next++);
            store.append(std::move(batch));
        }
        ASSERT_EQ(store.rowCount(), next);
        for (int row = 0; row < next; ++row)
            EXPECT_EQ(store.value(row, 0).toLongLong(), row) << "batches of " << ::testing::PrintToString(sizes);
    }
}

TEST(FetchedRows, TrimmedColumnsLoseTrailingBlanksAndBlankTextIsNull)
{
    FetchedRows rows(3, {true, true, false});
    for (const char *text : {"ab  ", "   ", ""})
        rows.appendText(text, qsizetype(qstrlen(text)));
    rows.appendText("ab  ", 4);
    rows.appendText("", 0);
    rows.appendText("ab  ", 4);

    EXPECT_EQ(rows.value(0, 0), QVariant(QStringLiteral("ab")));
    EXPECT_TRUE(rows.isNull(0, 1)) << "only blanks";
    EXPECT_EQ(rows.value(0, 2), QVariant(QString(""))) << "an empty text stays empty, not NULL";
    EXPECT_FALSE(rows.isNull(0, 2));
    EXPECT_EQ(rows.value(1, 0), QVariant(QStringLiteral("ab")));
    EXPECT_EQ(rows.value(1, 2), QVariant(QStringLiteral("ab  "))) << "untrimmed column";
}

TEST(FetchedRows, DisplayTextMatchesTheTextOfTheValue)
{
    const struct {
        QVariant value;
        TOracleType type;
    } cases[] = {
        {QVariant(qlonglong(0)), otInteger},
        {QVariant(qlonglong(-9223372036854775807LL - 1)), otInteger},
        {QVariant(qlonglong(1234567890123)), otFloat},
        {QVariant(1.0 / 3), otFloat},
        {QVariant(QStringLiteral("žaba")), otString},
        {QVariant(QByteArray("\x01\xab", 2)), otRaw},
        {QVariant(QByteArray("bytes")), otLongRaw},
        {QVariant(QDateTime(QDate(2007, 3, 4), QTime(15, 6, 7, 89), Qt::UTC)), otDate},
        {QVariant(QDateTime(QDate(987, 12, 31), QTime(0, 0), Qt::UTC)), otTimestamp},
        {QVariant(false), otBoolean},
    };
    for (const QString &format : {QStringLiteral("Dy DD-Mon-RR HH12:MI:SS.FF AM"), QString()}) {
        const OracleDateFormatter dates(format);
        FetchedRows rows(1, {});
        for (const auto &c : cases)
            rows.appendVariant(c.value);
        for (int row = 0; row < rows.rowCount(); ++row) {
            const QString text = valueText(cases[row].value, cases[row].type, dates);
            EXPECT_EQ(rows.text(row, 0, cases[row].type, dates), text)
                << "case " << row << " format " << format.toStdString();
            // Added to the end of a line, as a string or as UTF-8.
            QString line = QStringLiteral("a;");
            rows.appendTextTo(line, row, 0, cases[row].type, dates);
            EXPECT_EQ(line, QStringLiteral("a;") + text) << "case " << row;
            std::string bytes("a;");
            rows.appendUtf8To(bytes, row, 0, cases[row].type, dates);
            EXPECT_EQ(bytes, "a;" + text.toStdString()) << "case " << row;
        }
    }
}

// NULL adds nothing; bytes that are not UTF-8 come out mended, as their text shows them.
TEST(FetchedRows, AppendedTextOfNullAndOfBytesThatAreNotUtf8)
{
    const OracleDateFormatter dates;
    FetchedRows rows(2, {});
    rows.appendNull();
    rows.appendText("a\xff\xc4\x8d", 4);
    QString line;
    std::string bytes;
    for (int column : {0, 1}) {
        rows.appendTextTo(line, 0, column, otString, dates);
        rows.appendUtf8To(bytes, 0, column, otString, dates);
    }
    EXPECT_EQ(line, rows.text(0, 1, otString, dates));
    EXPECT_EQ(line, QString::fromUtf8("a\uFFFD\u010d"));
    EXPECT_EQ(bytes, line.toStdString());
}

}  // namespace
