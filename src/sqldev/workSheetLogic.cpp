/*
 * Text and state helpers for an SQL worksheet, none of which touch a database or widget.
 * strippedLength drives both stripLeadingComments and statementFirstLine, so the statement sent to
 * the server and the line used to place an error stay aligned. errorMarker turns a server line and
 * position into a marker, and errorReport renders that marker under the matching text line.
 * StatementRing keeps a circular history, and mapHistoryRows rotates stored rows so that they fit
 * it. The remaining functions build PL/SQL call blocks, SELECT text and grid text from column and
 * argument rows.
 */
#include "sqldev/workSheetLogic.h"

#include <QTime>

#include <algorithm>

namespace quvo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
// Cap on the marker length, so an error inside a long word is never underlined past 19 characters.
constexpr int kMostAsterisks = 19;

// The length of the text before the leading blanks and CR LF pairs.
int skipBlanks(const QString &text, int from)
{
    while (from < text.size()) {
        if (text.at(from) == QLatin1Char(' '))
            ++from;
        else if (text.mid(from, 2) == kCrLf)
            from += 2;
        else
            break;
    }
    return from;
}

// The offset after the "--" line starting at `from`, its line break included.
int skipCommentLine(const QString &text, int from)
{
    const int lineFeed = text.indexOf(QLatin1Char('\n'), from);
    return lineFeed < 0 ? int(text.size()) : lineFeed + 1;
}

// Alternates blank skipping with whole "--" lines. For "  -- a\r\nselect", blanks end at 2, the
// comment line ends after the '\n' at 7, and the result is 8, the 's'.
int strippedLength(const QString &text)
{
    int offset = skipBlanks(text, 0);
    while (text.mid(offset, 2) == QLatin1String("--"))
        offset = skipBlanks(text, skipCommentLine(text, offset));
    return offset;
}

// Characters that end the underlined token in an error marker.
bool isMarkerDelimiter(QChar character)
{
    return QStringLiteral(" ,()+-/*\r\n").contains(character);
}

QString twoDigits(qint64 number)
{
    return number < 10 ? QLatin1Char('0') + QString::number(number) : QString::number(number);
}

}  // namespace

QString stripLeadingComments(const QString &text)
{
    return text.mid(strippedLength(text));
}

// Counts the '\n' characters in the stripped prefix, which gives the zero-based editor line where
// the statement text starts.
int statementFirstLine(const QString &editorText)
{
    return int(editorText.left(strippedLength(editorText)).count(QLatin1Char('\n')));
}

// An empty or all-blank statement returns the default-constructed result. "DESC" is tested before
// the other kinds, so a describe never falls into Other.
ClassifiedStatement classifyStatement(const QString &statement)
{
    ClassifiedStatement result;
    if (statement.trimmed().isEmpty())
        return result;
    if (statement.left(4).toUpper() == QLatin1String("DESC")) {
        // Takes at most 200 characters after the keyword and its following character, then drops
        // leading whitespace and keeps only the first CR LF line.
        QString name = statement.mid(5, 200);
        while (!name.isEmpty() && name.at(0).isSpace())
            name.remove(0, 1);
        name = name.toUpper();
        const int lineEnd = name.indexOf(kCrLf);
        if (lineEnd >= 0)
            name.truncate(lineEnd);
        if (name.isEmpty())
            return result;
        result.kind = StatementKind::Describe;
        // Splits at the first point: "desc scott.emp" gives owner SCOTT and table EMP, and with no
        // point the owner stays empty.
        const int point = name.indexOf(QLatin1Char('.'));
        result.owner = point < 0 ? QString() : name.left(point);
        result.table = point < 0 ? name : name.mid(point + 1);
        return result;
    }
    const QString prefix = statement.left(6).toUpper();
    // Only the first four characters must match "WITH", so a six-character prefix such as "WITH X"
    // counts as a query.
    if (prefix == QLatin1String("SELECT") || prefix.startsWith(QLatin1String("WITH")))
        result.kind = StatementKind::Query;
    else if (prefix == QLatin1String("UPDATE"))
        result.kind = StatementKind::Update;
    else if (prefix == QLatin1String("DELETE"))
        result.kind = StatementKind::Delete;
    else if (prefix == QLatin1String("INSERT"))
        result.kind = StatementKind::Insert;
    else
        result.kind = StatementKind::Other;
    return result;
}

