#pragma once
#include "oracle/oracleTypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QVariant>
#include <QVector>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace oracle {

class OracleDateFormatter;

// The text last made for a cell of one column, by the stored form of its value. Dates and
// whole numbers are shown from their value alone, so a column whose value repeats row after
// row (the day a batch of rows was loaded, a status code) shares one string instead of
// formatting and allocating it again. Good for one date format only.
struct CellTextMemo {
    quint8 kind = 0;  // 0: no value seen
    quint64 payload = 0;
    QString text;     // null until the value repeats
};

namespace cellLayout {
// Characters: the offset in the pool above the length, which takes the low bits.
constexpr int lengthBits = 24;
constexpr quint64 maxLength = (quint64(1) << lengthBits) - 1;
// Dates: year (shifted to be positive), month, day, hour, minute, second, millisecond in 51 bits.
constexpr int yearBias = 5000;

constexpr quint64 packDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
{
    return (quint64(year + yearBias) << 36) | (quint64(month) << 32) | (quint64(day) << 27)
        | (quint64(hour) << 22) | (quint64(minute) << 16) | (quint64(second) << 10) | quint64(msec);
}
}  // namespace cellLayout

// Rows as a cursor delivered them, kept compact: eight bytes and a kind byte per value, the
// characters of all texts in one UTF-8 pool. A million rows cost tens of megabytes instead of
// a QVector of QVariants each, and a QVariant is built only for the cells someone reads.
// Values are appended a row at a time, column by column.
class FetchedRows {
public:
    FetchedRows() = default;
    // `trimmedColumns` marks the columns whose texts lose their trailing blanks (and become
    // NULL when nothing is left).
    FetchedRows(int columnCount, QVector<bool> trimmedColumns);

    int columnCount() const { return m_columnCount; }
    int rowCount() const { return m_columnCount == 0 ? 0 : int(m_kinds.size() / size_t(m_columnCount)); }
    bool isEmpty() const { return m_kinds.empty(); }
    void clear();
    // Room for the values of `rows` more rows without reallocating, and for `characters` more
    // characters of their texts (a guess would be kept by every batch of a store: callers pass
    // what rows like these took before, or nothing).
    void reserve(int rows, qsizetype characters = 0);
    // The characters of all texts held, in UTF-8.
    qsizetype characterCount() const { return qsizetype(m_characters.size()); }

    void appendNull() { push(Kind::Null, 0); }
    void appendInteger(qint64 value) { push(Kind::Integer, quint64(value)); }
    void appendReal(double value);
    void appendText(const char *utf8, qsizetype size)
    {
        if ((size > 0 && utf8[size - 1] == ' ') || quint64(size) > cellLayout::maxLength)
            appendTextSlowly(utf8, size);
        else
            push(Kind::Text, storeCharacters(utf8, size));
    }
    void appendBytes(const char *data, qsizetype size);
    // The fields of a zoneless date and time; kept to the millisecond, as QDateTime holds it.
    void appendDateTime(int year, int month, int day, int hour, int minute, int second, int msec)
    {
        push(Kind::DateTime, cellLayout::packDateTime(year, month, day, hour, minute, second, msec));
    }
    void appendBoolean(bool value);
    // Any value a driver gives as a QVariant (invalid for NULL).
    void appendVariant(const QVariant &value);
    void appendRow(const QVector<QVariant> &values);

    QVariant value(int row, int column) const;
    bool isNull(int row, int column) const { return kindAt(row, column) == Kind::Null; }
    QVector<QVariant> row(int row) const;
    // The text a grid shows for a value that is not NULL, made straight from the stored form:
    // a view asks this for every visible cell, so it builds no QVariant on the way.
    QString text(int row, int column, TOracleType type, const OracleDateFormatter &dates) const;
    // The same, taken from `memo` where the cell holds the value the memo's text was made for,
    // and kept there otherwise.
    QString text(int row, int column, TOracleType type, const OracleDateFormatter &dates, CellTextMemo &memo) const;
    // The same text (nothing for NULL) added to the end of `into`: numbers and texts go
    // straight in, without a string of their own on the way.
    void appendTextTo(QString &into, int row, int column, TOracleType type, const OracleDateFormatter &dates) const;
    // The same text as UTF-8: stored texts are UTF-8 already and go in as they lie.
    void appendUtf8To(std::string &into, int row, int column, TOracleType type, const OracleDateFormatter &dates) const;

private:
    enum class Kind : quint8 { Null, Integer, Real, Text, Bytes, DateTime, Boolean, Other };

