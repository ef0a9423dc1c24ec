#include "admin/loginLog.h"

#include "oracle/oracleDataSet.h"
#include "oracle/oracleQuery.h"

#include <QDateTime>

namespace quvo::admin {

namespace {

const QString kDateTimeFormat = QStringLiteral("dd.MM.yyyy HH:mm:ss");
const QString kNoGroup = QStringLiteral("********");

QString patternOrAll(const QString &typed)
{
    return typed.isEmpty() ? QStringLiteral("ALL") : typed + u'%';
}

QString fieldText(oracle::TOracleDataSet &cursor, const char *name)
{
    oracle::TField field = cursor.FieldByName(QLatin1String(name));
    if (field.IsNull())
        return {};
    if (field.DataType() == oracle::otDate)
        return field.AsDateTime().toString(kDateTimeFormat);
    return field.AsString();
}

LoginLogRow readRow(oracle::TOracleDataSet &cursor)
{
    return {fieldText(cursor, "LOG_IPLUSER"),        fieldText(cursor, "LOG_OSUSER"),
            fieldText(cursor, "LOG_STATION"),        fieldText(cursor, "LOG_DATEFROM"),
            fieldText(cursor, "LOG_DATETO"),         fieldText(cursor, "LOG_TERMINATE"),
            fieldText(cursor, "LOG_MODULE"),         fieldText(cursor, "LOG_VERSION"),
            fieldText(cursor, "LOG_TIME"),           fieldText(cursor, "LOG_LOGINFROM"),
            fieldText(cursor, "LOG_BLOCK_GETS"),     fieldText(cursor, "LOG_BLOCK_CHANGES"),
            fieldText(cursor, "LOG_CONSISTENT_GETS"), fieldText(cursor, "LOG_CONSISTENT_CHANGES"),
            fieldText(cursor, "LOG_PHYSICAL_READS"), fieldText(cursor, "LOG_CONN"),
            fieldText(cursor, "LOG_COUNTER")};
}

QStringList figuresOf(const LoginLogRow &row)
{
    return {row.blockGets, row.blockChanges, row.consistentGets, row.consistentChanges, row.physicalReads};
}

// A new grid row for `row`: the cells every mode fills, then those of the mode.
QStringList startRow(const LoginLogRow &row, LoginSums sums)
{
    QStringList cells(kLoginGridColumns);
    cells[kCountColumn] = QStringLiteral("1");
    cells[4] = row.dateFrom;
    cells[5] = row.dateTo;
    cells[8] = row.time;
    cells[kLoginFromColumn] = row.loginFrom;
    cells[kConnectionColumn] = row.connection;
    cells[kCounterColumn] = row.counter;
    switch (sums) {
    case LoginSums::None:
        cells[kStatusColumn] = row.terminate;
        cells[kUserColumn] = row.iplUser;
        cells[kOsUserColumn] = row.osUser;
        cells[3] = row.station;
        cells[7] = row.module + QStringLiteral("  ") + row.version;
        break;
    case LoginSums::PerUser:
        cells[kUserColumn] = row.iplUser;
        cells[kOsUserColumn] = row.osUser;
        break;
    case LoginSums::PerStation:
        cells[3] = row.station;
        break;
    }
    return cells;
}

// Adds `value` to the number in `cell` (an empty one counts as 0, two empty ones stay
// empty); false when the cell holds something else.
bool addTo(QString &cell, const QString &value)
{
    bool number = true;
    const qlonglong held = cell.isEmpty() ? 0 : cell.toLongLong(&number);
    if (!number)
        return false;
    if (!value.isEmpty())
        cell = QString::number(held + value.toLongLong());
    return true;
}

// The joined row's count, date to, time and figures; false at a cell that is not a number.
bool joinRow(QStringList &cells, const LoginLogRow &row)
{
    cells[kCountColumn] = QString::number(cells[kCountColumn].toLongLong() + 1);
    cells[5] = row.dateTo;
    if (!addTo(cells[8], row.time))
        return false;
    const QStringList figures = figuresOf(row);
    for (int i = 0; i < figures.size(); ++i) {
        if (!addTo(cells[10 + i], figures[i]))
            return false;
    }
    return true;
}

}  // namespace

LoginRequest loginRequest(const LoginForm &form)
{
    LoginRequest request;
    request.sums = form.sumPerUser ? LoginSums::PerUser
                   : form.sumPerStation ? LoginSums::PerStation
                                        : LoginSums::None;
    request.status = form.status;
    request.dateFrom = form.dateFrom;
    if (!form.idleSince.isEmpty()) {
        request.status = QStringLiteral("?");
        request.sums = LoginSums::PerUser;
        request.dateFrom = form.idleSince;
    }
    request.user = patternOrAll(form.user);
    request.station = patternOrAll(form.station);
    request.module = patternOrAll(form.module);
    request.notEqual = form.notEqual ? QStringLiteral("D") : QStringLiteral("N");
    request.order = form.order;
    return request;
}

LoginGrid loginGrid(const QVector<LoginLogRow> &rows, LoginSums sums)
{
    LoginGrid grid;
    QString group = kNoGroup;
    for (const LoginLogRow &row : rows) {
        const bool open = row.terminate == QLatin1String("P");
        if (sums != LoginSums::None && open)
            continue;
        const QString key = sums == LoginSums::PerUser ? row.iplUser : row.station;
        const bool startsRow = sums == LoginSums::None || key != group || grid.rows.isEmpty();
        if (startsRow) {
            group = key;
            grid.rows.append(startRow(row, sums));
        }
        QStringList &cells = grid.rows.last();
        if (open) {
            for (int column = 10; column <= 14; ++column)
                cells[column].clear();
        } else if (!startsRow) {
            if (!joinRow(cells, row))
                grid.notNumbers.append(int(grid.rows.size()));
        } else {
            const QStringList figures = figuresOf(row);
            for (int i = 0; i < figures.size(); ++i)
                cells[10 + i] = figures[i];
        }
    }
    return grid;
}

QVector<LoginLogRow> LoginLog::list(const LoginRequest &request)
{
    oracle::TOracleDataSet cursorQuery;
    cursorQuery.SetSession(&m_session);
    oracle::TOracleQuery quProc;
    quProc.SetSession(&m_session);
    quProc.SQL.SetText(QStringLiteral("begin\nzelk.pckQuvoLog.getTerminate(:terminate,:dateFrom,:userIpl,:postaja,"
                                      ":modul,:notEQ,:ord,:curs);\nend;"));
    const std::pair<const char *, QString> texts[] = {
        {"terminate", request.status}, {"dateFrom", request.dateFrom}, {"userIpl", request.user},
        {"postaja", request.station},  {"modul", request.module},      {"notEQ", request.notEqual},
        {"ord", request.order}};
    for (const auto &[name, value] : texts) {
        quProc.DeclareVariable(QLatin1String(name), oracle::otString);
        quProc.SetVariable(QLatin1String(name), value);
    }
    quProc.DeclareVariable(QStringLiteral("curs"), oracle::otCursor);
    quProc.SetComplexVariable(QStringLiteral("curs"), &cursorQuery);
    quProc.Execute();
    QVector<LoginLogRow> rows;
    for (; cursorQuery.Active() && !cursorQuery.Eof(); cursorQuery.Next())
        rows.append(readRow(cursorQuery));
    return rows;
}

bool LoginLog::isSessionAlive(const QString &connection, const QString &osUser, const QString &loginFrom)
{
    oracle::TOracleQuery quJeLogiran;
    quJeLogiran.SetSession(&m_session);
    quJeLogiran.SQL.SetText(QStringLiteral("select count(*) obstaja from v$session\n"
                                           "where sid=:povezava and  osUser=:userName and\n"
                                           "           logon_time=to_date(:datum,'DD.MM.YYYY HH24:MI:SS')"));
    const std::pair<const char *, QString> texts[] = {
        {"povezava", connection}, {"userName", osUser}, {"datum", loginFrom}};
    for (const auto &[name, value] : texts) {
        quJeLogiran.DeclareVariable(QLatin1String(name), oracle::otString);
        quJeLogiran.SetVariable(QLatin1String(name), value);
    }
    quJeLogiran.Execute();
    return quJeLogiran.FieldAsInteger(0) != 0;
}

void LoginLog::logOut(qlonglong counter, const QString &status)
{
    oracle::TOracleQuery quLogOut;
    quLogOut.SetSession(&m_session);
    quLogOut.SQL.SetText(QStringLiteral("declare\n  rez VARCHAR2(100);\nbegin\n"
                                        "  rez:=zelk.pckQuvoLog.logOut(:stevec,:status);\nend;"));
    quLogOut.DeclareVariable(QStringLiteral("stevec"), oracle::otInteger);
    quLogOut.DeclareVariable(QStringLiteral("status"), oracle::otString);
    quLogOut.SetVariable(QStringLiteral("stevec"), counter);
    quLogOut.SetVariable(QStringLiteral("status"), status);
    quLogOut.Execute();
}

}  // namespace quvo::admin
