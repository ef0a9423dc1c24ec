#include "admin/structureCompare.h"

#include <QHash>

namespace quvo::admin {

namespace {

const QString kRecordMark = QStringLiteral("###");
const QString kArrow = QStringLiteral("  -->  ");

struct HeaderParts {
    QString type;
    QString name;
};

// Type after "###" up to the first "#", name up to the next "#"; only the first 300 characters
// of the header and 100 of the name part are looked at.
HeaderParts headerParts(const QString &header)
{
    const QStringView rest = QStringView(header).left(300).mid(3);
    const qsizetype typeEnd = rest.indexOf(QLatin1Char('#'));
    if (typeEnd < 0)
        return {rest.toString(), QString()};
    const QStringView namePart = rest.mid(typeEnd + 1).left(100);
    const qsizetype nameEnd = namePart.indexOf(QLatin1Char('#'));
    return {rest.left(typeEnd).toString(),
            (nameEnd < 0 ? namePart : namePart.left(nameEnd)).toString()};
}

QString trimmedLeft(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text.at(start) <= QLatin1Char(' '))
        ++start;
    return text.mid(start).toString();
}

// A record header is "###" type "#" name "#"; its key is that much of a line.
qsizetype headerKeyLength(QStringView line)
{
    int marks = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line.at(i) == QLatin1Char('#') && ++marks == 5)
            return i + 1;
    }
    return -1;
}

// Every "###" of the current text by its header key, so that finding a record's first
// occurrence does not scan the whole text once per record. A header line starts with "###" and
// a body ends before the next "###", so a header can only occur where one of these starts.
class CurrentText {
public:
    explicit CurrentText(QString text) : m_text(std::move(text))
    {
        for (qsizetype at = m_text.indexOf(kRecordMark); at >= 0;
             at = m_text.indexOf(kRecordMark, at + 1)) {
            const QStringView line = lineFrom(at);
            const qsizetype keyLength = headerKeyLength(line);
            m_positions[(keyLength < 0 ? line : line.left(keyLength)).toString()].append(at);
        }
    }

    // The first position of `header` in the text, or -1.
    qsizetype find(const QString &header) const
    {
        if (header.isEmpty())
            return -1;
        const qsizetype keyLength = headerKeyLength(header);
        if (!header.startsWith(kRecordMark) || keyLength < 0)
            return m_text.indexOf(header);
        const auto candidates = m_positions.constFind(header.left(keyLength));
        if (candidates == m_positions.cend())
            return -1;
        for (const qsizetype at : *candidates) {
            if (QStringView(m_text).mid(at).startsWith(header))
                return at;
        }
        return -1;
    }

    // The body of the record whose header line holds `at`.
    QStringView bodyAfterLineAt(qsizetype at) const
    {
        const qsizetype lineEnd = m_text.indexOf(kCrLf, at);
        if (lineEnd < 0)
            return {};
        const qsizetype start = lineEnd + kCrLf.size();
        const qsizetype next = m_text.indexOf(kRecordMark, start);
        return QStringView(m_text).mid(start, (next < 0 ? m_text.size() : next) - start);
    }

private:
    QStringView lineFrom(qsizetype at) const
    {
        const qsizetype end = m_text.indexOf(kCrLf, at);
        return QStringView(m_text).mid(at, (end < 0 ? m_text.size() : end) - at);
    }

    QString m_text;
    QHash<QString, QList<qsizetype>> m_positions;
};

class Comparison {
public:
    Comparison(const QString &current, const StructureCompareTexts &texts)
        : m_current(withCrLfLineEnds(current)), m_texts(texts)
    {
    }

    // False once a difference beyond the limit was met.
    bool compareRecord(const QString &header, QStringView sourceBody)
    {
        const qsizetype at = m_current.find(header);
        if (at < 0)
            return add(header, m_texts.notExisting);
        return add(header, diffRecordBodies(header, trimmedLeft(sourceBody),
                                            trimmedLeft(m_current.bodyAfterLineAt(at))));
    }

    StructureComparison result;

private:
    QString diffRecordBodies(const QString &header, const QString &source, QString current) const
    {
        if (source == current)
            return {};
        const QString type = headerParts(header).type;
        if (type == QLatin1String("TABLE"))
            return diffTableBodies(source, current);
        if (type.startsWith(QLatin1String("INDEX")))
            return source + kArrow + current;
        return m_texts.notEqual + QLatin1Char(' ') + QString::number(source.size())
               + QStringLiteral("  ") + QString::number(current.size());
    }

