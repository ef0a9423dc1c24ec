#pragma once
// The locking server's request log QUVO_UTIL.QUVO_LOCK as the locking window's history page
// reads it: the filtered history statement, the listing, the locks still open, the requests
// per minute, and deleting old rows or the whole log.
#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <stdexcept>
#include <utility>

namespace oracle {
class TOracleSession;
}

namespace quvo {

// A filter the history cannot be read with ("Datum ne sme biti prazen!").
class LockHistoryError : public std::runtime_error {
public:
    explicit LockHistoryError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromStdString(what()); }
};

struct LockHistoryFilter {
    QString kinds;  // "Z#O#D#", or "*" for every kind
    bool alarms = false;  // kinds of two letters ("AI#"), else one
    QString connections;  // comma-separated
    QString type;
    QString value;
    QString duration;  // whole seconds; empty: no limit
    QString date;      // day.month.year
    QString timeFrom;  // hours:minutes[:seconds]
    QString timeTo;    // empty: no upper bound
    QString users;     // comma-separated
};

// The statement with its binds: texts, or whole numbers where a number is compared.
struct BoundStatement {
    QString sql;
    QList<std::pair<QString, QVariant>> binds;
};

// One row of the log as the reports read it.
struct LockLogRow {
    QString date;  // LOCKDATE as the grid shows it
    QString sortKey;  // the time as text that sorts as the time does
    QString message;
    QString response;
};

// The log's rows as the reports read them, a field at a time: a view stays good until the
// same field of another row is read.
class LockLogReader {
public:
    virtual ~LockLogReader() = default;
    virtual int rowCount() const = 0;
    virtual QStringView date(int row) = 0;  // LOCKDATE as the grid shows it
    virtual QStringView sortKey(int row) = 0;  // as LockHistory::lockDateKey makes it
    virtual QStringView message(int row) = 0;
    virtual QStringView response(int row) = 0;
};

// The kinds of request: code, listing name.
struct LockKind {
    const char *code;
    const char *listingName;
};
const QList<LockKind> &lockKinds();

class LockHistory {
public:
    // `timestampLog`: LOCKDATE is a TIMESTAMP (the probe of the locking window).
    static BoundStatement historyStatement(const LockHistoryFilter &filter, bool timestampLog,
                                           const QDate &today);
    // The time-window condition and its binds; raises LockHistoryError.
    static BoundStatement timeWindowFilter(const QString &date, const QString &timeFrom,
                                           const QString &timeTo);
    // The last two fields of a message: {type, value}; a message without "#" gives empties.
    static std::pair<QString, QString> splitLockMessage(const QString &message);
    // The listing's text: a title, a rule and a line for each row, joined by newlines.
    static QString listing(const QList<LockLogRow> &rows);
    // The listing piece by piece: its title and rule, then a newline and a row's line for
    // each row.
    static QString listingTitle();
    static void appendListingLine(QString &text, QStringView date, QStringView message, QStringView response);
    // The locks not released, the rows paired oldest first.
    static QStringList openLocks(const QList<LockLogRow> &rows);
    static QStringList openLocks(LockLogReader &rows);
    static BoundStatement statisticsStatement(const QString &date, const QString &fromHour,
                                              const QString &fromMinute, const QString &toHour,
                                              const QString &toMinute, const QString &number,
                                              bool atLeast, bool semaphores, bool alarms);
    // Minute, count lines with a blank line after every tenth, then the total.
    static QStringList statisticsLines(const QList<std::pair<QString, qlonglong>> &counts);
    // A LOCKDATE value (a DATE, or a text of the TIMESTAMP log's format) as a text that sorts
    // as the times do: "yyyyMMddHHmmss" and the fraction.
    static QString lockDateKey(const QVariant &value);
    // The key of a LOCKDATE text added to `into`.
    static void appendLockDateKey(QString &into, QStringView text);

    explicit LockHistory(oracle::TOracleSession &session) : m_session(session) {}
    // The last request's day and its time less 15 minutes ("HH:MM"); empty when the log is.
    std::pair<QString, QString> lastRequestWindow();
    // Deletes the rows before the day (day.month.year, as the page writes it); a date the
    // server cannot read reaches the caller.
    void deleteBefore(const QString &date);
    void truncate();

private:
    oracle::TOracleSession &m_session;
};

}  // namespace quvo
