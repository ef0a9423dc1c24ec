#include "batch/izvediCeloSkripto.h"

#include "app/Main.h"
#include "app/logon.h"
#include "batch/hostedInstallationRun.h"
#include "batch/resultFileName.h"
#include "batch/runLines.h"
#include "batch/testDialogPolicy.h"
#include "common/IExec.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/hostedInstallations.h"
#include "common/oracleNames.h"
#include "common/passwordRules.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "admin/allGrant.h"
#include "admin/quvoLog.h"
#include "admin/sysCheck.h"
#include "admin/valiStru.h"
#include "common/paths.h"
#include "sqldev/checkVersion.h"
#include "sqldev/errors.h"
#include "sqldev/execScr.h"
#include "sqldev/partSQL.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>

#include <cstdio>
#include <exception>

namespace quvo {

namespace {

const QString kLargeRBAction = QStringLiteral("mmActivateLargeRB");
const QString kAuditDatabase = QStringLiteral("QUVOAUDT");

// Both the link and the audit parameters must be there before a run may move to the
// audit database.
const QString kAuditDatabaseQuery = QStringLiteral(
    "SELECT SUM(NUM) NUM FROM (SELECT COUNT(*) AS NUM FROM DBA_DB_LINKS WHERE owner = 'ZELK' "
    "AND DB_LINK = 'QUVOAUDT' UNION ALL SELECT COUNT(*) AS NUM FROM zelk.audit_params WHERE "
    "dblink_n IS NOT NULL)");

// Ends the wait of showModalAndWait when the window is hidden (closed).
class HideWatcher : public QObject {
public:
    explicit HideWatcher(QEventLoop &loop) : m_loop(loop) {}

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Hide)
            m_loop.quit();
        return QObject::eventFilter(watched, event);
    }

private:
    QEventLoop &m_loop;
};

template <typename Widget>
Widget *control(QWidget *window, const char *name)
{
    return window->findChild<Widget *>(QLatin1String(name));
}

void showPage(QWidget *window, const char *pageName)
{
    auto *page = control<QWidget>(window, pageName);
    if (!page)
        return;
    if (auto *tabs = qobject_cast<QTabWidget *>(page->parentWidget()->parentWidget()))
        tabs->setCurrentWidget(page);
    else if (auto *stack = qobject_cast<QStackedWidget *>(page->parentWidget()))
        stack->setCurrentWidget(page);
}

void setLineText(QWidget *window, const char *name, const QString &text)
{
    if (auto *edit = control<QLineEdit>(window, name))
        edit->setText(text);
}

void showPlainMessage(const QString &text, QWidget *parent)
{
    DialogRequest request;
    request.kind = DialogKind::Custom;
    request.text = text;
    request.parent = parent;
    DialogService::instance().ask(request);
}

bool askWarningYesNo(const QString &text, QWidget *parent)
{
    DialogRequest request;
    request.kind = DialogKind::Warning;
    request.text = text;
    request.buttons = {{mrYes, {}}, {mrNo, {}}};
    request.defaultButton = mrYes;
    request.parent = parent;
    return DialogService::instance().ask(request).result == mrYes;
}

// The runner window as the batch opens it: its file page filled in, automatic mode on,
// shown modally until it closes itself after the run.
ScriptRunResult runScriptWindow(TfmMain &main, const ScriptRequest &request)
{
    auto *window = new TfmScript(main.windowContext());
    makeToolWindowOf(*window, main);
    showPage(window, "tabOpenFile");
    setLineText(window, "edSkripta", request.name);
    if (auto *scripts = control<QComboBox>(window, "cbAllScripts"))
        scripts->setEditText(request.name);
    setLineText(window, "edDir", request.folder);
    window->p_auto = true;
    ScriptRunResult result;
    QObject::connect(window, &TfmScript::closed, window,
                     [&result](const ScriptRunResult &outcome) { result = outcome; });
    showModalAndWait(window);
    return result;
}

