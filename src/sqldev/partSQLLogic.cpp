#include "sqldev/partSQLLogic.h"

#include <QRegularExpression>

#include <algorithm>

namespace quvo {

namespace {

bool isSeparatorAt(const QString &text, int index)
{
    return index > 0 && index < text.size() && text.at(index) == QLatin1Char('/')
        && text.at(index - 1) == QLatin1Char('\n');
}

// The character the caret stands for: the one before it, the first at the very start.
int caretCharacter(const QString &text, int caret)
{
    return std::clamp(caret - 1, 0, std::max(0, int(text.size()) - 1));
}

// The next separator's "/" after `index`; -1 without one.
int nextSeparator(const QString &text, int index)
{
    for (int at = index + 1; at < text.size(); ++at) {
        if (isSeparatorAt(text, at))
            return at;
    }
    return -1;
}

}  // namespace

int findStatementBound(const QString &text, int caret, int direction)
{
    const int from = caretCharacter(text, caret);
    if (direction < 0) {
        for (int at = from; at > 0; --at) {
            if (isSeparatorAt(text, at))
                return at + 1;
        }
        return 0;
    }
    const int separator = nextSeparator(text, from);
    if (separator < 0)
        return int(text.size());
    const int lineBreak = separator - 1;
    return lineBreak > 0 && text.at(lineBreak - 1) == QLatin1Char('\r') ? lineBreak - 1 : lineBreak;
}

TextSpan statementAround(const QString &text, int caret)
{
    return {findStatementBound(text, caret, -1), findStatementBound(text, caret, +1)};
}

int nextStatementCaret(const QString &text, int caret)
{
    const int separator = nextSeparator(text, caretCharacter(text, caret));
    return separator < 0 ? int(text.size()) : separator + 1;
}

int previousStatementCaret(const QString &text, int caret)
{
    return std::max(0, findStatementBound(text, caret, -1) - 2);
}

QString trimmedLeft(const QString &text)
{
    int first = 0;
    while (first < text.size() && text.at(first).isSpace())
        ++first;
    return text.mid(first);
}

bool isBlankStatement(const QString &text)
{
    return trimmedLeft(text).isEmpty();
}

QString statementOpeningRule()
{
    return QString(80, QLatin1Char('#'));
}

QString statementClosingRule()
{
    return QString(80, QLatin1Char('_'));
}

QStringList statementErrorBlock(const QString &message, const QString &statement)
{
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    const QString rule(53, QLatin1Char('-'));
    QStringList block = {QStringLiteral("ERROR:"), rule};
    block << message.split(lineBreak);
    block << QString() << QStringLiteral("STATEMENT:") << rule;
    block << statement.split(lineBreak);
    return block;
}

}  // namespace quvo