    // Each source line is matched once in the current body; a line without its match is shown
    // against the current line that holds its first word, or as missing.
    QString diffTableBodies(const QString &source, QString current) const
    {
        QString difference;
        QString label;
        QString separator;
        for (const QStringView rawLine : QStringView(source).split(kCrLf)) {
            QString line = trimmedLeft(rawLine);
            if (line.isEmpty())
                continue;
            if (line.startsWith(QLatin1String("PK_")) && line.endsWith(QLatin1String("UNIQUE")))
                line.chop(7);
            if (line.startsWith(QLatin1String("#CON"))) {
                label = QStringLiteral("CNS:");
                continue;
            }
            if (line.startsWith(QLatin1String("#IND"))) {
                label = QStringLiteral("IDX:");
                continue;
            }
            if (line.startsWith(QLatin1String("SYS_")))
                continue;
            const qsizetype match = current.indexOf(line);
            if (match >= 0) {
                current.remove(match, line.size() + kCrLf.size());
                continue;
            }
            difference += separator + label + missingLine(line, current);
            separator = kCrLf;
        }
        return difference;
    }

    QString missingLine(const QString &line, const QString &current) const
    {
        const qsizetype blank = line.indexOf(QLatin1Char(' '));
        const QString word = blank < 0 ? QString() : line.left(blank + 1);
        const qsizetype at = word.isEmpty() ? -1 : current.indexOf(word);
        if (at < 0)
            return word + QLatin1Char(' ') + m_texts.notExisting;
        const QStringView examined = QStringView(current).mid(at, 100);
        const qsizetype lineEnd = examined.indexOf(kCrLf);
        return line + kArrow + (lineEnd < 0 ? QString() : examined.left(lineEnd).toString());
    }

    bool add(const QString &header, const QString &text)
    {
        if (text.isEmpty())
            return true;
        if (result.differences.size() >= kMaxStructureDifferences) {
            result.cut = true;
            return false;
        }
        const HeaderParts parts = headerParts(header);
        result.differences.append({parts.type, parts.name, text});
        return true;
    }

    CurrentText m_current;
    const StructureCompareTexts &m_texts;
};

// A difference text's lines as a list of lines holds them: a final line end adds no line.
QStringList textLines(const QString &text)
{
    QStringList lines = text.split(kCrLf);
    if (lines.size() > 1 && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

}  // namespace

QString withCrLfLineEnds(const QString &text)
{
    QString result;
    result.reserve(text.size() + text.size() / 32 + 2);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\r')) {
            result += kCrLf;
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('\n')) {
            result += kCrLf;
        } else {
            result += c;
        }
    }
    if (!result.isEmpty() && !result.endsWith(kCrLf))
        result += kCrLf;
    return result;
}

StructureComparison compareStructures(const QString &sourceText, const QString &current,
                                      const StructureCompareTexts &texts)
{
    const QString source = withCrLfLineEnds(sourceText);
    Comparison comparison(current, texts);
    qsizetype at = 0;
    while (at < source.size() && source.indexOf(kRecordMark, at) >= 0) {
        const qsizetype headerEnd = source.indexOf(kCrLf, at);
        const QString header = source.mid(at, headerEnd - at);
        at = headerEnd + kCrLf.size();
        if (header.startsWith(QLatin1String("###END##")))
            break;
        const qsizetype next = source.indexOf(kRecordMark, at);
        const qsizetype bodyEnd = next < 0 ? source.size() : next;
        if (!comparison.compareRecord(header, QStringView(source).mid(at, bodyEnd - at)))
            break;
        at = bodyEnd;
    }
    return std::move(comparison.result);
}

QString gridDifferenceText(const QString &text)
{
    const QStringList lines = textLines(text);
    return lines.size() > 1 ? lines.constFirst() + QStringLiteral(" .....") : lines.constFirst();
}

QStringList buildDifferenceReport(const QStringList &headerLines,
                                  const QList<StructureDifference> &differences)
{
    QStringList report = headerLines;
    const QString indent(6, QLatin1Char(' '));
    for (const StructureDifference &difference : differences) {
        report.append(difference.type + QLatin1Char(' ') + difference.name + QStringLiteral("  "));
        for (const QString &line : textLines(difference.text))
            report.append(indent + line);
    }
    return report;
}

}  // namespace quvo::admin
