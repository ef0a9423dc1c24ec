#pragma once
// The application's login log on the server (ZELK.LOGIN_LOG): listed through
// zelk.pckQuvoLog.getTerminate, optionally summed per user or per station, logins still
// marked active checked against the database's sessions, and dead ones marked as logged out
// by force through zelk.pckQuvoLog.logOut.
#include <QString>
#include <QStringList>
#include <QVector>

namespace oracle {
class TOracleSession;
}

namespace quvo::admin {

// One row of the listing's cursor as text; dates to the second ("dd.mm.yyyy hh:mi:ss").
struct LoginLogRow {
    QString iplUser;
    QString osUser;
    QString station;
    QString dateFrom;
    QString dateTo;
    QString terminate;  // P logged in, O logged out, K by force, X by the system
    QString module;
    QString version;
    QString time;
    QString loginFrom;
    QString blockGets;
    QString blockChanges;
    QString consistentGets;
    QString consistentChanges;
    QString physicalReads;
    QString connection;  // the database session's number
    QString counter;     // the log row's key
};

enum class LoginSums { None, PerUser, PerStation };

// What the window's bottom panel asks for, as typed.
struct LoginForm {
    QChar status = u'A';  // X, K, O, P, or A for all
    bool sumPerUser = false;
    bool sumPerStation = false;
    QString user;
    QString dateFrom;
    QString station;
    QString module;
    bool notEqual = false;  // every status but the chosen one
    QString order;
    QString idleSince;  // users not logged in since this day; overrides status and sums
};

// The arguments of getTerminate and the summing a form asks for.
struct LoginRequest {
    QString status;
    QString dateFrom;
    QString user;
    QString station;
    QString module;
    QString notEqual;  // "D" or "N"
    QString order;
    LoginSums sums = LoginSums::None;
};
LoginRequest loginRequest(const LoginForm &form);

// Grid columns: count, user, OS user, station, date from, date to, status, module and version,
// time, login from, the five I/O figures, the session number and the log row's key.
constexpr int kLoginGridColumns = 17;
enum LoginGridColumn {
    kCountColumn = 0,
    kUserColumn = 1,
    kOsUserColumn = 2,
    kStatusColumn = 6,
    kLoginFromColumn = 9,
    kConnectionColumn = 15,
    kCounterColumn = 16,
};

struct LoginGrid {
    QVector<QStringList> rows;  // kLoginGridColumns cells each
    // Data rows (1 = the first) where a sum met a cell that is not a number; that cursor
    // row's remaining figures were not added.
    QVector<int> notNumbers;
};

// The grid rows of a listing. With sums, logins still open (P) are left out and consecutive
// rows of one user (station) become one row: the count, the last row's date to, the time
// and the I/O figures added up. An empty figure counts as 0.
LoginGrid loginGrid(const QVector<LoginLogRow> &rows, LoginSums sums);

class LoginLog {
public:
    explicit LoginLog(oracle::TOracleSession &session) : m_session(session) {}

    QVector<LoginLogRow> list(const LoginRequest &request);
    // Whether the session the login row names (number, OS user, logon time to the second)
    // still exists.
    bool isSessionAlive(const QString &connection, const QString &osUser, const QString &loginFrom);
    // Marks an open login as logged out with `status`; does not commit.
    void logOut(qlonglong counter, const QString &status);

private:
    oracle::TOracleSession &m_session;
};

}  // namespace quvo::admin
