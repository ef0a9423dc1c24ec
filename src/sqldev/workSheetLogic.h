#pragma once
// What the work sheet decides without a window: which statement the editor holds and how it
// runs, the error report under it, the elapsed-time text, the ring of the last statements
// and how the server's history rows fill that ring.
#include <QString>
#include <QStringList>
#include <QVector>

#include <array>
#include <optional>

namespace quvo {

// The editor text without leading blanks, line breaks (a CR only with its LF) and whole
// "--" lines; tabs and lone LFs end the skipping. The rest is sent as it stands.
QString stripLeadingComments(const QString &text);

enum class StatementKind { Empty, Query, Describe, Update, Delete, Insert, Other };

struct ClassifiedStatement {
    StatementKind kind = StatementKind::Empty;
    // DESC: the owner (empty: the logon user) and the table, both upper case.
    QString owner;
    QString table;
};

// The kind by the statement's prefix: DESC, SELECT or WITH (queries), UPDATE, DELETE,
// INSERT, anything else. Empty for an empty statement or a DESC without a name.
ClassifiedStatement classifyStatement(const QString &statement);

// The column-list query of a DESC; binds :owner (only with an owner) and :tabela.
QString describeQuery(const ClassifiedStatement &describe);

// Where the asterisks of a failed statement go: under `line` (0-based editor line) from
// `column` (0-based character), `length` asterisks (1..19).
struct ErrorMarker {
    int line = -1;
    int column = 0;
    int length = 0;
};

// The marker for error line L and position P (both 1-based as the server counts them in
// the statement) when the statement starts at editor line `firstLine`. None when both are 0
// or the line is not in the editor.
std::optional<ErrorMarker> errorMarker(const QStringList &editorLines, int firstLine, int errorLine,
                                       int errorPosition);

// The error page: the editor lines with the marker line under the failing line and an empty
// line after them (only with a marker), then the message split at its line feeds.
QStringList errorReport(const QStringList &editorLines, const std::optional<ErrorMarker> &marker,
                        const QString &message);

// The editor line where the statement starts: the lines the stripping dropped.
int statementFirstLine(const QString &editorText);

// "05:250", "01:02:05:40": hours and minutes only when needed, every part at least two
// digits; whole days are dropped.
QString elapsedText(qint64 milliseconds, bool withMilliseconds);

// The last 100 statements of a sheet, slots 1..100.
class StatementRing {
public:
    static constexpr int kSlots = 100;

    // Stores `text` after a run unless the last stored slot holds it already.
    void store(const QString &text);
    // The previous or next slot's text, moving there; nothing when that slot is empty.
    std::optional<QString> previous();
    std::optional<QString> next();

    QString slot(int index) const { return m_slots.at(index - 1); }
    void setSlot(int index, const QString &text) { m_slots.at(index - 1) = text; }
    void clear();
    int lastStored() const { return m_last; }
    int shown() const { return m_shown; }
    bool isEmpty() const;

private:
    std::optional<QString> moveTo(int target);

    std::array<QString, kSlots> m_slots;
    int m_last = 0;   // iSQLUkazi
    int m_shown = 0;  // iSkokSQLUkazi
};

// A row of QUVO_UTIL.QUVO_HIST of one owner, in slot order; slot 0 is the counter row.
struct HistoryRow {
    int slot = 0;
    QString text;
    bool isNull = true;
};

// What the rows of one owner give the ring.
struct HistoryLoad {
    // The counter text is not a number: write `repairCounter` into the counter row and load
    // again. Unset when there is nothing to repair or no empty slot ends the used ones.
    std::optional<QString> repairCounter;
    int counter = 0;
    // Ring slot -> text for the rows placed.
    QVector<QPair<int, QString>> placed;
};

HistoryLoad mapHistoryRows(const QVector<HistoryRow> &rows);

// A query copied from program source as a string literal, its lines joined by the markers
// "#$D#$A" or "#$A" between quoted pieces, as plain SQL lines. None when the text holds no
// "#$D#$A".
std::optional<QStringList> stringLiteralLines(const QString &text);

// The grid as text in the output memo: ">>>", every label followed by three blanks, 80 "-",
// then one line per row with the values joined by `separator`.
QString gridTextHeader(const QStringList &labels);
QString gridTextRule();
QString gridTextRow(const QStringList &values, const QString &separator);

// One row of the call builder's argument grid.
struct CallArgument {
    QString name;  // empty: the function's result
    QString dataType;
    QString inOut;
    QString value;
};

// The grid rows of an argument list in position order: the type in lower case, every row
// but the one a procedure without arguments has (no name, IN).
QVector<CallArgument> argumentGridRows(const QVector<CallArgument> &rows);

// The anonymous block that calls `fullName` with the grid's arguments (none when the grid is
// hidden) and prints a function's result; lines end with `newLine`.
QString callBlock(const QString &fullName, const QVector<CallArgument> &grid, bool gridShown,
                  const QString &newLine);

// One column of the select builder.
struct SelectColumn {
    bool shown = false;
    QString name;
    QString dataType;
    QString filter;
};

// The SELECT of the marked columns (all when none is marked) of `owner`.`table` with the
// filters as conditions; a live query selects the ROWID too, under the alias "xxx". The
// column list is kept in lines of at most 90 characters.
QStringList selectStatement(const QVector<SelectColumn> &columns, const QString &owner,
                            const QString &table, bool live);

}  // namespace quvo