// The dictionary query always binds :tabela. It also binds :owner only when an owner was given;
// otherwise it filters on the session user. For NUMBER columns, precision is shown as the length
// and scale as the precision.
QString describeQuery(const ClassifiedStatement &describe)
{
    const QString owner = describe.owner.isEmpty() ? QStringLiteral("owner=user")
                                                   : QStringLiteral("owner=:owner");
    return QStringLiteral(
               "select substr(column_name,1,20) column_name,substr(data_type,1,20) data_type,"
               "decode(data_type,'NUMBER',data_precision,data_length) data_length,"
               "decode(data_type,'NUMBER',data_scale,null) data_precision,nullable,data_default \r\n"
               " from all_tab_columns \r\n"
               "where %1 and table_name=:tabela order by column_id")
        .arg(owner);
}

// errorLine and errorPosition are one-based, and 0 and 0 together mean the server gave no
// position. Values below 1 are clamped to 1, and the line is offset by the statement's first
// editor line.
std::optional<ErrorMarker> errorMarker(const QStringList &editorLines, int firstLine, int errorLine,
                                       int errorPosition)
{
    if (errorLine == 0 && errorPosition == 0)
        return std::nullopt;
    ErrorMarker marker;
    marker.line = firstLine + qMax(errorLine, 1) - 1;
    // A line outside the editor text gives no marker instead of an index out of range.
    if (marker.line < 0 || marker.line >= editorLines.size())
        return std::nullopt;
    marker.column = qMax(errorPosition, 1) - 1;
    const QString &text = editorLines.at(marker.line);
    int end = marker.column;
    // Stops at a delimiter, at the end of the text or at 19 characters. In "select foo, bar" with
    // position 8, the marker starts at column 7 and covers "foo", so its length is 3.
    while (end < text.size() && !isMarkerDelimiter(text.at(end)) && end - marker.column < kMostAsterisks)
        ++end;
    // A column past the end of the line yields length 0, which gives an empty asterisk run.
    marker.length = qMax(0, end - marker.column);
    return marker;
}

QStringList errorReport(const QStringList &editorLines, const std::optional<ErrorMarker> &marker,
                        const QString &message)
{
    QStringList report;
    if (marker) {
        // Copies every editor line and puts the row of spaces and asterisks directly under the
        // marked one.
        for (int line = 0; line < editorLines.size(); ++line) {
            report << editorLines.at(line);
            if (line == marker->line)
                report << QString(marker->column, QLatin1Char(' ')) + QString(marker->length, QLatin1Char('*'));
        }
        report << QString();
    }
    // Each '\n'-terminated piece of the message becomes its own line. A blank line then goes
    // before the unterminated tail, so "ORA-1\nline2" gives "ORA-1", "", "line2".
    QString rest = message;
    for (int lineFeed = int(rest.indexOf(QLatin1Char('\n'))); lineFeed >= 0;
         lineFeed = int(rest.indexOf(QLatin1Char('\n')))) {
        report << rest.left(lineFeed);
        rest = rest.mid(lineFeed + 1);
    }
    report << QString();
    if (!rest.isEmpty())
        report << rest;
    return report;
}

// Values wrap at one day. Hours and minutes are left out while they are zero, so 3723456 ms gives
// "01:02:03" and, with milliseconds, "01:02:03:456".
QString elapsedText(qint64 milliseconds, bool withMilliseconds)
{
    const qint64 dayMs = 24LL * 3600 * 1000;
    milliseconds %= dayMs;
    const qint64 hours = milliseconds / 3600000;
    const qint64 minutes = milliseconds / 60000 % 60;
    const qint64 seconds = milliseconds / 1000 % 60;
    QString text;
    if (hours != 0)
        text += twoDigits(hours) + QLatin1Char(':');
    if (minutes != 0 || hours != 0)
        text += twoDigits(minutes) + QLatin1Char(':');
    text += twoDigits(seconds);
    if (withMilliseconds)
        text += QLatin1Char(':') + twoDigits(milliseconds % 1000);
    return text;
}

// ---------------------------------------------------------------- ring