    Kind kindAt(int row, int column) const { return m_kinds[cellIndex(row, column)]; }
    size_t cellIndex(int row, int column) const { return size_t(row) * size_t(m_columnCount) + size_t(column); }
    int nextColumn() const { return m_columnCount == 0 ? 0 : int(m_kinds.size() % size_t(m_columnCount)); }
    void push(Kind kind, quint64 payload)
    {
        m_kinds.push_back(kind);
        m_payloads.push_back(payload);
    }
    quint64 storeCharacters(const char *data, qsizetype size)
    {
        const quint64 offset = m_characters.size();
        m_characters.append(data, size_t(size));
        return (offset << cellLayout::lengthBits) | quint64(size);
    }
    void appendTextSlowly(const char *utf8, qsizetype size);
    template <typename Text>
    void appendCell(Text &into, int row, int column, TOracleType type, const OracleDateFormatter &dates) const;
    QString characterText(quint64 payload) const;

    int m_columnCount = 0;
    QVector<bool> m_trimmed;
    std::vector<Kind> m_kinds;
    std::vector<quint64> m_payloads;  // the value, or where its characters lie in the pool
    std::string m_characters;
    std::vector<QVariant> m_others;   // values of no compact kind, rare
};

// All rows a cursor delivered, kept as the batches they came in: a batch joins the store
// without being copied, and rows already there never move while more arrive.
class FetchedRowStore {
public:
    int rowCount() const { return m_rowCount; }
    void clear();
    // Takes the rows of a batch over (the batch is left empty); returns the first one's number.
    int append(FetchedRows &&batch);

    QVariant value(int row, int column) const
    {
        const Place place = locate(row);
        return m_blocks[place.block]->value(place.row, column);
    }
    bool isNull(int row, int column) const
    {
        const Place place = locate(row);
        return m_blocks[place.block]->isNull(place.row, column);
    }
    QVector<QVariant> row(int row) const
    {
        const Place place = locate(row);
        return m_blocks[place.block]->row(place.row);
    }
    QString text(int row, int column, TOracleType type, const OracleDateFormatter &dates) const
    {
        const Place place = locate(row);
        return m_blocks[place.block]->text(place.row, column, type, dates);
    }
    // The batch that holds `row` (shared: it stays whole for whoever holds it), and the
    // number of its first row.
    std::shared_ptr<const FetchedRows> blockOf(int row, int *firstRow) const
    {
        const Place place = locate(row);
        *firstRow = m_firstRows[place.block];
        return m_blocks[place.block];
    }

private:
    struct Place {
        size_t block;
        int row;
    };
    // Batches are mostly of one size, so the first guess is nearly always the block; when
    // the first batch was smaller (a grid's first screen before batches of a thousand) the
    // guess misses and a binary search finds it, instead of a walk across all the batches.
    Place locate(int row) const
    {
        size_t block = qMin(size_t(row / m_firstBlockRows), m_blocks.size() - 1);
        if (m_firstRows[block] > row || (block + 1 < m_blocks.size() && m_firstRows[block + 1] <= row))
            block = size_t(std::upper_bound(m_firstRows.begin(), m_firstRows.end(), row) - m_firstRows.begin()) - 1;
        return {block, row - m_firstRows[block]};
    }

    std::vector<std::shared_ptr<const FetchedRows>> m_blocks;
    std::vector<int> m_firstRows;  // the number of each block's first row
    int m_firstBlockRows = 1;
    int m_rowCount = 0;
};

}  // namespace oracle
