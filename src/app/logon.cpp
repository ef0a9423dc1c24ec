#include "app/logon.h"

#include "app/Main.h"
#include "app/connect.h"
#include "app/settings.h"
#include "app/talmoraSys.h"

#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/iniFile.h"
#include "common/paths.h"
#include "common/secretStore.h"

#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QAction>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QStatusBar>

#include <memory>

namespace quvo {

using oracle::EOracleError;
using oracle::TOracleQuery;
using oracle::TOracleSession;

namespace {

const QString kTbConnect = QStringLiteral("tbConnect");

QString g_programShortDateFormat;
QChar g_programDateSeparator = QLatin1Char('/');

// Rolls back what a dictionary read opened (a remote query starts a transaction), but
// never work the session had pending before.
class TransactionGuard {
public:
    explicit TransactionGuard(TOracleSession &session)
        : m_session(session), m_wasInTransaction(session.InTransaction())
    {
    }
    ~TransactionGuard()
    {
        try {
            if (!m_wasInTransaction && m_session.Connected() && m_session.InTransaction())
                m_session.Rollback();
        } catch (const EOracleError &) {
        }
    }
    TransactionGuard(const TransactionGuard &) = delete;
    TransactionGuard &operator=(const TransactionGuard &) = delete;

private:
    TOracleSession &m_session;
    bool m_wasInTransaction;
};

void prepare(TOracleQuery &query, TOracleSession &session, const QStringList &lines)
{
    query.SetSession(&session);
    for (const QString &line : lines)
        query.SQL.Add(line);
}

// A count query's result; an error counts as 0.
qlonglong countOrZero(TOracleSession &session, const QString &sql, const QString &owner)
{
    TOracleQuery query;
    prepare(query, session, {sql});
    query.DeclareVariable(QStringLiteral("owner"), oracle::otString);
    query.SetVariable(QStringLiteral("owner"), owner);
    try {
        query.Execute();
        return query.Eof() ? 0 : query.Field(0).toLongLong();
    } catch (const EOracleError &) {
        return 0;
    }
}

// A database link's host goes into the statement text after "@", so it must be a
// plain (possibly dotted) name.
bool isLinkName(const QString &name)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#.@]*$"));
    return pattern.match(name).hasMatch();
}

qlonglong auditTableCount(TOracleSession &session, const QString &owner, const QString &link)
{
    const QString from = link.isEmpty() ? QStringLiteral("all_tables")
                                        : QStringLiteral("all_tables@") + link;
    return countOrZero(session,
                       QStringLiteral("select count(*) vseh from ") + from
                           + QStringLiteral(" where owner=:owner and  table_name like 'AUD_%'"),
                       owner);
}

bool rightsProbeSucceeds(TOracleSession &session)
{
    TOracleQuery query;
    prepare(query, session, {QStringLiteral("select * from all_tables")});
    try {
        query.Execute();
        query.Close();
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

enum class LogonDialogOutcome {
    Closed,       // logged on, or closed by the user without a logon
    ProgramExit,  // Exit: the program is ending
    GaveUp,       // an unattended logon without a desktop failed
};

// Runs one logon dialog of the main session. Without a desktop only an automatic logon
// can happen: nobody would answer the dialog.
LogonDialogOutcome runLogonDialog(LogonHost &host)
{
    LogonFields f = host.fields();
    if (unattendedWithoutDesktop() && !f.pAutoG) {
        f.bHaveToSaveLoginData = false;
        return LogonDialogOutcome::GaveUp;
    }
    auto dialog = std::make_unique<TfmConnect>(host, host.window());
    dialog->doaOracle = &host.osOracle();
    dialog->connForm = host.window();
    dialog->setAutomatic(f.pAutoG);
    dialog->setSaveLoginData(f.bHaveToSaveLoginData);
    dialog->exec();
    f.bHaveToSaveLoginData = false;
    if (dialog->programExitRequested())
        return LogonDialogOutcome::ProgramExit;
    return dialog->unattendedLogonFailed() ? LogonDialogOutcome::GaveUp
                                           : LogonDialogOutcome::Closed;
}

// Audit-script mode moves the logon to where the audit tables are; false when the
// program ends because there are none.
bool moveToAuditHost(LogonHost &host, const QString &rememberedPassword)
{
    LogonFields f = host.fields();
    MonitorSettings &s = host.settings();
    if (f.p_hostAudit == QLatin1String("N")) {
        host.closeMainWindow();
        return false;
    }
    if (f.p_hostAudit == QLatin1String("Z")) {
        const bool sameUser = s.connUser == f.p_hostAuditUpor;
        host.passwords().connPassword = !rememberedPassword.isEmpty() && sameUser
                             ? rememberedPassword
                             : SecretStore().auditHostPassword();
        s.connUser = f.p_hostAuditUpor;
        s.connServer = f.p_hostAuditHost;
    }
    host.setActionChecked(kTbConnect, true);
    f.pAutoG = true;
    return runLogonDialog(host) != LogonDialogOutcome::ProgramExit;
}

void showConnectedState(LogonHost &host)
{
    LogonFields f = host.fields();
    const MonitorSettings &s = host.settings();
    host.setActionChecked(kTbConnect, false);
    f.ORACLEVersion = getOracleVersion(host, host.osOracle(), f.ORACLEVersionDod);
    NastaviUserIPL(host);
    host.setPopupTexts(QStringLiteral("Version : ") + f.ORACLEVersionAll + QLatin1Char('(')
                           + f.ORACLEVersionDod + QLatin1Char(')'),
                       QStringLiteral("Server  : ") + s.connServer.toUpper(),
                       QStringLiteral("User    : ") + s.connUser.toUpper());
    host.setActionVisible(QStringLiteral("mmSistemskiParametri"),
                          tableExists(host.osOracle(), QStringLiteral("QUVO_UTIL"),
                                      QStringLiteral("SISTEMSKI_PARAMETRI")));
}

bool packageIsUsable(TOracleSession &session, const QString &owner)
{
    TOracleQuery query;
    prepare(query, session,
            {QStringLiteral("select status from ALL_objects where object_name='PCKLOGPARAM'"),
             QStringLiteral("       and owner=:owner")});
    query.DeclareVariable(QStringLiteral("owner"), oracle::otString);
    query.SetVariable(QStringLiteral("owner"), owner);
    try {
        for (query.Execute(); !query.Eof(); query.Next()) {
            if (query.FieldAsString(0) != QLatin1String("VALID"))
                return false;
        }
        return true;
    } catch (const EOracleError &) {
        return false;
    }
}

}  // namespace

// ---------------------------------------------------------------- rules

QStringList defaultBuiltInAccounts()
{
    return {QStringLiteral("SYS"),       QStringLiteral("SYSTEM"),
            QStringLiteral("ZELK"),      QStringLiteral("PORVIK"),
            QStringLiteral("QUVO_UTIL"), QStringLiteral("QUVO_AUDIT")};
}

QStringList builtInAccounts(const IniFile &monitorIni)
{
    if (!monitorIni.valueExists(monitor::kPlSql, kBuiltInAccountsKey))
        return defaultBuiltInAccounts();
    QStringList accounts;
    const QStringList listed =
        monitorIni.readString(monitor::kPlSql, kBuiltInAccountsKey).split(QLatin1Char(','));
    for (const QString &name : listed) {
        if (!name.trimmed().isEmpty())
            accounts.append(name.trimmed());
    }
    return accounts;
}

bool isBuiltInAccount(const QString &user, const QStringList &accounts)
{
    return accounts.contains(user.trimmed(), Qt::CaseInsensitive);
}

QString mappedAlias(const QString &talmoraDir, const QString &chosenName)
{
    QString path = talmoraDir + QStringLiteral("TNSNAMES.INI");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const IniFile aliases(findPathCaseInsensitive(path));
    return aliases.readString(monitor::kAlias, chosenName, chosenName);
}

QString ownerAfterLogon(const QString &currentOwner, const QString &typedUser)
{
    QString owner = currentOwner.isEmpty() ? typedUser : currentOwner;
    if (QStringLiteral("ZELK,PORVIK,QUVO_UTIL,").contains(typedUser + QLatin1Char(',')))
        owner = typedUser;
    return owner;
}

bool isSafeDateFormat(const QString &format)
{
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9 .,;:/_-]+$"));
    return pattern.match(format).hasMatch();
}

OracleVersionParts versionFromParameter(const QString &value)
{
    return {value.left(1), value.mid(2, 1), value};
}

bool versionFromBanner(const QString &banner, OracleVersionParts &parts)
{
    const QString upper = banner.toUpper();
    const QString marker = QStringLiteral("RELEASE ");
    const qsizetype at = upper.indexOf(marker);
    if (at < 0)
        return false;
    QString taken = upper.mid(at + marker.size(), 100);
    while (!taken.isEmpty() && taken.front().isSpace())
        taken.remove(0, 1);
    const qsizetype blank = taken.indexOf(QLatin1Char(' '));
    parts.all = blank < 0 ? taken : taken.left(blank);
    qsizetype dotPosition = taken.indexOf(QLatin1Char('.')) + 1;  // 1-based, 0 when none
    if (dotPosition == 0 || dotPosition > 3)
        dotPosition = 2;
    parts.major = parts.all.left(dotPosition - 1);
    parts.minor = parts.all.mid(2, 1);
    return true;
}

QString programShortDateFormat()
{
    return g_programShortDateFormat;
}

QChar programDateSeparator()
{
    return g_programDateSeparator;
}

// ---------------------------------------------------------------- the main window

oracle::TOracleSession &MainWindowLogonHost::osOracle()
{
    return *m_main.osOracle;
}

MonitorSettings &MainWindowLogonHost::settings()
{
    return m_main.settings();
}

LogonPasswords &MainWindowLogonHost::passwords()
{
    return m_main.m_passwords;
}

LogonFields MainWindowLogonHost::fields()
{
    return {m_main.mainString,    m_main.texts().nizMissingRights, m_main.pAutoG,
            m_main.bHaveToSaveLoginData, m_main.p_ScriptAudit, m_main.currMoreInstall,
            m_main.ORACLEVersion, m_main.ORACLEVersionDod, m_main.ORACLEVersionAll,
            m_main.p_hostAudit,   m_main.p_hostAuditUpor,  m_main.p_hostAuditHost};
}

QStringList MainWindowLogonHost::hostedInstallationUsers()
{
    if (!m_main.currMoreInstall)
        return {};
    QStringList users;
    for (const QString &user : {m_main.currUserAsZelk, m_main.currUserAsPorvik}) {
        if (!user.trimmed().isEmpty())
            users.append(user.trimmed());
    }
    return users;
}

QWidget *MainWindowLogonHost::window()
{
    return &m_main;
}

void MainWindowLogonHost::setCaption(const QString &caption)
{
    m_main.setWindowTitle(caption);
}

void MainWindowLogonHost::setActionEnabled(const QString &name, bool enabled)
{
    if (QAction *entry = m_main.action(name))
        entry->setEnabled(enabled);
}

void MainWindowLogonHost::setActionVisible(const QString &name, bool visible)
{
    if (QAction *entry = m_main.action(name))
        entry->setVisible(visible);
}

void MainWindowLogonHost::setActionChecked(const QString &name, bool checked)
{
    if (QAction *entry = m_main.action(name))
        entry->setChecked(checked);
}

void MainWindowLogonHost::setPopupTexts(const QString &version, const QString &server,
                                        const QString &user)
{
    m_main.miVersion->setText(version);
    m_main.miServer->setText(server);
    m_main.miUser->setText(user);
}

void MainWindowLogonHost::clearHint()
{
    m_main.setStatusTip(QString());
    if (QStatusBar *bar = m_main.findChild<QStatusBar *>())
        bar->clearMessage();
}

void MainWindowLogonHost::closeMainWindow()
{
    m_main.close();
}

void MainWindowLogonHost::terminateProgram()
{
    QCoreApplication::exit(0);
}

// ---------------------------------------------------------------- the chain

// The master-detail button is among them: its window, like the work sheets of the menu it
// belongs to, queries the session.
QStringList connectedActionNames()
{
    return {QStringLiteral("tbWorkSheet"),  QStringLiteral("tbMasterDetail"), QStringLiteral("tbWSPart"),
            QStringLiteral("tbOpenProject"), QStringLiteral("tbEditPL"),
            QStringLiteral("tbExecScript"), QStringLiteral("tbErrors"),
            QStringLiteral("tbStructures"), QStringLiteral("tbPLBlocks"),
            QStringLiteral("mmWorkSheet"),  QStringLiteral("mmProject"),
            QStringLiteral("mmEditPL"),     QStringLiteral("mmExecScript"),
            QStringLiteral("mmCompare"),    QStringLiteral("mmStructures"),
            QStringLiteral("mmStatus")};
}

void enableConnectedActions(LogonHost &host, bool connected)
{
    for (const QString &name : connectedActionNames())
        host.setActionEnabled(name, connected);
}

void tbConnectClick(LogonHost &host)
{
    LogonFields f = host.fields();
    const QString rememberedPassword = host.passwords().connPassword;
    host.setActionChecked(kTbConnect, true);

    const LogonDialogOutcome outcome = runLogonDialog(host);
    f.pAutoG = false;
    if (outcome == LogonDialogOutcome::ProgramExit)
        return;
    if (outcome == LogonDialogOutcome::GaveUp) {
        // The session stays logged off; the batch counts the failed step and goes on.
        enableConnectedActions(host, false);
        return;
    }

    if (!rightsProbeSucceeds(host.osOracle())) {
        showError(f.nizMissingRights, {}, host.window());
        host.closeMainWindow();
        return;
    }
    f.p_hostAudit = detectAuditHost(host);
    if (f.p_ScriptAudit && !moveToAuditHost(host, rememberedPassword))
        return;

    host.clearHint();
    const bool connected = host.osOracle().Connected();
    enableConnectedActions(host, connected);
    if (connected)
        showConnectedState(host);
}

void mmConnectClick(LogonHost &host)
{
    host.passwords().connPassword.clear();
    tbConnectClick(host);
}

void mmDisconnectClick(LogonHost &host)
{
    host.osOracle().LogOff();
    enableConnectedActions(host, false);
}

QString detectAuditHost(LogonHost &host)
{
    LogonFields f = host.fields();
    TOracleSession &session = host.osOracle();
    f.p_hostAuditUpor.clear();
    f.p_hostAuditHost.clear();
    const TransactionGuard guard(session);

    TOracleQuery link;
    prepare(link, session,
            {QStringLiteral("select username,host from user_db_links where user='ZELK' and "
                            "db_link='QUVOAUDT'")});
    bool linkFound = false;
    try {
        link.Execute();
        linkFound = !link.Eof();
    } catch (const EOracleError &) {
    }
    if (linkFound) {
        f.p_hostAuditUpor = link.FieldAsString(QStringLiteral("USERNAME"));
        f.p_hostAuditHost = link.FieldAsString(QStringLiteral("HOST"));
        const qlonglong remote = isLinkName(f.p_hostAuditHost)
                                     ? auditTableCount(session, f.p_hostAuditUpor,
                                                       f.p_hostAuditHost)
                                     : 0;
        if (remote > 5)
            return QStringLiteral("Z");
    }
    return auditTableCount(session, QStringLiteral("ZELK"), QString()) > 5 ? QStringLiteral("L")
                                                                          : QStringLiteral("N");
}

QString getOracleVersion(LogonHost &host, TOracleSession &session, QString &minor)
{
    LogonFields f = host.fields();
    const QString parameter = readSysParameter(host.osOracle(), kOracleVersionParameter);
    if (!parameter.isEmpty()) {
        const OracleVersionParts parts = versionFromParameter(parameter);
        f.ORACLEVersionAll = parts.all;
        minor = parts.minor;
        return parts.major;
    }

    OracleVersionParts parts{QStringLiteral("8"), QStringLiteral("0"), QStringLiteral("8.xxx")};
    bool found = false;
    try {
        TOracleQuery release;
        prepare(release, session,
                {QStringLiteral("select * from V$VERSION where upper(banner) like 'ORACLE%'")});
        release.Execute();
        found = !release.Eof() && versionFromBanner(release.FieldAsString(0), parts);
    } catch (const EOracleError &) {
    }
    if (!found) {
        try {
            TOracleQuery compatible;
            prepare(compatible, session,
                    {QStringLiteral("select value from v$parameter where name='compatible'")});
            compatible.Execute();
            if (!compatible.Eof())
                parts = versionFromParameter(compatible.FieldAsString(0));
        } catch (const EOracleError &) {
        }
    }
    f.ORACLEVersionAll = parts.all;
    minor = parts.minor;
    return parts.major;
}

bool changeDateFormat(LogonHost &host, TOracleSession &session, const QString &format)
{
    const QString wrongFormat = QStringLiteral("Wrong DATE FORMAT");
    if (!isSafeDateFormat(format)) {
        showError(wrongFormat, {}, host.window());
        return false;
    }
    const TransactionGuard guard(host.osOracle());
    TOracleQuery quDateFormat;
    prepare(quDateFormat, session,
            {QStringLiteral("alter session set nls_date_format=\"") + format
             + QLatin1Char('"')});
    try {
        quDateFormat.Execute();
    } catch (const EOracleError &error) {
        showError(wrongFormat + QStringLiteral("\r\n\r\n") + error.Message(), {}, host.window());
        return false;
    }
    g_programDateSeparator = QLatin1Char('.');
    g_programShortDateFormat = format;
    return true;
}

void NastaviUserIPL(LogonHost &host)
{
    TOracleSession &session = host.osOracle();
    if (!session.Connected())
        return;
    const MonitorSettings &s = host.settings();
    changeDateFormat(host, session, s.currentDateFormat);
    if (s.CurrentUserIpl.isEmpty())
        return;

    const bool hosted = host.fields().currMoreInstall;
    if (!packageIsUsable(session, hosted ? s.connUser : QStringLiteral("ZELK")))
        return;
    TOracleQuery quTemporary;
    prepare(quTemporary, session,
            {QStringLiteral("begin"),
             hosted ? QStringLiteral("  pckLogParam.InitParam(:ipl);")
                    : QStringLiteral("  zelk.pckLogParam.InitParam(:ipl);"),
             QStringLiteral("end;")});
    quTemporary.DeclareVariable(QStringLiteral("ipl"), oracle::otString);
    quTemporary.SetVariable(QStringLiteral("ipl"), s.CurrentUserIpl);
    try {
        quTemporary.Execute();
    } catch (const EOracleError &) {
        // An installation without the parameter package simply has no application user.
    }
}

bool tableExists(TOracleSession &session, const QString &owner, const QString &table)
{
    TOracleQuery quTableExists;
    prepare(quTableExists, session,
            {QStringLiteral("select count(*) stevilo from all_tables"),
             QStringLiteral("where owner=:lastnik and table_name=:tabela")});
    quTableExists.DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
    quTableExists.DeclareVariable(QStringLiteral("tabela"), oracle::otString);
    quTableExists.SetVariable(QStringLiteral("lastnik"), owner);
    quTableExists.SetVariable(QStringLiteral("tabela"), table);
    try {
        quTableExists.Execute();
        return !quTableExists.Eof() && quTableExists.Field(0).toLongLong() > 0;
    } catch (const EOracleError &) {
        return false;
    }
}

}  // namespace quvo
