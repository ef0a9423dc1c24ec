#include "admin/applicationLog.h"

#include "oracle/oracleQuery.h"

namespace quvo::admin {

namespace {

constexpr int kFieldLimit = 200;

LogEntry entryOf(QStringView line, const QString &month, const QString &year)
{
    LogEntry entry;
    const QStringView day = line.mid(2, 2);
    const qsizetype first = line.indexOf(QLatin1Char('/'));
    const QStringView time = line.mid(5, first < 0 ? -1 : first - 5).left(kFieldLimit);
    QStringView user;
    QStringView action;
    if (first >= 0) {
        const qsizetype second = line.indexOf(QLatin1Char('/'), first + 1);
        user = line.mid(first + 1, second < 0 ? -1 : second - first - 1).left(kFieldLimit);
        if (second >= 0) {
            const qsizetype third = line.indexOf(QLatin1Char('/'), second + 1);
            if (third >= 0)
                action = line.mid(second + 1, third - second - 1).left(kFieldLimit);
        }
    }
    entry.when = QString(u' ').append(day).append(u'.').append(month).append(u'.').append(year).append(u"  ").append(time);
    entry.user = QStringLiteral("  ").append(user);
    entry.action = QStringLiteral("  ").append(action);
    return entry;
}

}  // namespace

std::optional<QString> readApplicationLog(oracle::TOracleSession &session, const LogRequest &request)
{
    oracle::TOracleQuery quBeri;
    quBeri.SetSession(&session);
    quBeri.SQL.SetText(QStringLiteral("begin\n   :retNiz:=zelk.pckOsnUtil.QUVO_showLog(:leto,:mesec,:tip,:flt,:cas);\nend;"));
    for (const char *name : {"retNiz", "leto", "mesec", "tip", "flt"})
        quBeri.DeclareVariable(QString::fromLatin1(name), oracle::otString);
    quBeri.DeclareVariable(QStringLiteral("cas"), oracle::otInteger);
    quBeri.SetVariable(QStringLiteral("leto"), request.year);
    quBeri.SetVariable(QStringLiteral("mesec"), request.month);
    quBeri.SetVariable(QStringLiteral("tip"), request.kind);
    quBeri.SetVariable(QStringLiteral("flt"), request.filter);
    quBeri.SetVariable(QStringLiteral("cas"), request.minimumSeconds);
    QString text;
    for (;;) {
        quBeri.Execute();
        const QString piece = quBeri.GetVariable(QStringLiteral("retNiz")).toString();
        if (piece == QLatin1String("NOK"))
            return std::nullopt;
        if (piece == QLatin1String("END"))
            return text;
        text += piece;
    }
}

// Lines are views into the text: a month's log holds hundreds of thousands of them.
QVector<LogEntry> parseApplicationLog(const QString &text, const QString &month, const QString &year)
{
    QList<QStringView> lines = QStringView(text).split(QLatin1Char('\n'));
    for (QStringView &line : lines) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    }
    QVector<LogEntry> entries;
    qsizetype descriptionEnd = lines.size() - 1;  // the text's last line is not used
    for (qsizetype index = descriptionEnd - 1; index >= 0; --index) {
        if (!lines.at(index).startsWith(QStringLiteral("##")))
            continue;
        LogEntry entry = entryOf(lines.at(index), month, year);
        for (qsizetype at = index + 1; at < descriptionEnd; ++at)
            entry.description.append(lines.at(at)).append(u"\r\n");
        descriptionEnd = index;
        entries.append(std::move(entry));
    }
    return entries;
}

QStringList applicationLogLines(const QStringList &titles, const QVector<LogEntry> &entries)
{
    QStringList lines{titles.join(QLatin1Char('\t'))};
    for (const LogEntry &entry : entries) {
        lines.append(entry.when + QLatin1Char('\t') + entry.user + QLatin1Char('\t') + entry.action);
        for (const QString &line : entry.description.split(QStringLiteral("\r\n"))) {
            if (!line.isEmpty())
                lines.append(QLatin1Char('\t') + line);
        }
    }
    return lines;
}

}  // namespace quvo::admin