void StatementRing::store(const QString &text)
{
    // Slots run from 1 to kSlots, and 0 in m_last means nothing has been stored yet. Storing the
    // same text as the newest entry adds no duplicate.
    if (m_last != 0 && slot(m_last) == text)
        return;
    // Wraps from kSlots back to 1, overwriting the oldest entry. Browsing then restarts from the
    // newest one.
    m_last = m_last == kSlots ? 1 : m_last + 1;
    setSlot(m_last, text);
    m_shown = m_last;
}

std::optional<QString> StatementRing::previous()
{
    // With no current position, previous starts at kSlots - 1.
    if (m_shown == 0)
        return moveTo(kSlots - 1);
    return moveTo(m_shown == 1 ? kSlots : m_shown - 1);
}

std::optional<QString> StatementRing::next()
{
    return moveTo(m_shown == kSlots ? 1 : m_shown + 1);
}

std::optional<QString> StatementRing::moveTo(int target)
{
    // An empty target slot leaves m_shown unchanged, so browsing stops at the ends of the filled
    // history.
    if (slot(target).isEmpty())
        return std::nullopt;
    m_shown = target;
    return slot(target);
}

// Resets both positions to 0 so that the next store writes slot 1.
void StatementRing::clear()
{
    m_slots.fill(QString());
    m_last = 0;
    m_shown = 0;
}

bool StatementRing::isEmpty() const
{
    for (const QString &text : m_slots) {
        if (!text.isEmpty())
            return false;
    }
    return true;
}

// ---------------------------------------------------------------- history rows

namespace {

// The slot the used rows after the counter row end with: the last row with a text before
// the first empty one ("" when the first is empty); none when no empty row follows.
std::optional<QString> lastUsedSlotBeforeEmpty(const QVector<HistoryRow> &rows)
{
    QString lastUsed;
    for (int index = 1; index < rows.size(); ++index) {
        if (rows.at(index).isNull || rows.at(index).text.isEmpty())
            return lastUsed;
        lastUsed = QString::number(rows.at(index).slot);
    }
    return std::nullopt;
}

}  // namespace

HistoryLoad mapHistoryRows(const QVector<HistoryRow> &rows)
{
    HistoryLoad load;
    if (rows.isEmpty())
        return load;
    // Row 0 holds the counter, which is the ring slot most recently written; the following rows
    // hold the slots.
    const QString counterText = rows.first().isNull ? QString() : rows.first().text;
    if (!counterText.isEmpty()) {
        bool number = false;
        // Only the first three characters are parsed. If they are not a number, nothing is placed
        // and a repair counter is derived from the used rows instead.
        load.counter = counterText.left(3).trimmed().toInt(&number);
        if (!number) {
            load.counter = 0;
            load.repairCounter = lastUsedSlotBeforeEmpty(rows);
            return load;
        }
    }
    const int counter = load.counter;
    // A counter outside 0..kSlots places nothing.
    if (counter < 0 || counter > StatementRing::kSlots)
        return load;
    for (int index = 1; index < rows.size(); ++index) {
        const HistoryRow &row = rows.at(index);
        if (row.slot < 1 || row.slot > StatementRing::kSlots)
            continue;
        const QString text = row.isNull ? QString() : row.text;
        // Rotates so that slot counter+1 lands at ring position 1 and the counter's own slot lands
        // at kSlots. With counter 3, slot 4 maps to 1 and slot 3 maps to kSlots.
        if (row.slot <= counter) {
            load.placed.append({row.slot + StatementRing::kSlots - counter, text});
        } else {
            load.placed.append({row.slot - counter, text});
            // The first empty row after the counter ends the newer entries; rows up to the counter
            // are all placed, even when they are empty.
            if (text.isEmpty())
                break;
        }
    }
    return load;
}

