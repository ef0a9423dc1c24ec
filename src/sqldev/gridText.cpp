#include "sqldev/gridText.h"

#include "oracle/oracleDataSet.h"

#include <QStringList>

#include <string>

namespace quvo {

namespace {

// Views are told of the rows again however the reading ends.
class ControlsDisabled {
public:
    explicit ControlsDisabled(oracle::TOracleDataSet &dataSet) : m_dataSet(dataSet) { m_dataSet.DisableControls(); }
    ~ControlsDisabled() { m_dataSet.EnableControls(); }
    ControlsDisabled(const ControlsDisabled &) = delete;
    ControlsDisabled &operator=(const ControlsDisabled &) = delete;

private:
    oracle::TOracleDataSet &m_dataSet;
};

// Every row from the first, each cell's text going straight into its line: the rows are read
// batch by batch as they were fetched; rows changed since (edited, inserted) one by one. The
// line takes the cells through `Line::cell` (from a fetched batch) or `Line::text`, the
// separator through `Line::separate`, and is ended by `Line::end`. The data set is left after
// its last row.
template <typename Line>
void readRowLines(oracle::TOracleDataSet &dataSet, const QVector<int> &fields, Line &line)
{
    const ControlsDisabled quiet(dataSet);
    dataSet.FetchAll();
    const int count = dataSet.RecordCount();
    QVector<oracle::TOracleType> types;
    types.reserve(fields.size());
    for (int field : fields)
        types << (field >= 0 && field < dataSet.FieldCount() ? dataSet.FieldDef(field).type : oracle::otString);
    line.reserve(count);
    for (int row = 0; row < count;) {
        const oracle::FetchedBlockView block = dataSet.FetchedBlockAt(row);
        const int end = block.rows ? qMin(count, block.firstRecord + block.rows->rowCount()) : row + 1;
        for (; row < end; ++row) {
            for (qsizetype i = 0; i < fields.size(); ++i) {
                if (i > 0)
                    line.separate();
                const int field = fields[i];
                if (field < 0 || field >= dataSet.FieldCount())
                    continue;
                if (block.rows)
                    line.cell(block, row, field, types[i]);
                else
                    line.text(dataSet.RowText(row, field).toString());
            }
            line.end();
        }
    }
    dataSet.Last();  // on the last row, at the end, as a walk through the rows leaves it
}

// Lines as strings: each built in one that keeps its room, and copied at its exact size.
class StringLines {
public:
    explicit StringLines(const QString &separator) : m_separator(separator) {}

    void reserve(int rows) { lines.reserve(rows); }
    void separate() { m_line.append(m_separator); }
    void cell(const oracle::FetchedBlockView &block, int row, int field, oracle::TOracleType type)
    {
        block.appendText(m_line, row, field, type);
    }
    void text(const QString &text) { m_line.append(text); }
    void end()
    {
        lines.append(QString(m_line.constData(), m_line.size()));
        m_line.truncate(0);
    }

    QStringList lines;

private:
    const QString m_separator;
    QString m_line;
};

// Lines as UTF-8 bytes added to a text, each built apart first; a line break within a line
// ends a line there.
class Utf8Lines {
public:
    Utf8Lines(QByteArray &into, const QString &separator, const QByteArray &lineEnd)
        : m_into(into), m_separator(separator.toStdString()), m_lineEnd(lineEnd)
    {
    }

    void reserve(int) {}
    void separate() { m_line.append(m_separator); }
    void cell(const oracle::FetchedBlockView &block, int row, int field, oracle::TOracleType type)
    {
        block.appendUtf8(m_line, row, field, type);
    }
    void text(const QString &text) { m_line.append(text.toStdString()); }
    void end()
    {
        if (m_line.find('\n') == std::string::npos) {
            m_into.append(m_line.data(), qsizetype(m_line.size()));
        } else {
            QByteArray line = QByteArray::fromStdString(m_line);
            m_into.append(line.replace('\n', m_lineEnd));
        }
        m_into.append(m_lineEnd);
        m_line.clear();
    }

private:
    QByteArray &m_into;
    const std::string m_separator;
    const QByteArray m_lineEnd;
    std::string m_line;  // keeps its room from row to row
};

}  // namespace

QStringList dataSetRowLines(oracle::TOracleDataSet &dataSet, const QVector<int> &fields, const QString &separator)
{
    StringLines lines(separator);
    readRowLines(dataSet, fields, lines);
    return std::move(lines.lines);
}

void appendDataSetRowBytes(QByteArray &into, oracle::TOracleDataSet &dataSet, const QVector<int> &fields,
                           const QString &separator, const QByteArray &lineEnd)
{
    Utf8Lines lines(into, separator, lineEnd);
    readRowLines(dataSet, fields, lines);
}

}  // namespace quvo
