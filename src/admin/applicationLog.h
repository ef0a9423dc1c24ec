#pragma once
// The application's log files on the server: read in pieces through
// zelk.pckOsnUtil.QUVO_showLog, cut into entries (a "##" line and the description lines after
// it) and written out as text.
#include <QString>
#include <QStringList>
#include <QVector>

#include <optional>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

struct LogRequest {
    QString year;
    QString month;
    QString kind;
    QString filter;
    int minimumSeconds = 0;
};

// The whole text of the month's log; nothing when the server answers "NOK".
std::optional<QString> readApplicationLog(oracle::TOracleSession &session, const LogRequest &request);

struct LogEntry {
    QString when;    // " dd.mm.yyyy  time"
    QString user;    // "  user"
    QString action;  // "  action"
    QString description;  // the entry's lines in file order, each ended by CR LF
};

// The entries of a log text, the file's last entry first. The text's last line is not used
// (the text ends with a line end); description lines before the first entry are dropped.
QVector<LogEntry> parseApplicationLog(const QString &text, const QString &month, const QString &year);

// The saved form: the title row and each entry's cells joined by TAB, after each entry its
// non-empty description lines preceded by a TAB.
QStringList applicationLogLines(const QStringList &titles, const QVector<LogEntry> &entries);

}  // namespace quvo::admin