// Splits a quoted literal joined by "#$D#$A" or "#$A" separators into its lines. Text with no
// "#$D#$A" at all gives no result.
std::optional<QStringList> stringLiteralLines(const QString &text)
{
    static const QString crLf = QStringLiteral("#$D#$A");
    static const QString lf = QStringLiteral("#$A");
    if (!text.contains(crLf))
        return std::nullopt;
    QStringList lines;
    QString rest = text;
    for (;;) {
        const qsizetype a = rest.indexOf(crLf);
        const qsizetype b = rest.indexOf(lf);
        if (a < 0 && b < 0)
            break;
        // "#$D#$A" holds a "#$A" three characters in, so a pair is found as both.
        const bool pair = a >= 0 && a < b;
        const qsizetype at = pair ? a : b;
        // Drops the first character and the two before the separator, which are the piece's
        // quotes. "'ab'#$D#$A'cd'" gives "ab" here, and then "cd" from the tail.
        lines << rest.mid(1, std::max<qsizetype>(0, at - 2));  // between the piece's quotes
        rest = rest.mid(at + (pair ? crLf.size() : lf.size()));
    }
    while (!rest.isEmpty() && rest.back().isSpace())
        rest.chop(1);
    // The tail loses trailing blanks and, if quoted, its first and last characters.
    if (rest.startsWith(QLatin1Char('\'')))
        rest = rest.mid(1, rest.size() - 2);
    lines << rest;
    return lines;
}

// Each label is followed by three spaces, including the last one.
QString gridTextHeader(const QStringList &labels)
{
    QString header;
    for (const QString &label : labels)
        header += label + QStringLiteral("   ");
    return header;
}

QString gridTextRule()
{
    return QString(80, QLatin1Char('-'));
}

QString gridTextRow(const QStringList &values, const QString &separator)
{
    return values.join(separator);
}

