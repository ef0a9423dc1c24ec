#include "common/iQuvoSQLUtils.h"

namespace quvo {

namespace {

bool isBlank(QChar c)
{
    return c.unicode() >= 1 && c.unicode() <= 32;
}

qsizetype skipBlanks(const QString &text, qsizetype at)
{
    while (at < text.size() && isBlank(text[at]))
        ++at;
    return at;
}

// The item in double quotes starting at `at`; `at` ends after its closing quote.
QString quotedItem(const QString &text, qsizetype &at)
{
    QString item;
    for (++at; at < text.size(); ++at) {
        if (text[at] != QLatin1Char('"')) {
            item += text[at];
        } else if (at + 1 < text.size() && text[at + 1] == QLatin1Char('"')) {
            item += QLatin1Char('"');
            ++at;
        } else {
            ++at;
            break;
        }
    }
    return item;
}

QString plainItem(const QString &text, qsizetype &at, QChar delimiter)
{
    const qsizetype start = at;
    while (at < text.size() && text[at] != delimiter && !isBlank(text[at]))
        ++at;
    return text.mid(start, at - start);
}

}  // namespace

QStringList TQuvoSqlHelper::splitItems(const QString &text, QChar delimiter)
{
    QStringList items;
    qsizetype at = skipBlanks(text, 0);
    while (at < text.size()) {
        items << (text[at] == QLatin1Char('"') ? quotedItem(text, at)
                                               : plainItem(text, at, delimiter));
        at = skipBlanks(text, at);
        if (at < text.size() && text[at] == delimiter) {
            at = skipBlanks(text, at + 1);
            if (at == text.size())
                items << QString();
        }
    }
    return items;
}

QString TQuvoSqlHelper::String2SQlString(const QString &text, QChar delimiter)
{
    QStringList literals;
    for (QString item : splitItems(text, delimiter))
        literals << QLatin1Char('\'') + item.replace(QLatin1Char('\''), QStringLiteral("''"))
                        + QLatin1Char('\'');
    return literals.join(delimiter);
}

}  // namespace quvo
