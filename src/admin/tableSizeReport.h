#pragma once
// The growth report of the table-size window: the counted rows of each table between two
// runs, walked table by table into the report's lines. No window needed.
#include <QString>
#include <QStringList>
#include <QVector>

namespace quvo {

// What the report's table field asks for: "*" all tables, "X" the predefined tables (both a
// summary line per table), anything else the named tables with a line per count run.
struct TableSizeSelection {
    bool summary = false;
    QString tables;  // matched with instr(tables, table): a table is in when its name occurs
    QString all;     // "*" takes every table
};
TableSizeSelection tableSizeSelection(const QString &tableField, const QString &predefinedTables);

// The report's column titles.
QStringList tableSizeTitles();

class TableSizeReport {
public:
    TableSizeReport(bool summary, qlonglong threshold);

    // One count row, in the order table, run.
    void addCount(const QString &table, qlonglong records, const QString &recordsText);
    // After the last count row.
    void finish();

    // Table, total, runs, new rows and the whole weekly average (summary lines only).
    const QVector<QStringList> &lines() const { return m_lines; }

private:
    void addLengthRow(const QString &name, qlonglong runs, qlonglong newRows, const QString &total,
                      bool withAverage);

    bool m_summary;
    qlonglong m_threshold;
    QString m_table = QStringLiteral("*");
    qlonglong m_runs = 0;
    qlonglong m_growth = 0;
    qlonglong m_first = 0;
    qlonglong m_previous = 0;
    QString m_total;
    QVector<QStringList> m_lines;
};

}  // namespace quvo