namespace {

bool typeHas(const QString &dataType, const char *word)
{
    return dataType.contains(QLatin1String(word), Qt::CaseInsensitive);
}

bool typeIs(const QString &dataType, const char *word)
{
    return dataType.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// An exact VARCHAR2 gets a fixed size of 200 and a quoted initial value; other CHAR types keep
// their declared type. Any other type starts at 0 when no value was given.
QString outVariableDeclaration(const CallArgument &argument)
{
    if (typeIs(argument.dataType, "VARCHAR2"))
        return QStringLiteral("VARCHAR2(200):='") + argument.value + QStringLiteral("' ");
    if (typeHas(argument.dataType, "CHAR"))
        return argument.dataType + QStringLiteral(" :='") + argument.value + QLatin1Char('\'');
    return argument.dataType + QStringLiteral(" :=")
           + (argument.value.isEmpty() ? QStringLiteral("0") : argument.value);
}

QString argumentValue(const CallArgument &argument)
{
    // Any mode containing "OUT", including "IN/OUT", passes the variable declared in the DECLARE
    // block instead of a literal.
    if (argument.inOut.contains(QLatin1String("OUT")))
        return argument.name;  // the declared variable
    if (typeHas(argument.dataType, "CHAR"))
        return QLatin1Char('\'') + argument.value + QLatin1Char('\'');
    if (typeIs(argument.dataType, "NUMBER") && argument.value.isEmpty())
        return QStringLiteral("NULL");
    if (typeIs(argument.dataType, "DATE"))
        return QStringLiteral("to_date('") + argument.value + QStringLiteral("','DD.MM.YYYY')");
    return argument.value;
}

}  // namespace

// A nameless row with mode exactly "IN" is dropped, while a nameless OUT row is kept as the
// function result. Types are lowercased and values cleared for entry.
QVector<CallArgument> argumentGridRows(const QVector<CallArgument> &rows)
{
    QVector<CallArgument> grid;
    for (CallArgument row : rows) {
        if (row.name.isEmpty() && row.inOut == QLatin1String("IN"))
            continue;
        row.dataType = row.dataType.toLower();
        row.value.clear();
        grid.append(row);
    }
    return grid;
}

QString callBlock(const QString &fullName, const QVector<CallArgument> &grid, bool gridShown,
                  const QString &newLine)
{
    bool function = false;
    bool toChar = false;
    QString declarations;
    QStringList arguments;
    // With the grid hidden the loop sees no rows, so the call gets "()" and no DECLARE block.
    for (const CallArgument &row : gridShown ? grid : QVector<CallArgument>()) {
        if (row.name.isEmpty()) {
            function = true;
            // A nameless row marks a function; the result is wrapped in to_char unless its type
            // contains CHAR.
            toChar = !typeHas(row.dataType, "CHAR");
            continue;
        }
        if (row.inOut.contains(QLatin1String("OUT"))) {
            if (declarations.isEmpty())
                declarations = QStringLiteral("DECLARE ") + newLine;
            declarations += QStringLiteral("  ") + row.name + QLatin1Char(' ') + outVariableDeclaration(row)
                            + QLatin1Char(';') + newLine;
        }
        arguments << newLine + QString(8, QLatin1Char(' ')) + row.name + QStringLiteral("=> ") + argumentValue(row);
    }
    QString call = fullName;
    // Example: function pkg.f with one IN number x valued 5 becomes "pkg.f(" + newLine + eight
    // spaces + "x=> 5  )", which is printed by dbms_output.put_line.
    if (!gridShown)
        call += QStringLiteral("()");
    else
        call += QLatin1Char('(') + arguments.join(QLatin1Char(',')) + (function ? QStringLiteral("  )") : QStringLiteral(")"));
    QString statement;
    if (function)
        statement = QStringLiteral("dbms_output.put_line( ") + (toChar ? QStringLiteral("to_char(") : QString()) + call
                    + (toChar ? QStringLiteral(")") : QString()) + QStringLiteral(");");
    else
        statement = call + QLatin1Char(';');
    return QStringLiteral("-- ") + fullName + newLine + declarations + QStringLiteral("begin ") + newLine
           + QStringLiteral("  ") + statement + newLine + QStringLiteral("end;");
}

namespace {

constexpr int kSelectLineLength = 90;

// A filter with its own operator is used verbatim; otherwise "like" is used for '%' and "=" for
// anything else. A CHAR column "name" with filter AB% gives "name like 'AB%'", and a number column
// id with >5 gives "id>5".
QString filterCondition(const SelectColumn &column)
{
    const QString &filter = column.filter;
    const bool hasOperator = filter.contains(QLatin1Char('>')) || filter.contains(QLatin1Char('<'))
                             || filter.contains(QLatin1Char('='));
    const QString op = hasOperator                              ? QString()
                       : filter.contains(QLatin1Char('%')) ? QStringLiteral(" like ")
                                                                : QStringLiteral("=");
    // With an operator of its own the filter carries its quotes too.
    const QString quoted = hasOperator ? filter : QLatin1Char('\'') + filter + QLatin1Char('\'');
    if (typeHas(column.dataType, "CHAR"))
        return column.name + op + quoted;
    // DATE columns are compared as DD.MM.YYYY text.
    if (typeIs(column.dataType, "DATE"))
        return QStringLiteral("to_char(") + column.name + QStringLiteral(",'DD.MM.YYYY')") + op + quoted;
    return column.name + op + filter;
}

// Starts a new line whenever appending would take the current one past 90 characters.
void appendWrapped(QStringList &lines, const QString &piece)
{
    if (lines.isEmpty() || lines.last().size() + piece.size() > kSelectLineLength)
        lines << piece;
    else
        lines.last() += piece;
}

}  // namespace

// In live mode columns are qualified with the alias xxx and rowid is added to the select list.
// Filters on hidden columns still enter the where clause.
QStringList selectStatement(const QVector<SelectColumn> &columns, const QString &owner,
                            const QString &table, bool live)
{
    QString where;
    QStringList list;
    int marked = 0;
    for (const SelectColumn &column : columns) {
        if (!column.filter.isEmpty())
            where += (where.isEmpty() ? QStringLiteral("where ") : QStringLiteral(" and ")) + filterCondition(column);
        if (column.shown) {
            QString name = column.name;
            // Trailing blanks are removed and the name is lowercased before any alias is added.
            while (!name.isEmpty() && name.back().isSpace())
                name.chop(1);
            name = name.toLower();
            if (live)
                name.prepend(QStringLiteral("xxx."));
            appendWrapped(list, (marked++ ? QStringLiteral(",") : QString()) + name);
        }
    }
    // With no shown columns every column is selected, plus rowid in live mode.
    if (marked == 0)
        list << (live ? QStringLiteral("xxx.*,rowid") : QStringLiteral("*"));
    else if (live)
        appendWrapped(list, QStringLiteral(",rowid"));
    QStringList lines{QStringLiteral("select ")};
    // Returns "select ", the wrapped column lines, the from line and the optional where line as
    // separate list entries.
    lines << list << QStringLiteral(" from ") + owner + QLatin1Char('.') + table + (live ? QStringLiteral(" xxx") : QString());
    if (!where.isEmpty())
        lines << where;
    return lines;
}

}  // namespace quvo
