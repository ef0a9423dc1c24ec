#pragma once
// The main window's shared operations that need the shared session or the open
// windows. They take the session as an argument and show nothing of their own
// except where the operation is a message; TfmMain forwards to them.
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace oracle {
class TOracleSession;
}

namespace quvo {

// ---------------------------------------------------------------- parameters

// The value of `key` in ZELK.PR107PAR (the first matching row); empty when the key,
// the table or the right to read it is missing.
QString GetParam107(oracle::TOracleSession &session, const QString &key);

// A row of QUVO_UTIL.TALMORASYS. Both texts are empty when the table is missing or
// cannot be read.
struct SystemParameter {
    QString value;
    QString description;
};
SystemParameter BeriParameter(oracle::TOracleSession &session, const QString &name);

// ---------------------------------------------------------------- report header

struct OrganisationAddress {
    QString name;
    QString address;
    QString city;
    QString phone;
};
OrganisationAddress readOrganisationAddress(oracle::TOracleSession &session);
// The header that reports start with: a frame of stars around the organisation
// (name upper-cased, "address,city", phone) and three empty lines.
QStringList reportHeaderLines(const OrganisationAddress &organisation);
// The lines userVhodniParametri puts in meVhod.
QStringList userVhodniParametri(oracle::TOracleSession &session);

// ---------------------------------------------------------------- statements

// Runs one statement without committing; on an error its message is shown and the
// result is false.
bool execDyn(oracle::TOracleSession &session, const QString &statement,
             QWidget *parent = nullptr);

// A Yes/No question, the same in both languages; true for Yes.
bool sporocilo(const QString &message, QWidget *parent = nullptr);

// ---------------------------------------------------------------- open transactions

// What a work sheet tells about the transaction of its own session.
class TransactionHolder {
public:
    virtual ~TransactionHolder() = default;
    // True when the window's session on `database` holds uncommitted changes.
    virtual bool jeVTransakciji(const QString &database) const = 0;
};

// Whether a window of `windows` named "WorkSheet..." holds an open transaction on
// `database`.
bool workSheetsInTransaction(const QList<QWidget *> &windows, const QString &database);
// The same over every window of the application.
bool SessionInTransaction(const QString &database);

// ---------------------------------------------------------------- menu gates

// Number of QUVO_UTIL tables whose names are like `pattern`.
int countUtilTables(oracle::TOracleSession &session, const QString &pattern);
// The monitor needs its tables: more than one named like 'RUVU_%'.
bool monitorTablesReady(int ruvuTables);
// The table-size window needs exactly its three 'QUVO_DT_%' tables.
bool tableLengthTablesReady(int quvoDtTables);

inline constexpr char kMonitorNotSetUp[] = "SETUP NEEDED";
inline constexpr char kTableLengthNotSetUp[] = "INIT NEEDED";
inline constexpr char kMonitorNotSetUpSlovene[] = "Potrebna je nastavitev";
inline constexpr char kTableLengthNotSetUpSlovene[] = "Potrebna je inicializacija";

// ---------------------------------------------------------------- large rollback segment

enum class LargeRBOutcome {
    NotPermitted,  // the server does not allow switching: nothing was done
    Switched,
    Failed,
};
struct LargeRBResult {
    LargeRBOutcome outcome = LargeRBOutcome::NotPermitted;
    QString mode;   // "ONLINE" or "OFFLINE"
    QString error;  // the server's message when it failed
};
// Switches `segment` to the other state: offline when it is `online` now, else online.
// Only when the server's probe allows it; a probe that fails counts as allowing it.
LargeRBResult switchLargeRB(oracle::TOracleSession &session, const QString &segment,
                            bool online);

// ---------------------------------------------------------------- restricted session

// "ENABLE" or "DISABLE"; any other mode is refused before reaching the server.
// Returns the server's error message, empty on success.
QString alterRestrictedSession(oracle::TOracleSession &session, const QString &mode);

// The application's user role: its members who hold a RESTRICTED privilege may
// log on while the session is restricted.
inline const QString kApplicationRole = QStringLiteral("ZDR");
// One line per session that a restricted session would lock out:
// user, program, terminal and OS user, each line ending with CR LF.
QString unrestrictedSessionsText(oracle::TOracleSession &session);

inline constexpr char kRestrictedEnableQuestion[] =
    "Are you sure you want to stop logons to the database?";
inline constexpr char kRestrictedDisableQuestion[] =
    "Are you sure you want to let every user log on to the database?";
inline constexpr char kRestrictedEnableQuestionSlovene[] =
    "Si prepričan, da želiš preprečiti prijave na bazo?";
inline constexpr char kRestrictedDisableQuestionSlovene[] =
    "Si prepričan, da želiš omogočiti vsem uporabnikom prijavo na bazo?";

}  // namespace quvo
