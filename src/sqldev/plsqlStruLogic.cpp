#include "sqldev/plsqlStruLogic.h"

namespace quvo {

namespace {

const QString kCreateOrReplace = QStringLiteral("CREATE OR REPLACE  ");

bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}

int skipSpaces(const QString &text, int pos)
{
    while (pos < text.size() && text.at(pos).isSpace())
        ++pos;
    return pos;
}

// A dotted name starting at `pos` (quoted parts included); where it ends and whether it holds
// more than one part.
struct NameToken {
    int end = 0;
    bool qualified = false;
};

NameToken scanName(const QString &text, int pos)
{
    NameToken token{pos, false};
    for (;;) {
        if (pos < text.size() && text.at(pos) == QLatin1Char('"')) {
            const int close = int(text.indexOf(QLatin1Char('"'), pos + 1));
            pos = close < 0 ? int(text.size()) : close + 1;
        } else {
            while (pos < text.size() && isNameCharacter(text.at(pos)))
                ++pos;
        }
        token.end = pos;
        if (pos >= text.size() || text.at(pos) != QLatin1Char('.'))
            return token;
        token.qualified = true;
        ++pos;
    }
}

// An owner as a name prefix: quoted unless it is a plain name (typed in any case, as the
// owner box takes it).
QString ownerPrefix(const QString &owner)
{
    bool plain = !owner.isEmpty() && owner.at(0).isLetter();
    for (const QChar c : owner)
        plain = plain && isNameCharacter(c);
    return (plain ? owner : QLatin1Char('"') + owner + QLatin1Char('"')) + QLatin1Char('.');
}

// The first word of `text` from `pos` equal to `word` (any case), outside quotes; -1 if none.
int findWord(const QString &text, const QString &word, int pos)
{
    QChar quote;
    for (; pos < text.size(); ++pos) {
        const QChar c = text.at(pos);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
            continue;
        }
        const bool startsWord = pos == 0 || !isNameCharacter(text.at(pos - 1));
        const int end = pos + int(word.size());
        if (startsWord && text.mid(pos, word.size()).compare(word, Qt::CaseInsensitive) == 0
            && (end >= text.size() || !isNameCharacter(text.at(end))))
            return pos;
    }
    return -1;
}

}  // namespace

QStringList plsqlStructureTypes()
{
    return {QStringLiteral("PROCEDURE"), QStringLiteral("FUNCTION"), QStringLiteral("PACKAGE"),
            QStringLiteral("PACKAGE BODY"), QStringLiteral("TRIGGER")};
}

QString plsqlSourceFilter(const QString &filterText)
{
    if (filterText.isEmpty() || filterText == QLatin1String("%"))
        return QStringLiteral("ALL");
    return filterText.toUpper() + QLatin1Char('%');
}

QString sourceLineOfRow(const QString &text)
{
    QString line = text;
    if (line.endsWith(QLatin1Char('\n')))
        line.chop(1);
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    return line;
}

QString upperCaseOutsideQuotes(const QString &line)
{
    QString result = line;
    QChar quote;
    for (QChar &c : result) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            quote = c;
        } else {
            c = c.toUpper();
        }
    }
    return result;
}

QString editCompileHeader(const QString &firstLine, const QString &owner)
{
    const QString line = upperCaseOutsideQuotes(firstLine);
    if (line.startsWith(QLatin1String("CREATE")))
        return line;
    int blank = 0;
    while (blank < line.size() && !line.at(blank).isSpace())
        ++blank;
    int nameStart = skipSpaces(line, blank);
    const int afterBody = nameStart + 4;
    if (line.mid(nameStart, 4) == QLatin1String("BODY")
        && (afterBody >= line.size() || line.at(afterBody).isSpace()))
        nameStart = skipSpaces(line, afterBody);
    if (nameStart >= line.size())
        return kCreateOrReplace + line;
    const bool hasOwner = scanName(line, nameStart).qualified;
    return kCreateOrReplace + line.left(nameStart) + (hasOwner ? QString() : ownerPrefix(owner))
           + line.mid(nameStart);
}

QString triggerSourceText(const StoredTrigger &trigger)
{
    QString header = trigger.description;
    while (!header.isEmpty() && header.back().isSpace())
        header.chop(1);
    const int on = findWord(header, QStringLiteral("ON"), scanName(header, skipSpaces(header, 0)).end);
    if (on >= 0) {
        const int tableStart = skipSpaces(header, on + 2);
        const QString table = header.mid(tableStart, scanName(header, tableStart).end - tableStart);
        const bool noTable = table.compare(QLatin1String("DATABASE"), Qt::CaseInsensitive) == 0
                             || table.compare(QLatin1String("SCHEMA"), Qt::CaseInsensitive) == 0;
        if (!noTable && !scanName(header, tableStart).qualified && !trigger.tableOwner.isEmpty())
            header.insert(tableStart, ownerPrefix(trigger.tableOwner));
    }
    const int nameStart = skipSpaces(header, 0);
    if (!scanName(header, nameStart).qualified && !trigger.owner.isEmpty())
        header.insert(nameStart, ownerPrefix(trigger.owner));
    if (!trigger.whenClause.isEmpty())
        header += QStringLiteral("\nWHEN (") + trigger.whenClause + QLatin1Char(')');
    return QStringLiteral("CREATE OR REPLACE TRIGGER ") + header + QStringLiteral("\r\n") + trigger.body;
}

}  // namespace quvo
