#include "sqldev/workSheetLogic.h"

#include <QTime>

namespace quvo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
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

int strippedLength(const QString &text)
{
    int offset = skipBlanks(text, 0);
    while (text.mid(offset, 2) == QLatin1String("--"))
        offset = skipBlanks(text, skipCommentLine(text, offset));
    return offset;
}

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

int statementFirstLine(const QString &editorText)
{
    return int(editorText.left(strippedLength(editorText)).count(QLatin1Char('\n')));
}

ClassifiedStatement classifyStatement(const QString &statement)
{
    ClassifiedStatement result;
    if (statement.trimmed().isEmpty())
        return result;
    if (statement.left(4).toUpper() == QLatin1String("DESC")) {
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
        const int point = name.indexOf(QLatin1Char('.'));
        result.owner = point < 0 ? QString() : name.left(point);
        result.table = point < 0 ? name : name.mid(point + 1);
        return result;
    }
    const QString prefix = statement.left(6).toUpper();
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

std::optional<ErrorMarker> errorMarker(const QStringList &editorLines, int firstLine, int errorLine,
                                       int errorPosition)
{
    if (errorLine == 0 && errorPosition == 0)
        return std::nullopt;
    ErrorMarker marker;
    marker.line = firstLine + qMax(errorLine, 1) - 1;
    if (marker.line < 0 || marker.line >= editorLines.size())
        return std::nullopt;
    marker.column = qMax(errorPosition, 1) - 1;
    const QString &text = editorLines.at(marker.line);
    int end = marker.column;
    while (end < text.size() && !isMarkerDelimiter(text.at(end)) && end - marker.column < kMostAsterisks)
        ++end;
    marker.length = qMax(0, end - marker.column);
    return marker;
}

QStringList errorReport(const QStringList &editorLines, const std::optional<ErrorMarker> &marker,
                        const QString &message)
{
    QStringList report;
    if (marker) {
        for (int line = 0; line < editorLines.size(); ++line) {
            report << editorLines.at(line);
            if (line == marker->line)
                report << QString(marker->column, QLatin1Char(' ')) + QString(marker->length, QLatin1Char('*'));
        }
        report << QString();
    }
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
    if (m_last != 0 && slot(m_last) == text)
        return;
    m_last = m_last == kSlots ? 1 : m_last + 1;
    setSlot(m_last, text);
    m_shown = m_last;
}

std::optional<QString> StatementRing::previous()
{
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
    if (slot(target).isEmpty())
        return std::nullopt;
    m_shown = target;
    return slot(target);
}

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
    const QString counterText = rows.first().isNull ? QString() : rows.first().text;
    if (!counterText.isEmpty()) {
        bool number = false;
        load.counter = counterText.left(3).trimmed().toInt(&number);
        if (!number) {
            load.counter = 0;
            load.repairCounter = lastUsedSlotBeforeEmpty(rows);
            return load;
        }
    }
    const int counter = load.counter;
    if (counter < 0 || counter > StatementRing::kSlots)
        return load;
    for (int index = 1; index < rows.size(); ++index) {
        const HistoryRow &row = rows.at(index);
        if (row.slot < 1 || row.slot > StatementRing::kSlots)
            continue;
        const QString text = row.isNull ? QString() : row.text;
        if (row.slot <= counter) {
            load.placed.append({row.slot + StatementRing::kSlots - counter, text});
        } else {
            load.placed.append({row.slot - counter, text});
            if (text.isEmpty())
                break;
        }
    }
    return load;
}

}  // namespace quvo
