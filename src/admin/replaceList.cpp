#include "admin/replaceList.h"

namespace quvo {

namespace {

// The text up to the first blank and the rest after it, both cut to 100 characters.
std::pair<QString, QString> splitAtBlank(const QString &text)
{
    const QString cut = text.left(100);
    const qsizetype blank = cut.indexOf(QLatin1Char(' '));
    if (blank < 0)
        return {cut, QString()};
    return {cut.left(blank), cut.mid(blank + 1)};
}

QString withoutLeadingBlanks(const QString &text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start] == QLatin1Char(' '))
        ++start;
    return text.mid(start);
}

}  // namespace

RplLine parseRplLine(const QString &line)
{
    RplLine parsed;
    parsed.removed = line.startsWith(QLatin1Char('-'));
    const auto [owner, rest] = splitAtBlank(line.mid(1));
    const auto [table, column] = splitAtBlank(withoutLeadingBlanks(rest));
    QString trimmedColumn = column;
    while (!trimmedColumn.isEmpty() && trimmedColumn.back().isSpace())
        trimmedColumn.chop(1);
    parsed.ref = {owner, table, trimmedColumn};
    return parsed;
}

QStringList rplLines(const QList<ColumnRef> &removed, const QList<ColumnRef> &added)
{
    QStringList lines;
    const auto write = [&lines](const QList<ColumnRef> &entries, QChar sign) {
        for (const ColumnRef &entry : entries)
            if (!entry.owner.isEmpty())
                lines << sign + entry.owner + QLatin1Char(' ') + entry.table + QLatin1Char(' ')
                             + entry.column;
    };
    write(removed, QLatin1Char('-'));
    write(added, QLatin1Char('+'));
    return lines;
}

QString updateStatementFor(const ColumnRef &ref)
{
    return QStringLiteral("    update ") + ref.owner + QLatin1Char('.') + ref.table
           + QStringLiteral(" set ") + ref.column + QStringLiteral("=NoviNiz where ") + ref.column
           + QStringLiteral("=stariNiz;");
}

QStringList replaceBlock(const QString &type, const QString &length, const QString &oldValue,
                         const QString &newValue, const QList<ColumnRef> &columns)
{
    const QString declared = type + QLatin1Char('(') + length + QStringLiteral("):=");
    QStringList lines{QStringLiteral("DECLARE"),
                      QStringLiteral("  stariNiz ") + declared + oldValue + QLatin1Char(';'),
                      QStringLiteral("  noviNiz  ") + declared + newValue + QLatin1Char(';'),
                      QStringLiteral("BEGIN")};
    for (const ColumnRef &column : columns)
        if (!column.owner.isEmpty())
            lines << updateStatementFor(column);
    lines << QStringLiteral("END;");
    return lines;
}

QString ownersList(const QString &owner, const QString &furtherOwners)
{
    QStringList owners;
    for (const QString &name : (owner + QLatin1Char(',') + furtherOwners).split(QLatin1Char(',')))
        if (!name.trimmed().isEmpty())
            owners << name.trimmed();
    return owners.join(QLatin1Char(','));
}

bool typeAccepted(const QString &keyType, const QString &columnType)
{
    const QStringList texts{QStringLiteral("CHAR"), QStringLiteral("VARCHAR2")};
    if (texts.contains(keyType))
        return texts.contains(columnType);
    return columnType == keyType;
}

QString replaceFileStem(const QString &owner, const QString &table)
{
    QString stem = owner + QLatin1Char('_') + table;
    for (QChar &c : stem)
        if (!c.isLetterOrNumber() && c != QLatin1Char('_') && c != QLatin1Char('$')
            && c != QLatin1Char('#'))
            c = QLatin1Char('_');
    return stem;
}

}  // namespace quvo
