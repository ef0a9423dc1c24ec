/*
 * Turns count rows, which must arrive grouped by table and in run order, into report lines.
 * addCount flushes a table's line when the table changes, and finish flushes the last one. m_table
 * starts as "*", a name addLengthRow drops, so the first change flushes nothing. In summary mode
 * each table gets one line; otherwise every run after a table's first adds a line with its growth
 * over the previous run.
 */
#include "admin/tableSizeReport.h"

namespace quvo {

TableSizeSelection tableSizeSelection(const QString &tableField, const QString &predefinedTables)
{
    const bool all = tableField == QLatin1String("*");
    const bool summary = all || tableField == QLatin1String("X");
    return {summary, summary ? predefinedTables : tableField, all ? QStringLiteral("*") : QString()};
}

QStringList tableSizeTitles()
{
    return {QStringLiteral("Tabela"), QStringLiteral("Vseh zapisov"), QStringLiteral("Vseh tednov"),
            QStringLiteral("Novih zapisov"), QStringLiteral("Povprečno na teden")};
}

TableSizeReport::TableSizeReport(bool summary, qlonglong threshold)
    : m_summary(summary), m_threshold(threshold)
{
}

void TableSizeReport::addLengthRow(const QString &name, qlonglong runs, qlonglong newRows,
                                   const QString &total, bool withAverage)
{
    if (name == QLatin1String("*") || (withAverage && newRows < m_threshold))
        return;
    QStringList line{name, total, QString::number(runs), QString::number(newRows)};
    // The average is whole-number division over the count rows: growth 25 over 3 runs gives 8, and
    // zero runs leaves it blank.
    line << (withAverage && runs != 0 ? QString::number(newRows / runs) : QString());
    m_lines.append(line);
}

void TableSizeReport::addCount(const QString &table, qlonglong records, const QString &recordsText)
{
    if (table != m_table) {
        addLengthRow(m_table, m_runs, m_growth, m_total, m_summary);
        m_table = table;
        m_runs = 0;
        m_growth = 0;
        m_first = m_previous = records;
        m_total = recordsText;
    } else {
        m_growth = records - m_first;
        m_total = recordsText;
        if (!m_summary)
            addLengthRow(m_runs == 1 ? table : QString(), m_runs, records - m_previous, recordsText,
                         false);
        m_previous = records;
    }
    ++m_runs;
}

void TableSizeReport::finish()
{
    if (!m_summary)
        m_lines.append(QStringList(tableSizeTitles().size()));
    addLengthRow(m_table, m_runs, m_growth, m_total, true);
}

}  // namespace quvo
