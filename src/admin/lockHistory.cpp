#include "admin/lockHistory.h"

#include "common/iQuvoSQLUtils.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QHash>
#include <QTime>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

namespace quvo {

namespace {

const QString kTimestampFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");

// " column in (:name0,:name1)" for the comma-separated items, each bound on its own.
QString inList(const QString &column, const QString &name, const QString &items,
               QList<std::pair<QString, QVariant>> &binds)
{
    const QStringList values = TQuvoSqlHelper::splitItems(items, QLatin1Char(','));
    QStringList names;
    for (int i = 0; i < values.size(); ++i) {
        names << QStringLiteral(":%1%2").arg(name).arg(i);
        binds.append({names.last().mid(1), values[i]});
    }
    return values.isEmpty() ? QString()
                            : QStringLiteral(" %1 in (%2)").arg(column, names.join(QLatin1Char(',')));
}

QDate readDate(const QString &text)
{
    const QDate date = QDate::fromString(text.trimmed(), QStringLiteral("d.M.yyyy"));
    if (!date.isValid())
        throw LockHistoryError(QStringLiteral("'%1' is not a valid date").arg(text));
    return date;
}

QTime readTime(const QString &text)
{
    for (const char *format : {"H:m:s", "H:m"}) {
        const QTime time = QTime::fromString(text.trimmed(), QString::fromLatin1(format));
        if (time.isValid())
            return time;
    }
    throw LockHistoryError(QStringLiteral("'%1' is not a valid time").arg(text));
}

// The field at `from` up to the next "#", at most 200 characters; `from` moves past the "#".
QStringView field(QStringView text, qsizetype &from)
{
    const qsizetype hash = text.indexOf(QLatin1Char('#'), from);
    const QStringView value = text.mid(from, hash < 0 ? -1 : hash - from).left(200);
    from = hash < 0 ? text.size() : hash + 1;
    return value;
}

QLatin1String listingName(QStringView kind)
{
    for (const LockKind &entry : lockKinds())
        if (kind == QLatin1String(entry.code))
            return QLatin1String(entry.listingName);
    return QLatin1String("");
}

// The last two fields of a message, as views into it.
std::pair<QStringView, QStringView> lastTwoFields(QStringView message)
{
    const qsizetype last = message.lastIndexOf(QLatin1Char('#'));
    if (last < 0)
        return {};
    const QStringView fields = message.left(last);
    const qsizetype valueStart = fields.lastIndexOf(QLatin1Char('#'));
    const QStringView value = fields.mid(valueStart + 1).left(200);
    if (valueStart < 0)
        return {QStringView(), value};
    const QStringView rest = fields.left(valueStart);
    return {rest.mid(rest.lastIndexOf(QLatin1Char('#')) + 1), value};
}

// Characters written one part after the other into room made for them at the end of a
// string: a part costs a copy, not an append that checks the room again.
class CharactersAtEnd {
public:
    CharactersAtEnd(QString &text, qsizetype size)
    {
        const qsizetype start = text.size();
        text.resize(start + size);
        m_out = text.data() + start;
    }
    CharactersAtEnd &operator<<(QStringView part)
    {
        m_out = std::copy(part.begin(), part.end(), m_out);
        return *this;
    }
    CharactersAtEnd &operator<<(QLatin1String part)
    {
        for (const char c : part)
            *m_out++ = QLatin1Char(c);
        return *this;
    }

private:
    QChar *m_out = nullptr;
};

// An entry of the open-lock table: the lock and the connection that took the data over.
struct OpenLock {
    QString date, connection, user, value, takerConnection, takerUser, takerDate;
};

}  // namespace

const QList<LockKind> &lockKinds()
{
    static const QList<LockKind> kinds = {
        {"Z", "Lock "}, {"O", "Unlock "}, {"D", "Unlock Immediate"}, {"F", "Unlock all"},
        {"S", "Semaphor Check "}, {"P", "Semaphor SHOW"}, {"K", "Semaphor END"},
        {"AI", "Notify Interest"}, {"AB", "Notify Delete"}, {"AE", "Notify Enable"},
        {"AD", "Notify Disable"}, {"AS", "Notify SHOW"}, {"AA", ""}};
    return kinds;
}

BoundStatement LockHistory::timeWindowFilter(const QString &date, const QString &timeFrom,
                                             const QString &timeTo)
{
    if (date.trimmed().isEmpty())
        throw LockHistoryError(QStringLiteral("Datum ne sme biti prazen!"));
    if (timeFrom.trimmed().isEmpty())
        throw LockHistoryError(QStringLiteral("Ura od ne sme biti prazna!"));
    const QDate day = readDate(date);
    const QDateTime from(day, readTime(timeFrom));
    BoundStatement filter;
    filter.sql = QStringLiteral(" trunc(lockdate)>=to_date(:dayFrom, 'DD.MM.YYYY') and  lockdate >= "
                                "to_date(:timeFrom, 'DD.MM.YYYY HH24:MI:SS') and ");
    filter.binds = {{QStringLiteral("dayFrom"), day.toString(QStringLiteral("dd.MM.yyyy"))},
                    {QStringLiteral("timeFrom"), from.toString(kTimestampFormat)}};
    if (timeTo.trimmed().isEmpty())
        return filter;
    const QDateTime to(day, readTime(timeTo));
    filter.sql += QStringLiteral(" trunc(lockdate) <= to_date(:dayTo, 'DD.MM.YYYY') + 1 and lockdate "
                                 "<= to_date(:timeTo, 'DD.MM.YYYY HH24:MI:SS') and ");
    filter.binds.append({QStringLiteral("dayTo"), day.toString(QStringLiteral("dd.MM.yyyy"))});
    filter.binds.append({QStringLiteral("timeTo"), to.toString(kTimestampFormat)});
    return filter;
}

BoundStatement LockHistory::historyStatement(const LockHistoryFilter &filter, bool timestampLog,
                                             const QDate &today)
{
    bool isNumber = true;
    const qlonglong duration = filter.duration.trimmed().isEmpty() ? 0 : filter.duration.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw LockHistoryError(QStringLiteral("'%1' is not a valid integer value").arg(filter.duration));
    const BoundStatement window = timeWindowFilter(filter.date, filter.timeFrom, filter.timeTo);
    BoundStatement statement;
    auto &binds = statement.binds;
    binds = {{QStringLiteral("vrsta"), filter.kinds.isEmpty() ? QStringLiteral("*") : filter.kinds},
             {QStringLiteral("dol"), filter.alarms ? 3 : 2},
             {QStringLiteral("tip"), filter.type.isEmpty() ? QStringLiteral("*")
                                                           : QLatin1Char('#') + filter.type + QLatin1Char('#')},
             {QStringLiteral("vred"), filter.value.isEmpty() ? QStringLiteral("*") : filter.value},
             {QStringLiteral("traja"), duration}};
    binds += window.binds;
    // The duration in whole seconds: the SECOND field alone would drop the minutes.
    const QString interval = QStringLiteral("(lockrespdate - lockdate)");
    const QString dateLine =
        timestampLog ? QStringLiteral("to_char(lockdate, 'dd.mm.yyyy HH24:MI:SSxFF') lockdate, ")
                     : QStringLiteral("lockDate,");
    const QString durationLine =
        timestampLog ? QStringLiteral("trunc(EXTRACT(DAY FROM %1)*86400 + EXTRACT(HOUR FROM %1)*3600 + "
                                      "EXTRACT(MINUTE FROM %1)*60 + EXTRACT(SECOND FROM %1)) durationinsec,")
                           .arg(interval)
                     : QStringLiteral("round((lockrespdate-lockdate)* (24*60*60)) durationInSec, ");
    const QString durationCondition =
        timestampLog ? QStringLiteral("(:traja=0 or lockrespdate - lockdate >= numtodsinterval(:traja,'SECOND'))")
                     : QStringLiteral(" (:traja=0 or lockrespdate-lockdate>=:traja/(24*60*60)) ");
    const QString connections = inList(QStringLiteral("lockConn"), QStringLiteral("conn"), filter.connections, binds);
    const QString users = inList(QStringLiteral("lockUser"), QStringLiteral("usr"), filter.users, binds);
    // Ordered only within the last month; the column, not the to_char text, gives the order.
    const QString order = filter.date.trimmed().isEmpty() || readDate(filter.date) > today.addMonths(-1)
                              ? QStringLiteral(" order by l.LockDate desc, lockmess")
                              : QStringLiteral(" and 1=1");
    statement.sql =
        QStringLiteral("select /*+ first_rows */ ") + dateLine + QStringLiteral(" lockMess,lockResp, ")
        + durationLine
        + QStringLiteral(" lockHash, lockUser, lockSeja, lockConn, lockseri from quvo_util.quvo_lock l where "
                         "(:vrsta='*' or instr(:vrsta,substr(lockmess,1,:dol))>0 ) and")
        + (connections.isEmpty() ? QString() : connections + QStringLiteral(" and"))
        + QStringLiteral(" (:tip='*' or instr(lockmess,:tip)>0 ) and (:vred='*' or instr(lockmess,:vred)>0) and")
        + window.sql + durationCondition
        + (users.isEmpty() ? QString() : QStringLiteral(" and") + users) + order;
    return statement;
}

std::pair<QString, QString> LockHistory::splitLockMessage(const QString &message)
{
    const auto [type, value] = lastTwoFields(message);
    return {type.toString(), value.toString()};
}

QString LockHistory::listingTitle()
{
    return QStringLiteral("DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE\n") + QString(220, QLatin1Char('-'));
}

void LockHistory::appendListingLine(QString &text, QStringView date, QStringView message, QStringView response)
{
    qsizetype at = 0;
    const QStringView kind = field(message, at);
    const QStringView pipe = field(message, at);
    const QStringView user = field(message, at);
    field(message, at);
    const QStringView type = field(message, at);
    const QStringView value = field(message, at);
    const QStringView connection = pipe.mid(pipe.startsWith(QLatin1String("ALA")) ? 5 : 4);
    const QLatin1String name = listingName(kind);
    const QStringView items[] = {connection, user, type, value};
    const QStringView tab = u" \t";
    const QStringView end = u" \t \t\t";
    // Written into room made once: a long listing writes a line for every row of the log.
    qsizetype size = 1 + date.size() + 2 + name.size() + end.size() + response.size();
    for (const QStringView item : items)
        size += tab.size() + item.size();
    CharactersAtEnd out(text, size);
    out << u"\n" << date << u"\t\t" << name;
    for (const QStringView item : items)
        out << tab << item;
    out << end << response;
}

QString LockHistory::listing(const QList<LockLogRow> &rows)
{
    QString text = listingTitle();
    // One text grown once: a line's fields come out of its message, and its names and
    // separators take at most 40 characters more.
    qsizetype size = text.size();
    for (const LockLogRow &row : rows)
        size += row.date.size() + row.message.size() + row.response.size() + 40;
    text.reserve(size);
    for (const LockLogRow &row : rows)
        appendListingLine(text, row.date, row.message, row.response);
    return text;
}

QStringList LockHistory::openLocks(const QList<LockLogRow> &rows)
{
    class ListedRows final : public LockLogReader {
    public:
        explicit ListedRows(const QList<LockLogRow> &rows) : m_rows(rows) {}
        int rowCount() const override { return int(m_rows.size()); }
        QStringView date(int row) override { return m_rows[row].date; }
        QStringView sortKey(int row) override { return m_rows[row].sortKey; }
        QStringView message(int row) override { return m_rows[row].message; }
        QStringView response(int row) override { return m_rows[row].response; }

    private:
        const QList<LockLogRow> &m_rows;
    } reader(rows);
    return openLocks(reader);
}

QStringList LockHistory::openLocks(LockLogReader &rows)
{
    const int count = rows.rowCount();
    // Oldest first whatever the grid's order: an unlock releases only a lock met before it.
    // The grid's newest-first order is only turned; any other is sorted by time.
    bool newestFirst = true;
    QString previous;
    for (int row = 0; row < count && newestFirst; ++row) {
        const QStringView key = rows.sortKey(row);
        newestFirst = row == 0 || key <= QStringView(previous);
        previous.resize(0);
        previous.append(key);
    }
    std::vector<int> oldestFirst(size_t(count), 0);
    if (newestFirst) {
        for (int row = 0; row < count; ++row)
            oldestFirst[size_t(row)] = count - 1 - row;
    } else {
        std::vector<QString> keys;
        keys.reserve(size_t(count));
        for (int row = 0; row < count; ++row) {
            keys.push_back(rows.sortKey(row).toString());
            oldestFirst[size_t(row)] = row;
        }
        std::stable_sort(oldestFirst.begin(), oldestFirst.end(),
                         [&keys](int a, int b) { return keys[size_t(a)] < keys[size_t(b)]; });
    }
    // Entries keep their strings' room when released and taken again: a long log locks and
    // releases over and over.
    const auto assign = [](QString &into, QStringView text) {
        into.resize(0);
        into.append(text);
    };
    QList<OpenLock> table;
    // The entries of each value in table order, and the free entries: a walk looks only at
    // the entries of its value.
    QHash<QString, std::set<qsizetype>> entriesOf;
    std::set<qsizetype> free;
    QString valueKey;
    for (const int row : oldestFirst) {
        const QStringView message = rows.message(row);
        const QStringView kind = message.left(1);
        const bool lock = kind == QLatin1String("Z");
        if (!lock && kind != QLatin1String("O") && kind != QLatin1String("D"))
            continue;
        const QStringView value = lastTwoFields(message).second;
        if (value.isEmpty())
            continue;  // an entry without data is a free one
        const QStringView rest = message.mid(message.indexOf(QLatin1Char('#')) + 1);
        const qsizetype pipe = rest.indexOf(u"#LOCK");
        const QStringView ten = pipe >= 0 ? rest.mid(pipe + 5, 10) : rest.mid(4, 10);
        const qsizetype hash = ten.indexOf(QLatin1Char('#'));
        const QStringView connection = ten.left(hash < 0 ? -1 : hash);
        const qsizetype userEnd = hash < 0 ? -1 : ten.indexOf(QLatin1Char('#'), hash + 1);
        const QStringView user = userEnd < 0 ? QStringView() : ten.mid(hash + 1, userEnd - hash - 1);
        assign(valueKey, value);
        if (!lock) {
            const auto found = entriesOf.find(valueKey);
            if (found == entriesOf.end())
                continue;
            std::set<qsizetype> &entries = found.value();
            for (const qsizetype i : entries) {
                OpenLock &entry = table[i];
                if (entry.connection == connection && entry.takerConnection.isEmpty()) {
                    for (QString *text : {&entry.date, &entry.connection, &entry.user, &entry.value,
                                          &entry.takerConnection, &entry.takerUser, &entry.takerDate})
                        text->resize(0);
                    entries.erase(i);
                    free.insert(i);
                    break;
                }
            }
            continue;
        }
        const QStringView date = rows.date(row);
        std::set<qsizetype> &entries = entriesOf[valueKey];
        qsizetype slot = -1;
        for (const qsizetype i : entries) {
            OpenLock &entry = table[i];
            if (!entry.takerConnection.isEmpty())
                continue;
            if (entry.connection == connection) {
                slot = i;
                break;
            }
            assign(entry.takerConnection, connection);
            assign(entry.takerUser, user);
            assign(entry.takerDate, date);
        }
        if (slot < 0 && !free.empty()) {
            slot = *free.begin();
            free.erase(free.begin());
        }
        if (slot < 0) {
            table.append(OpenLock{});
            slot = table.size() - 1;
        }
        OpenLock &entry = table[slot];
        assign(entry.date, date);
        assign(entry.connection, connection);
        assign(entry.user, user);
        assign(entry.value, value);
        for (QString *text : {&entry.takerConnection, &entry.takerUser, &entry.takerDate})
            text->resize(0);
        entries.insert(slot);
    }
    QStringList lines;
    for (const OpenLock &entry : std::as_const(table))
        if (!entry.value.isEmpty())
            lines << entry.date + QStringLiteral(" \t") + entry.user + QLatin1Char('(') + entry.connection
                     + QStringLiteral(")  \t") + entry.value + QStringLiteral("  \t") + entry.takerUser
                     + QLatin1Char('(') + entry.takerConnection + QStringLiteral(")  ") + entry.takerDate;
    return lines;
}

BoundStatement LockHistory::statisticsStatement(const QString &date, const QString &fromHour,
                                                const QString &fromMinute, const QString &toHour,
                                                const QString &toMinute, const QString &number,
                                                bool atLeast, bool semaphores, bool alarms)
{
    bool isNumber = false;
    const qlonglong count = number.trimmed().toLongLong(&isNumber);
    if (!isNumber)
        throw LockHistoryError(QStringLiteral("'%1' is not a valid integer value").arg(number));
    // Two digits each, so that the texts compare as the times do ("9" after "14" otherwise).
    const auto twoDigits = [](const QString &text) { return text.trimmed().rightJustified(2, QLatin1Char('0')); };
    const QString day = date.trimmed();
    BoundStatement statement;
    statement.sql = QStringLiteral(
        "select to_char(lockDate,'DD.MM.YYYY HH24:MI') cas, count(*) stevilo from quvo_util.quvo_lock "
        "where to_char(lockdate,'DD.MM.YYYY HH24:MI')>=:datumOd and to_char(lockDate,'DD.MM.YYYY HH24:MI')"
        "<=:datumDo and ( (:tipAlarm='D' and substr(lockmess,1,1)='A' ) or (:tipSem='D' and "
        "substr(lockmess,1,1)<>'A' ) ) group by to_char(lockDate,'DD.MM.YYYY HH24:MI') having "
        "(:tip='VECJE' and count(*)>=:stev) or (:tip='MANJSE' and count(*)<=:stev)");
    statement.binds = {
        {QStringLiteral("datumOd"), day + QLatin1Char(' ') + twoDigits(fromHour) + QLatin1Char(':') + twoDigits(fromMinute)},
        {QStringLiteral("datumDo"), day + QLatin1Char(' ') + twoDigits(toHour) + QLatin1Char(':') + twoDigits(toMinute)},
        {QStringLiteral("tipAlarm"), alarms ? QStringLiteral("D") : QStringLiteral("N")},
        {QStringLiteral("tipSem"), semaphores ? QStringLiteral("D") : QStringLiteral("N")},
        {QStringLiteral("stev"), count},
        {QStringLiteral("tip"), atLeast ? QStringLiteral("VECJE") : QStringLiteral("MANJSE")}};
    return statement;
}

QStringList LockHistory::statisticsLines(const QList<std::pair<QString, qlonglong>> &counts)
{
    QStringList lines;
    qlonglong total = 0;
    int written = 0;
    for (const auto &[minute, count] : counts) {
        lines << minute + QStringLiteral("\t\t\t") + QString::number(count);
        total += count;
        if (++written % 10 == 0)
            lines << QString();
    }
    lines << QString() << QString(42, QLatin1Char('_')) << QStringLiteral("  SKUPAJ : ") + QString::number(total);
    return lines;
}

QString LockHistory::lockDateKey(const QVariant &value)
{
    // Dates and times only: no time zone is looked up for every row.
    if (value.metaType().id() == QMetaType::QDateTime) {
        const QDateTime moment = value.toDateTime();
        return moment.date().toString(QStringLiteral("yyyyMMdd")) + moment.time().toString(QStringLiteral("HHmmsszzz"));
    }
    QString key;
    appendLockDateKey(key, value.toString());
    return key;
}

void LockHistory::appendLockDateKey(QString &into, QStringView text)
{
    // "dd.mm.yyyy HH24:MI:SSxFF"
    if (text.size() < 19) {
        into.append(text);
        return;
    }
    const QStringView fraction = text.mid(20);
    CharactersAtEnd out(into, 14 + fraction.size());
    out << text.mid(6, 4) << text.mid(3, 2) << text.left(2) << text.mid(11, 2) << text.mid(14, 2) << text.mid(17, 2)
        << fraction;
}

std::pair<QString, QString> LockHistory::lastRequestWindow()
{
    static const std::array<const char *, 4> probes = {
        "select /*+ first_rows */to_char(max(quvo_util.quvo_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
        "to_char(max(quvo_util.quvo_lock.lockdate),'DD.MM.YYYY') as LDATE from quvo_util.quvo_lock "
        "where trunc(lockdate)>=trunc(sysdate) ",
        "select /*+ first_rows */to_char(max(quvo_util.quvo_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
        "to_char(max(quvo_util.quvo_lock.lockdate),'DD.MM.YYYY') as LDATE from quvo_util.quvo_lock "
        "where trunc(lockdate)>=trunc(sysdate)-30 ",
        "select /*+ first_rows */to_char(max(quvo_util.quvo_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
        "to_char(max(quvo_util.quvo_lock.lockdate),'DD.MM.YYYY') as LDATE from quvo_util.quvo_lock "
        "where trunc(lockdate)>=trunc(sysdate)-365 ",
        "select to_char(max(quvo_util.quvo_lock.lockdate) -(15/1440),'HH24:MI') as TIME, "
        "to_char(max(quvo_util.quvo_lock.lockdate),'DD.MM.YYYY') as LDATE from quvo_util.quvo_lock "};
    for (const char *probe : probes) {
        std::pair<QString, QString> found;
        oracle::ForEachRow(m_session, QString::fromLatin1(probe), {}, [&found](const oracle::TOracleQuery &row) {
            found = {row.FieldAsString(QStringLiteral("LDATE")), row.FieldAsString(QStringLiteral("TIME"))};
        });
        if (!found.first.isEmpty())
            return found;
    }
    return {};
}

void LockHistory::deleteBefore(const QString &date)
{
    oracle::ForEachRow(m_session, QStringLiteral("delete quvo_util.quvo_lock where lockDate<to_date(:datum, 'DD.MM.YYYY')"),
                       {{QStringLiteral("datum"), date}}, [](const oracle::TOracleQuery &) {});
}

void LockHistory::truncate()
{
    oracle::ForEachRow(m_session, QStringLiteral("truncate table quvo_util.quvo_lock"), {},
                       [](const oracle::TOracleQuery &) {});
}

}  // namespace quvo
