#pragma once
#include <QChar>
#include <QString>
#include <QStringList>

class QWidget;
class TfmMain;

namespace oracle {
class TOracleSession;
}

namespace quvo {

struct MonitorSettings;
struct LogonPasswords;
class IniFile;

// ---------------------------------------------------------------- rules without a database

// Accounts that log on without the application-administrator check. The deployment
// names them in MONITOR.INI [PL/SQL] CURR_BUILTIN_USERS (comma-separated); without
// that key the Oracle accounts and the product's own schemas are the list.
inline const QString kBuiltInAccountsKey = QStringLiteral("CURR_BUILTIN_USERS");
QStringList defaultBuiltInAccounts();
QStringList builtInAccounts(const IniFile &monitorIni);
bool isBuiltInAccount(const QString &user, const QStringList &accounts);

// The net-service alias for a chosen database name: the "ALIAS" section of
// `talmoraDir` + "TNSNAMES.INI" (joined as they stand, so the folder must end with a
// separator), or the chosen name when the file or the key is missing.
QString mappedAlias(const QString &talmoraDir, const QString &chosenName);

// The current owner after a logon typed as `typedUser`.
QString ownerAfterLogon(const QString &currentOwner, const QString &typedUser);

// A date format that may go into ALTER SESSION: format-model elements and their
// punctuation only, so that the text can never end the quoted value.
bool isSafeDateFormat(const QString &format);

// The three parts of a server version as the main window keeps them.
struct OracleVersionParts {
    QString major;  // ORACLEVersion
    QString minor;  // ORACLEVersionDod: the third character of the whole version
    QString all;    // ORACLEVersionAll
};
// From the "OracleVersion" parameter: only its first character is the major version.
OracleVersionParts versionFromParameter(const QString &value);
// From a V$VERSION banner; false when it names no "RELEASE ".
bool versionFromBanner(const QString &banner, OracleVersionParts &parts);

// What a successful changeDateFormat leaves for the program's own date texts.
QString programShortDateFormat();
QChar programDateSeparator();

// ---------------------------------------------------------------- the main window's side

// The main window's fields that the logon reads and writes, bound by reference.
struct LogonFields {
    QString &mainString;
    const QString &nizMissingRights;
    bool &pAutoG;
    bool &bHaveToSaveLoginData;
    bool &p_ScriptAudit;
    bool &currMoreInstall;
    QString &ORACLEVersion;
    QString &ORACLEVersionDod;
    QString &ORACLEVersionAll;
    QString &p_hostAudit;
    QString &p_hostAuditUpor;
    QString &p_hostAuditHost;
};

// What the logon dialog and the logon chain need of the main window.
class LogonHost {
public:
    virtual ~LogonHost() = default;

    virtual oracle::TOracleSession &osOracle() = 0;
    virtual MonitorSettings &settings() = 0;
    virtual LogonPasswords &passwords() = 0;
    virtual LogonFields fields() = 0;

    virtual QWidget *window() = 0;
    virtual void setCaption(const QString &caption) = 0;
    virtual void setActionEnabled(const QString &name, bool enabled) = 0;
    virtual void setActionVisible(const QString &name, bool visible) = 0;
    virtual void setActionChecked(const QString &name, bool checked) = 0;
    virtual void setPopupTexts(const QString &version, const QString &server,
                               const QString &user) = 0;
    virtual void clearHint() = 0;
    // Closing the main window ends the program.
    virtual void closeMainWindow() = 0;
    // Ends the program at once (Exit in the main session's logon dialog).
    virtual void terminateProgram() = 0;
    // In a run for a hosted installation: the installation's two schema users, which stand in
    // for ZELK and PORVIK and so log on as those do. Empty otherwise.
    virtual QStringList hostedInstallationUsers() { return {}; }
};

// The real main window behind LogonHost.
class MainWindowLogonHost : public LogonHost {
public:
    explicit MainWindowLogonHost(TfmMain &main) : m_main(main) {}

    oracle::TOracleSession &osOracle() override;
    MonitorSettings &settings() override;
    LogonPasswords &passwords() override;
    LogonFields fields() override;
    QWidget *window() override;
    void setCaption(const QString &caption) override;
    void setActionEnabled(const QString &name, bool enabled) override;
    void setActionVisible(const QString &name, bool visible) override;
    void setActionChecked(const QString &name, bool checked) override;
    void setPopupTexts(const QString &version, const QString &server,
                       const QString &user) override;
    void clearHint() override;
    void closeMainWindow() override;
    void terminateProgram() override;
    QStringList hostedInstallationUsers() override;

private:
    TfmMain &m_main;
};

// ---------------------------------------------------------------- the logon chain

// The tool buttons and menus that need a session; all change together.
QStringList connectedActionNames();
void enableConnectedActions(LogonHost &host, bool connected);

// The logon of the main session and everything that follows it.
void tbConnectClick(LogonHost &host);
// A logon from the menu asks for the password again.
void mmConnectClick(LogonHost &host);
// The session is logged off and the connected actions disabled.
void mmDisconnectClick(LogonHost &host);

// "Z" (audit tables behind the link QUVOAUDT), "L" (in ZELK) or "N" (none); sets the
// link's user and host fields.
QString detectAuditHost(LogonHost &host);

// The major version of the server behind `session`; `minor` gets the minor digit and
// the main window's ORACLEVersionAll the whole version.
QString getOracleVersion(LogonHost &host, oracle::TOracleSession &session, QString &minor);

// Sets the session's date format; false (after telling the user) when the format is
// refused here or by the server.
bool changeDateFormat(LogonHost &host, oracle::TOracleSession &session, const QString &format);

// The session date format and the application user's parameters of the main session.
void NastaviUserIPL(LogonHost &host);

// Whether `owner`.`table` is in the dictionary (names in dictionary case).
bool tableExists(oracle::TOracleSession &session, const QString &owner, const QString &table);

}  // namespace quvo
