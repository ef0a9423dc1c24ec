#include "sqldev/editplLogic.h"

#include <QRegularExpression>

namespace quvo {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxBlankRun = 100;

bool isBlockEnd(const QString &line)
{
    return line.startsWith(QLatin1Char('/')) && !line.startsWith(QLatin1String("/*"));
}

// The text with every comment character replaced by a blank, line breaks kept, so that
// positions and line numbers stay those of the original. Quoted names and strings are kept.
QString blankedComments(const QString &text)
{
    QString result = text;
    int at = 0;
    while (at < result.size()) {
        const QChar c = result.at(at);
        const QChar next = at + 1 < result.size() ? result.at(at + 1) : QChar();
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            const int close = result.indexOf(c, at + 1);
            at = close < 0 ? int(result.size()) : close + 1;
        } else if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (at < result.size() && result.at(at) != QLatin1Char('\n'))
                result[at++] = QLatin1Char(' ');
        } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            const int close = result.indexOf(QLatin1String("*/"), at + 2);
            const int end = close < 0 ? int(result.size()) : close + 2;
            for (; at < end; ++at) {
                if (result.at(at) != QLatin1Char('\n') && result.at(at) != QLatin1Char('\r'))
                    result[at] = QLatin1Char(' ');
            }
        } else {
            ++at;
        }
    }
    return result;
}

QString identifierName(const QString &written)
{
    if (written.startsWith(QLatin1Char('"')))
        return written.mid(1, written.size() - 2);
    return written.toUpper();
}

QString unitType(const QString &keywords)
{
    return keywords.simplified().toUpper();
}

int lineOfPosition(const QString &text, qsizetype position)
{
    return int(text.left(position).count(QLatin1Char('\n')));
}

}  // namespace

bool isBlankEditorLine(const QString &line)
{
    for (const QChar c : line) {
        if (c.unicode() > 32)
            return false;
    }
    return true;
}

QString PlSqlBlock::text() const
{
    QString result;
    for (const QString &line : lines)
        result += line + kCrLf;
    return result;
}

QList<PlSqlBlock> splitPlSqlBlocks(const QStringList &editorLines)
{
    QList<PlSqlBlock> blocks;
    PlSqlBlock current;
    int nonBlankSoFar = 0;
    bool open = true;
    for (const QString &line : editorLines) {
        if (!open) {
            current = PlSqlBlock();
            current.nonBlankBefore = nonBlankSoFar;
            open = true;
        }
        if (isBlockEnd(line)) {
            blocks << current;
            open = false;
            ++nonBlankSoFar;
            continue;
        }
        if (isBlankEditorLine(line))
            continue;
        current.lines << line;
        ++nonBlankSoFar;
    }
    if (open)
        blocks << current;
    return blocks;
}

std::optional<CompiledObject> compiledObjectOf(const PlSqlBlock &block, const QString &logonUser)
{
    static const QString name = QStringLiteral("(\"[^\"]+\"|[A-Za-z][A-Za-z0-9_$#]*)");
    static const QRegularExpression create(
        QStringLiteral("^\\s*CREATE\\s+(?:OR\\s+REPLACE\\s+)?(?:(?:NON)?EDITIONABLE\\s+)?"
                       "(?:(?:NO\\s+)?FORCE\\s+)?"
                       "(PACKAGE\\s+BODY|TYPE\\s+BODY|PACKAGE|TYPE|PROCEDURE|FUNCTION|TRIGGER|VIEW)\\s+")
            + name + QStringLiteral("(?:\\s*\\.\\s*") + name + QStringLiteral(")?"),
        QRegularExpression::CaseInsensitiveOption);
    const QString text = blankedComments(block.lines.join(QLatin1Char('\n')));
    const QRegularExpressionMatch match = create.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    CompiledObject object;
    object.type = unitType(match.captured(1));
    const bool withOwner = match.hasCaptured(3) && !match.captured(3).isEmpty();
    object.owner = withOwner ? identifierName(match.captured(2)) : logonUser.toUpper();
    object.name = identifierName(match.captured(withOwner ? 3 : 2));
    object.unitLine = lineOfPosition(text, match.capturedStart(1));
    if (object.type == QLatin1String("TRIGGER")) {
        static const QRegularExpression plsqlBlock(QStringLiteral("\\b(DECLARE|BEGIN)\\b"),
                                                   QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch body = plsqlBlock.match(text, match.capturedEnd());
        if (body.hasMatch())
            object.triggerOffset = lineOfPosition(text, body.capturedStart()) - object.unitLine;
    }
    return object;
}

int editorErrorLine(const PlSqlBlock &block, const CompiledObject &object, int serverLine)
{
    return block.nonBlankBefore + object.unitLine + object.triggerOffset + serverLine;
}

int caretLineOfNonBlank(const QStringList &editorLines, int nonBlankNumber)
{
    int counted = 0;
    int blankRun = 0;
    for (int line = 0; line < editorLines.size(); ++line) {
        if (isBlankEditorLine(editorLines.at(line))) {
            if (++blankRun > kMaxBlankRun)
                return line;
            continue;
        }
        blankRun = 0;
        if (++counted >= nonBlankNumber)
            return line;
    }
    return qMax(0, int(editorLines.size()) - 1);
}

int tokenLengthAt(const QString &line, int column)
{
    int end = column;
    while (end < line.size() && (line.at(end).isLetterOrNumber() || line.at(end) == QLatin1Char('_')
                                 || line.at(end) == QLatin1Char('$') || line.at(end) == QLatin1Char('#')))
        ++end;
    return qMax(1, end - column);
}

QString columnListText(const QString &prefix, const QStringList &columnNames)
{
    QStringList prefixed;
    for (const QString &name : columnNames)
        prefixed << prefix + name;
    return prefixed.join(QStringLiteral(", "));
}

}  // namespace quvo