CompareOutcome runCompareWindow(TfmMain &main, const CompareRequest &request)
{
    auto *window = new TfmCmpStru(main.windowContext(), [&main] { return main.meVhod; });
    makeToolWindowOf(*window, main);
    window->pAuto = true;
    window->setSourceFile(request.source);
    window->setCurrentFile(request.current);
    window->pShraniDir = request.differences;
    CompareOutcome result;
    QObject::connect(window, &TfmCmpStru::closed, window,
                     [&result](const CompareOutcome &outcome) { result = outcome; });
    showModalAndWait(window);
    return result;
}

// The owner's objects granted to the grantee in a grant window of its own, which closes itself.
bool runGrantWindow(TfmMain &main, const GrantRequest &request)
{
    auto *window = new TfmGrantAll(main.windowContext());
    makeToolWindowOf(*window, main);
    setLineText(window, "edFilter", QStringLiteral("%"));
    window->findChild<QRadioButton *>(QStringLiteral("rbGrant"))->setChecked(true);
    setLineText(window, "edOwner", request.owner);
    setLineText(window, "edUporabnik", request.grantee);
    window->pAuto = true;
    bool ok = false;
    QObject::connect(window, &TfmGrantAll::closed, window,
                     [&ok](const admin::GrantOutcome &outcome) { ok = outcome.ok; });
    showModalAndWait(window);
    return ok;
}

// Actions a hosted installation's run does not know: the line is passed over.
bool hostedRunSkips(const QString &action)
{
    return action == QLatin1String("COMPARE") || action == QLatin1String("CHECK_TABLES")
           || action == QLatin1String("SHOWLOG");
}

RefreshFileOutcome runRefreshWindow(TfmMain &main, const QString &file)
{
    auto *window = qobject_cast<TfmRefresh *>(main.openToolWindow(QStringLiteral("mmRefreshTables")));
    if (!window)
        return {true};
    return window->runRefreshFile(file);
}

bool sameFile(const QString &first, const QString &second)
{
    return QFileInfo(first).absoluteFilePath() == QFileInfo(second).absoluteFilePath();
}

}  // namespace

// ---------------------------------------------------------------- services

BatchServices defaultBatchServices()
{
    BatchServices services;
    services.logOn = [](TfmMain &main) {
        MainWindowLogonHost host(main);
        tbConnectClick(host);
    };
    services.logOff = [](TfmMain &main) {
        MainWindowLogonHost host(main);
        mmDisconnectClick(host);
    };
    services.runScript = runScriptWindow;
    services.compareStructure = runCompareWindow;
    services.grantRights = runGrantWindow;
    services.runRefresh = runRefreshWindow;
    return services;
}

void noteVersionCheck(CheckedVersionFiles &files, const QString &file, bool clean)
{
    files.removeIf([&file](const QPair<QString, bool> &checked) { return checked.first == file; });
    files.append({file, clean});
}

bool renameCleanVersionFiles(const CheckedVersionFiles &files, QWidget *parent)
{
    bool renamed = true;
    for (const auto &[file, clean] : files) {
        if (!clean)
            continue;
        const QString copy = file.chopped(3) + QStringLiteral("COP");
        QFile::remove(copy);
        if (!QFile::rename(file, copy)) {
            renamed = false;
            showError(QStringLiteral("VERSION: %1 could not be renamed to %2.").arg(file, copy), {},
                      parent);
        }
    }
    return renamed;
}

void showModalAndWait(QWidget *window)
{
    const QPointer<QWidget> guard(window);
    QEventLoop loop;
    HideWatcher watcher(loop);
    window->installEventFilter(&watcher);
    QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);
    window->setWindowModality(Qt::ApplicationModal);
    window->show();
    if (guard && guard->isVisible())
        loop.exec();
    if (guard) {
        guard->removeEventFilter(&watcher);
        guard->deleteLater();
    }
}

