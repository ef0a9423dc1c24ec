#include "sqldev/masterDetailLogic.h"

namespace quvo::sqldev {

QStringList mdqLines(const LevelQueries &levels)
{
    QStringList lines;
    for (const LevelQuery &level : levels) {
        lines << level.owner << level.master << level.table;
        lines += level.query.split(u'\n');
        lines << u"#"_qs;
    }
    return lines;
}

MdqContent readMdq(const QStringList &lines)
{
    MdqContent content;
    qsizetype at = 0;
    for (LevelQuery &level : content.levels) {
        if (at + 3 > lines.size())
            break;
        LevelQuery read{lines.at(at), lines.at(at + 1), lines.at(at + 2), {}};
        at += 3;
        QStringList query;
        while (at < lines.size() && lines.at(at) != u"#"_qs)
            query.append(lines.at(at++));
        if (at >= lines.size())
            break;
        ++at;
        read.query = query.join(u'\n');
        level = read;
        ++content.blocks;
    }
    return content;
}

VariableScan scanVariables(const QString &query)
{
    static const QString kNameEnds = u"\r\n +-><=)%$#"_qs;
    VariableScan scan;
    const QString text = query + u' ';
    for (qsizetype colon = text.indexOf(u':'); colon >= 0; colon = text.indexOf(u':', colon + 1)) {
        const QChar letter = text.at(colon + 1).toUpper();
        if (letter != u'I' && letter != u'S') {
            scan.error = VariableScan::Error::BadLetter;
            return scan;
        }
        qsizetype end = colon + 1;
        while (end < text.size() && !kNameEnds.contains(text.at(end)))
            ++end;
        const QString name = text.mid(colon + 1, end - colon - 1).toUpper();
        if (!scan.names.contains(name)) {
            if (scan.names.size() == kMaxVariables) {
                scan.error = VariableScan::Error::TooMany;
                return scan;
            }
            scan.names.append(name);
        }
        colon = end - 1;
    }
    return scan;
}

QString toggleSelectColumn(const QString &selectList, const QString &column)
{
    if (selectList.trimmed() == u"*"_qs || selectList.trimmed().isEmpty())
        return column;
    QStringList columns = selectList.split(u',');
    const qsizetype at = columns.indexOf(column);
    if (at < 0)
        columns.append(column);
    else
        columns.removeAt(at);
    return columns.isEmpty() ? u"*"_qs : columns.join(u',');
}

MasterLink masterLink(const QStringList &keyColumns)
{
    QStringList conditions;
    for (const QString &column : keyColumns)
        conditions.append(column + u"=:"_qs + column);
    return {keyColumns.join(u';'), u"WHERE "_qs + conditions.join(u" and "_qs)};
}

}  // namespace quvo::sqldev