QString withoutLoaderPassword(const QString &command)
{
    static const QRegularExpression userid(
        QStringLiteral("(userid\\s*=\\s*[^/\\s\"]*/)([^@\\s\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    QString shown = command;
    shown.replace(userid, QStringLiteral("\\1***"));
    return shown;
}

void installBatchDispatcher(TfmMain &main)
{
    main.setBatchRunners([](TfmMain &window) { IzvediCeloSkripto(window).run(); },
                         [](TfmMain &window) { HostedInstallationRun(window).run(); });
}

// ---------------------------------------------------------------- the run

IzvediCeloSkripto::IzvediCeloSkripto(TfmMain &main, BatchServices services, RunKind kind)
    : m_main(main), m_services(std::move(services)), m_kind(kind)
{
}

void IzvediCeloSkripto::run()
{
    m_mainWasVisible = m_main.isVisible();
    m_servers.clear();
    if (!m_main.batchRun().commandLine.runParamType.isEmpty()) {
        m_servers = readServerList();
        if (!m_servers.isEmpty())
            m_main.meVhod = m_servers;
    }
    const int serverCount = int(m_servers.size());
    m_versionFiles.clear();
    for (int position = 1; position <= qMax(1, serverCount); ++position) {
        if (!runServer(position, serverCount))
            return;
    }
    renameCheckedVersionFiles();
}

bool IzvediCeloSkripto::runServer(int position, int serverCount)
{
    m_stopFlag = false;
    if (serverCount > 0) {
        m_main.settings().connServer = m_servers.at(position - 1);
        m_services.logOff(m_main);
    }
    m_closeFlag = false;
    if (!runLinesOnce())
        return false;
    const bool lastServer = position >= serverCount;
    if (m_closeFlag && !m_importFailed && lastServer)
        m_main.tiCloseForm.start();
    return true;
}

// One pass of the lines on the current logon (logging on by itself when logged off); false
// when the whole run must end.
bool IzvediCeloSkripto::runLinesOnce()
{
    if (m_main.settings().currMinimizedMain == QLatin1String("D"))
        m_main.toggleMainPanel(true);
    if (!m_main.isSessionConnected()) {
        // Unattended: every server logs on by itself with the run's credentials.
        m_main.pAutoG = true;
        m_services.logOn(m_main);
        if (programEnding())
            return false;
    }
    m_main.meVhodParam.clear();
    m_importFailed = false;
    m_lineNumber = 0;
    if (!m_main.isSessionConnected()) {
        // The lines cannot run; the close flag stays cleared.
        stepFailed();
    } else if (m_main.batchRun().commandLine.declRunParam) {
        if (m_main.batchRun().commandLine.runParamType.isEmpty() || !runLines())
            return false;
    }
    switchLargeRBOfflineAfterRun();
    return true;
}

// Logged on as the installation's user by the loop over the installations.
bool IzvediCeloSkripto::runInstallation()
{
    m_mainWasVisible = m_main.isVisible();
    m_stopFlag = false;
    return runLinesOnce();
}

QStringList IzvediCeloSkripto::hostedLines(bool &read) const
{
    const CommandLine &commandLine = m_main.batchRun().commandLine;
    return buildHostedRunLines(commandLine, {m_main.currUserAsZelk, m_main.currUserAsPorvik}, &read);
}

bool IzvediCeloSkripto::runLines()
{
    const CommandLine &commandLine = m_main.batchRun().commandLine;
    bool read = true;
    m_main.meVhodParam = hosted() ? hostedLines(read) : buildRunLines(commandLine);
    if (!read) {
        // The action file went away during the run: nothing of it can run any more.
        stepFailed();
        showError(missingActionFileText(commandLine, m_main.settings().isSlovene()), {}, &m_main);
        return false;
    }
    const QStringList lines = m_main.meVhodParam;
    if (!lines.isEmpty())
        m_closeFlag = true;
    for (const QString &text : lines) {
        ++m_lineNumber;
        warnOfCutLine(text);
        if (!runLine(parseBatchLine(text)) || programEnding())
            return false;
        if (m_stopFlag)
            break;
    }
    return true;
}

bool IzvediCeloSkripto::runLine(const BatchLine &line)
{
    const QString &action = line.action;
    if (hosted() && hostedRunSkips(action))
        return true;
    // Start-up has already applied them to the whole run.
    if (isStartupKeyword(action))
        return true;
    // The one list of actions (batchLine.h) decides, here as for a one-action command line.
    if (!isBatchAction(action)) {
        if (!action.isEmpty())
            doUnknown(line);
        return true;
    }
    if (action == QLatin1String("CONNECT"))
        return doConnect(line);
    if (action == QLatin1String("LASTVERSIONCHECK"))
        return doLastVersionCheck(line);
    if (action == QLatin1String("LARGERB"))
        doLargeRB(line);
    else if (action == QLatin1String("RESTRICTEDLOGIN"))
        doRestrictedLogin(line);
    else if (action == QLatin1String("OWNER"))
        doOwner(line);
    else if (action == QLatin1String("SCRIPT"))
        doScript(line);
    else if (action == QLatin1String("IMPORT"))
        doImport(line);
    else if (action == QLatin1String("GRANT"))
        doGrant(line);
    else if (action == QLatin1String("SHOWLOG"))
        doShowLog(line);
    else if (action == QLatin1String("CHECK_TABLES"))
        doCheckTables(line);
    else if (action == QLatin1String("COMPARE"))
        doCompare(line);
    else if (action == QLatin1String("ERRORS"))
        doErrors(line);
    else if (action == QLatin1String("SISTEM"))
        doSistem(line);
    else if (action == QLatin1String("VERSION"))
        doVersion(line);
    else if (action == QLatin1String("REFRESH"))
        doRefresh(line);
    else if (action == QLatin1String("IZVEDISQL"))
        doIzvediSql(line);
    return true;
}

// ---------------------------------------------------------------- actions

void IzvediCeloSkripto::doLargeRB(const BatchLine &line)
{
    if (!line.p2.isEmpty())
        m_main.settings().currLargeRBName = line.p2;
    QAction *entry = m_main.action(kLargeRBAction);
    const bool off = line.p1 == QLatin1String("OFF");
    entry->setChecked(off);
    m_main.batchRun().currLargeRB = off ? QStringLiteral("N") : QStringLiteral("D");
    if (m_main.mmActivateLargeRBClick() == LargeRBOutcome::Failed)
        stepFailed();
}

void IzvediCeloSkripto::doRestrictedLogin(const BatchLine &line)
{
    const bool enable = line.p1 == QLatin1String("ENABLE");
    if (!enable && line.p1 != QLatin1String("DISABLE")) {
        stepFailed();
        showError(m_main.texts().napakaRestricted + QStringLiteral("\r\n\r\n")
                      + QStringLiteral("RESTRICTEDLOGIN %1: ENABLE or DISABLE expected.")
                            .arg(line.p1),
                  {}, &m_main);
        return;
    }
    if (!m_main.setRestrictedSession(line.p1)) {
        stepFailed();
        return;
    }
    if (enable && line.p2 == QLatin1String("STOP"))
        waitForUnrestrictedSessions();
}

// Asks until no session of a user without the restricted-session right is left, or
// the user gives up the run: the restriction is lifted again and this server's lines
// end.
void IzvediCeloSkripto::waitForUnrestrictedSessions()
{
    for (;;) {
        QString sessions;
        if (!m_main.listUnrestrictedSessions(&m_main, QStringLiteral("K"), sessions)
            || sessions.trimmed().isEmpty())
            return;
        // Without a desktop nobody can end those sessions or answer: the run stops.
        if (unattendedWithoutDesktop()
            || askWarningYesNo(m_main.texts().nizRestricted + QStringLiteral("\r\n\r\n") + sessions,
                               &m_main)) {
            m_main.setRestrictedSession(QStringLiteral("DISABLE"));
            m_stopFlag = true;
            stepFailed();
            return;
        }
        if (programEnding())
            return;
    }
}

// Lines 1 and 2 are taken by the start-up logon.
bool IzvediCeloSkripto::doConnect(const BatchLine &line)
{
    if (m_lineNumber <= 2)
        return true;
    if (hosted())
        connectAsInstallationUser(line);
    else if (line.p3 == kAuditDatabase && m_main.isSessionConnected()) {
        if (!auditDatabaseReady()) {
            stepFailed();
            m_terminated = true;
            QCoreApplication::exit(2);
            return false;
        }
        m_main.settings().connServer = line.p3;
    }
    if (!hosted())
        m_main.applyConnectPassword(line, ServerParameter::Ignore);
    m_main.pAutoG = true;
    m_services.logOff(m_main);
    m_services.logOn(m_main);
    if (programEnding())
        return false;
    if (!m_main.isSessionConnected()) {
        // Nothing after it can run without a session.
        stepFailed();
        m_stopFlag = true;
    }
    return true;
}

// The installation's own users stand in for ZELK and PORVIK; the server stays the
// installation's, and no password rules apply.
void IzvediCeloSkripto::connectAsInstallationUser(const BatchLine &line)
{
    if (!line.p1.isEmpty())
        m_main.settings().connUser = line.p1.toUpper();
    const bool zelk = m_main.settings().connUser == QLatin1String("ZELK");
    if (!zelk && m_main.settings().connUser != QLatin1String("PORVIK"))
        return;
    m_main.settings().connUser = zelk ? m_main.currUserAsZelk : m_main.currUserAsPorvik;
    MainWindowLogonHost(m_main).passwords().connPassword =
        installationPassword(m_main.currInstanceAs, m_main.settings().connUser, QString());
}

bool IzvediCeloSkripto::auditDatabaseReady()
{
    oracle::TOracleQuery query;
    query.SetSession(m_main.osOracle);
    query.SQL.SetText(kAuditDatabaseQuery);
    try {
        query.Execute();
        return !query.Eof() && query.FieldAsString(QStringLiteral("NUM")) == QLatin1String("2");
    } catch (const std::exception &) {
        return false;
    }
}

void IzvediCeloSkripto::doOwner(const BatchLine &line)
{
    m_main.settings().currOwner = line.p1;
}

void IzvediCeloSkripto::doScript(const BatchLine &line)
{
    // Each installation's user stores and runs a script once.
    if (hosted() && storedByThisUser(line.p1))
        return;
    m_main.settings().currentScript = line.p1;
    // The folder as written: messages name it so, and the file is found whatever its case.
    if (m_services.runScript(m_main, {line.p1, line.p2Typed}).failed)
        stepFailed();
}

bool IzvediCeloSkripto::storedByThisUser(const QString &script)
{
    oracle::TOracleQuery quCount;
    quCount.SetSession(m_main.osOracle);
    quCount.SQL.Add(QStringLiteral("select count(*)  stevilo "));
    quCount.SQL.Add(QStringLiteral("  from quvo_util.quvo_exs "));
    quCount.SQL.Add(QStringLiteral("where script_name=:skripta and script_owner=:upor"));
    quCount.DeclareVariable(QStringLiteral("skripta"), oracle::otString);
    quCount.DeclareVariable(QStringLiteral("upor"), oracle::otString);
    quCount.SetVariable(QStringLiteral("skripta"), script);
    quCount.SetVariable(QStringLiteral("upor"), m_main.settings().connUser);
    try {
        quCount.Execute();
        return quCount.Field(0).toLongLong() > 0;
    } catch (const oracle::EOracleError &) {
        // The runner's own store test then decides, and shows what failed.
        return false;
    }
}

// No executed script of the list: the upgrade must not run here. The error file tells the
// caller which list failed; a file that cannot be written ends the whole run.
bool IzvediCeloSkripto::doLastVersionCheck(const BatchLine &line)
{
    bool passed = false;
    try {
        passed = lastVersionCheck(*m_main.osOracle, line.p1, hosted() ? m_main.settings().connUser : QString());
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, &m_main);
    }
    if (passed)
        return true;
    stepFailed();
    m_stopFlag = true;
    if (!hosted()) {
        m_importFailed = false;
        m_closeFlag = true;
    }
    const QString file = lastVersionErrorFile(m_main.settings().currPrenosDir);
    if (writeLastVersionError(file, line.p1))
        return true;
    showError((m_main.settings().isSlovene() ? QString::fromUtf8("Datoteke %1 ni mogoče zapisati.")
                                  : QStringLiteral("The file %1 cannot be written."))
                  .arg(file),
              {}, &m_main);
    return false;
}

// The loader's arguments keep the case they were written in: its files are looked up
// by the loader, on a file system that tells cases apart.
void IzvediCeloSkripto::doImport(const BatchLine &line)
{
    const QString command = m_main.settings().currLoader + QLatin1Char(' ') + line.p1Typed;
    int exitCode = -1;
    if (!m_main.settings().currLoader.trimmed().isEmpty()) {
        try {
            exitCode = runProcessAndWait(command);
        } catch (const ExecError &) {
            exitCode = -1;
        }
    }
    m_importFailed = exitCode != 0;
    if (!m_importFailed)
        return;
    stepFailed();
    showPlainMessage(QString::fromUtf8("NAPAČEN LOAD UKAZ: ") + withoutLoaderPassword(command),
                     &m_main);
}

// A new invalid-objects window of its own (the tool button would offer the open ones and wait),
// three compile rounds; it closes when nothing stays invalid, else it stays open and the run
// fails.
void IzvediCeloSkripto::doErrors(const BatchLine &line)
{
    const bool logonUser = line.p1.isEmpty() || line.p1 == QLatin1String("AUDIT");
    QString owner = logonUser ? m_main.settings().connUser : line.p1;
    if (hosted() && owner == QLatin1String("ZELK"))
        owner = m_main.currUserAsZelk;
    else if (hosted() && owner == QLatin1String("PORVIK"))
        owner = m_main.currUserAsPorvik;
    const QPointer<TfmErrors> window =
        qobject_cast<TfmErrors *>(m_main.openToolWindow(QStringLiteral("mmStatus")));
    if (!window) {
        doNotAvailable(line);
        return;
    }
    window->setOwner(owner);
    window->btRefreshClick();
    constexpr int kCompileRounds = 3;
    for (int round = 0; round < kCompileRounds && window; ++round) {
        QCoreApplication::processEvents();
        if (window && window->listedCount() > 0)
            window->tbCompileAllClick();
    }
    const bool allValid = window && window->listedCount() == 0;
    // A hosted run goes on with the next installation: nobody would look at the window.
    if (window && (allValid || hosted()))
        window->close();
    if (allValid)
        return;
    m_closeFlag = false;
    stepFailed();
}

// The file as typed; the window stays open with what the run left uncommitted.
void IzvediCeloSkripto::doRefresh(const BatchLine &line)
{
    if (m_services.runRefresh(m_main, line.p1Typed).failed)
        stepFailed();
}

// The owner goes into the grant window's PL/SQL text, so only a plain name may pass.
void IzvediCeloSkripto::doGrant(const BatchLine &line)
{
    if (!isPlainOracleIdentifier(line.p1)) {
        stepFailed();
        showError(QStringLiteral("GRANT: \"%1\" is not a valid owner name.").arg(line.p1), {},
                  &m_main);
        return;
    }
    if (!m_services.grantRights) {
        doNotAvailable(line);
        return;
    }
    if (!m_services.grantRights(m_main, {line.p1, grantGrantee(line.p1, line.p2, m_kind)}))
        stepFailed();
}

// The log is for a person to read: the window waits until it is closed, unless nobody can.
void IzvediCeloSkripto::doShowLog(const BatchLine &line)
{
    auto *window = new TfmQuvoLog(m_main.windowContext());
    makeToolWindowOf(*window, m_main);
    if (auto *kind = window->findChild<QComboBox *>(QStringLiteral("cbKind")))
        kind->setEditText(line.p1);
    window->autoStart = true;
    bool failed = false;
    QObject::connect(window, &TfmQuvoLog::closed, window, [&failed](bool notRead) { failed = notRead; });
    if (unattendedWithoutDesktop())
        QTimer::singleShot(0, window, &QWidget::close);
    showModalAndWait(window);
    if (failed)
        stepFailed();
}

// The walk ends before the next line runs (also when this is the last line). A window that
// found damaged rows or errors stays open for a person, unless nobody can look at it.
void IzvediCeloSkripto::doCheckTables(const BatchLine &line)
{
    QPointer<TfmValiStru> window = new TfmValiStru(m_main.windowContext());
    makeToolWindowOf(*window, m_main);
    window->pAuto = true;
    const auto given = [](const QString &parameter) {
        return !parameter.isEmpty() && parameter != QLatin1String("NULL");
    };
    if (given(line.p1))
        setLineText(window, "edUser", line.p1);
    if (given(line.p2))
        setLineText(window, "edTabFilter", line.p2);
    if (line.p3 == QLatin1String("CASCADE"))
        window->findChild<QCheckBox *>(QStringLiteral("cbCascade"))->setChecked(true);
    QEventLoop walk;
    bool clean = false;
    QObject::connect(window, &TfmValiStru::walkFinished, &walk, [&](bool walkClean) {
        clean = walkClean;
        walk.quit();
    });
    QObject::connect(window, &QObject::destroyed, &walk, &QEventLoop::quit);
    window->show();
    window->tiStart.start();
    walk.exec();
    if (clean)
        return;
    stepFailed();
    if (window && unattendedWithoutDesktop())
        window->close();
}

// File names keep the case they were typed in. The snapshot overwrites the current file, so a
// current file that is the reference itself would destroy the reference before the compare.
void IzvediCeloSkripto::doCompare(const BatchLine &line)
{
    if (sameFile(line.p1Typed, line.p2Typed)) {
        stepFailed();
        showError(m_main.settings().isSlovene()
                      ? QString::fromUtf8("COMPARE: primerjalna in trenutna shema sta ista datoteka "
                                          "(%1).").arg(line.p1Typed)
                      : QStringLiteral("COMPARE: the source and the current structure are the same "
                                       "file (%1).").arg(line.p1Typed),
                  {}, &m_main);
        return;
    }
    m_main.userVhodniParametri();
    const QString differences =
        resultFileName(line.p3Typed, QStringLiteral("DF"),
                       m_main.GetParam107(QStringLiteral("aiOrganizationBPI")), m_main.settings().currPrenosDir)
            .name;
    if (m_services.compareStructure(m_main, {line.p1Typed, line.p2Typed, differences}).failed)
        stepFailed();
}

// The result file goes beside the statement file; a given second name is not used. A
// statement file that cannot be read keeps the window open for a person and fails the run.
void IzvediCeloSkripto::doIzvediSql(const BatchLine &line)
{
    const QString statements = findPathCaseInsensitive(line.p1Typed);
    const QString result =
        resultFileName(statements, QStringLiteral("QU"),
                       m_main.GetParam107(QStringLiteral("aiOrganizationBPI")), QDir::currentPath())
            .name;
    auto *window = new TfmSQLPart(m_main.windowContext());
    makeToolWindowOf(*window, m_main);
    window->pAuto = true;
    window->pFile = statements;
    window->pShraniFile = result + QStringLiteral(".txt");
    window->reportHeader = [this] {
        m_main.userVhodniParametri();
        return m_main.meVhod;
    };
    SqlPartOutcome outcome;
    QObject::connect(window, &TfmSQLPart::closed, window,
                     [&outcome](const SqlPartOutcome &closed) { outcome = closed; });
    showModalAndWait(window);
    if (outcome.failed)
        stepFailed();
}

// The window stays open until a user closes it: its verdicts are for a person to read (without
// a desktop it closes once the report is written). A report that cannot be written fails the step.
void IzvediCeloSkripto::doSistem(const BatchLine &line)
{
    const QString given = line.p1Typed.isEmpty() ? QStringLiteral("a:\\sistem.txt") : line.p1Typed;
    const QString report =
        resultFileName(given, QStringLiteral("SI"),
                       m_main.GetParam107(QStringLiteral("aiOrganizationBPI")), m_main.settings().currPrenosDir)
            .name;
    auto *window = new TfmSysCheck(m_main.windowContext(), [this] {
        m_main.userVhodniParametri();
        return m_main.meVhod;
    });
    makeToolWindowOf(*window, m_main);
    window->pAuto = true;
    window->setReportNames(report, systemReportBackupName(report));
    bool failed = false;
    QObject::connect(window, &TfmSysCheck::reportEnded, window,
                     [&failed](bool reportFailed) { failed = reportFailed; });
    showModalAndWait(window);
    if (failed)
        stepFailed();
}

// A clean check closes the window by itself; differences keep it open until a user closes it.
// The file is renamed after the run, when its last check was clean: renaming it now would
// fail the checks of the servers after this one.
void IzvediCeloSkripto::doVersion(const BatchLine &line)
{
    m_main.batchRun().VersionOK = false;
    const QString file = findPathCaseInsensitive(line.p1Typed + QStringLiteral(".VER"));
    auto *window = new TfmCheckVersion(m_main.windowContext());
    makeToolWindowOf(*window, m_main);
    window->pFile = file;
    window->pUser = line.p2;
    window->pObjects = line.p3.isEmpty() ? QStringLiteral("ALL") : line.p3;
    window->pAuto = true;
    VersionCheckOutcome outcome;
    QObject::connect(window, &TfmCheckVersion::closed, window,
                     [&outcome](const VersionCheckOutcome &result) { outcome = result; });
    showModalAndWait(window);
    m_main.batchRun().VersionOK = outcome.versionOK;
    noteVersionCheck(m_versionFiles, file, outcome.versionOK);
    if (!outcome.versionOK) {
        stepFailed();
        m_closeFlag = false;
    }
}

void IzvediCeloSkripto::renameCheckedVersionFiles()
{
    if (!renameCleanVersionFiles(m_versionFiles, &m_main))
        stepFailed();
}

void IzvediCeloSkripto::doNotAvailable(const BatchLine &line)
{
    stepFailed();
    // A failed version check or compilation keeps the program open.
    if (line.action == QLatin1String("VERSION") || line.action == QLatin1String("ERRORS"))
        m_closeFlag = false;
    showError(QStringLiteral("The batch action %1 cannot run: its window is not part of this "
                             "version of the program.")
                  .arg(line.action),
              {}, &m_main);
}

// A misspelt word would otherwise pass for a step done: it fails, and the lines after it
// run on as after any other failed step.
void IzvediCeloSkripto::doUnknown(const BatchLine &line)
{
    stepFailed();
    showError(unknownActionText(m_lineNumber, line.action, m_main.settings().isSlovene()), {}, &m_main);
}

// ---------------------------------------------------------------- helpers

// A parameter cut at the line's length limit can name another folder or file and still run;
// the run's log says so. Printed, not asked: the run does not wait for anyone.
void IzvediCeloSkripto::warnOfCutLine(const QString &text) const
{
    const QString warning = cutLineWarning(m_lineNumber, text, m_main.settings().isSlovene());
    if (warning.isEmpty())
        return;
    const QByteArray bytes = (kUnattendedDialogLinePrefix + QStringLiteral("Warning: ") + warning + QLatin1Char('\n')).toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

bool IzvediCeloSkripto::programEnding() const
{
    // A closed main window ends the program: nothing more may run.
    return m_terminated || (m_mainWasVisible && !m_main.isVisible());
}

void IzvediCeloSkripto::switchLargeRBOfflineAfterRun()
{
    if (m_main.batchRun().currLargeRB != QLatin1String("D"))
        return;
    m_main.batchRun().currLargeRB = QStringLiteral("N");
    m_main.action(kLargeRBAction)->setChecked(true);
    m_main.mmActivateLargeRBClick();
}

void IzvediCeloSkripto::stepFailed()
{
    m_anyStepFailed = true;
    m_main.batchRun().batchStepFailed = true;
}

QString grantGrantee(const QString &owner, const QString &grantee, RunKind kind)
{
    if (kind != RunKind::HostedInstallation || grantee != QLatin1String("ZDR"))
        return grantee;
    return QLatin1Char('G') + owner.mid(1, 10);
}

}  // namespace quvo
