#pragma once
#include "app/batchLine.h"
#include "app/mainOps.h"
#include "app/settings.h"
#include "app/windowContext.h"
#include "app/windowRegistry.h"
#include "common/passwordRules.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QStringList>
#include <QTimer>

#include <array>
#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMdiArea;
class QMenu;

namespace quvo {
class IniFile;
class MainWindowLogonHost;
}
namespace oracle {
class TOracleSession;
}

namespace Ui {
class TfmMain;
}

// The main window: the frame of every tool window and the holder of the run's
// state (logon values, settings, language texts, batch and hosted-installation
// state, macros). Tool windows get what they need of it as a WindowContext when
// they are created (windowContext()); only menus, the logon and the batch
// dispatcher use the window itself.
class TfmMain : public QMainWindow {
    Q_OBJECT

public:
    // `arguments` are the command-line arguments without the program's name.
    explicit TfmMain(const QStringList &arguments, QWidget *parent = nullptr);
    ~TfmMain() override;

    // The batch dispatchers live above this window; the program installs them.
    using BatchRunner = std::function<void(TfmMain &)>;
    void setBatchRunners(BatchRunner ordinaryRun, BatchRunner hostedInstallationRun);
    // A window whose work must not be cut off (a worker thread still running) says
    // through its guard whether the main window may close now.
    void addCloseGuard(std::function<bool()> mayClose);

    // Runs on every activation of the window (and may run nested, while the batch
    // shows modal windows).
    void FormActivate();
    void toggleMainPanel(bool shrink);

    // Whether the shared session is logged on.
    virtual bool isSessionConnected() const;
    // Sets the session's date format; false (after telling the user) when the
    // server rejects it.
    bool changeDateFormat(const QString &format);
    // Shrunk to its tool bar.
    bool isShrunk() const;

    QMdiArea *mdiArea() const;
    QAction *action(const QString &name) const;
    QWidget *mainPanel() const;  // paMain
    bool batchStarted() const { return m_batchStarted; }

    // The one shared session of the program.
    oracle::TOracleSession *osOracle = nullptr;

    // Logon.
    QString currInstanceAs;
    QString ORACLEVersion, ORACLEVersionDod, ORACLEVersionAll;
    QString p_hostAudit, p_hostAuditUpor, p_hostAuditHost;
    bool p_ScriptAudit = false;
    bool pAutoG = false;
    bool bSaveLoginData = false;
    bool bUseLoginData = false;
    bool bClearLoginData = false;
    bool bHaveToSaveLoginData = false;

    // Hosted installations. The users' passwords are in the password store, under the
    // installation's instance.
    bool currMoreInstall = false;
    int currUserIndex = 0;
    QString currUserAsZelk, currUserAsPorvik;
    // In hosted-installation mode: the installation of the logged-on user becomes the current
    // one (its number, server and replacement users).
    void najdiglavnegaUserja();

    // The MONITOR.INI values; tool windows share them through their context.
    quvo::MonitorSettings &settings() { return m_settings; }
    const quvo::MonitorSettings &settings() const { return m_settings; }

    // The command line's words and what the batch run did.
    quvo::BatchRunState &batchRun() { return m_batchRun; }
    const quvo::BatchRunState &batchRun() const { return m_batchRun; }
    // The program's exit code: 0 without a command line or after a command-line run that
    // closed the program itself with every step done; 1 when it closed itself after a
    // failed step; 2 when it ended any other way (kept open and closed by the user, or
    // ended on a logon or rights failure).
    int exitCode() const;

    int workSheetStevec = 0;
    int datasetStevec = 0;

    // Macros: the file's lines and what the first editor parses from them.
    QStringList currMacros;
    QString p_newLine;
    // Parses currMacros when nothing has been parsed yet in this run, then adds one item per
    // popup macro to `popup` ("Macro1", "Macro2", ...), owned by `window`, whose click calls
    // `clicked` with the macro's index.
    void preberiMacroTipke(QWidget *window, QMenu *popup, const std::function<void(int index)> &clicked);
    const quvo::ParsedMacros &parsedMacros();

    // The hidden line lists: the run's batch lines, the report header (and the
    // server list or marker file while they are read), the marker test's lines.
    QStringList meVhodParam;
    QStringList meVhod;
    QStringList meMU;

    // Language texts shared by every window.
    const quvo::LanguageTexts &texts() const { return m_texts; }
    // Puts the language of the settings into the menus, tool bar, caption and shared texts;
    // windows opened afterwards take it from their context. True when windows stay open in
    // the former language (`caller`, the window that changed it, aside).
    bool applyLanguage(const QWidget *caller = nullptr);
    // The logon's last message; the program's version text.
    QString mainString, p_verzijaPLSQL;

    // What a tool window created now receives: the session, the settings, the logon,
    // the language texts and the main window's menu entries.
    quvo::WindowContext windowContext();

    // Applies the passwords and user of a CONNECT line by the password rules (the
    // server too, unless `server` says to keep it).
    void applyConnectPassword(const quvo::BatchLine &line,
                              quvo::ServerParameter server = quvo::ServerParameter::Take);

    // Closes the window one second after a batch that ended well.
    QTimer tiCloseForm;

    // The window's popup menu; the logon fills in version, server and user.
    QMenu *popMain = nullptr;
    // The main window's picture on paMain.
    QWidget *Slika = nullptr;
    QAction *miGlava = nullptr;
    QAction *miVersion = nullptr;
    QAction *miServer = nullptr;
    QAction *miUser = nullptr;

    // ------------------------------------------------------------ tool windows

    // The windows the menus open; later windows are connected here one line each.
    quvo::WindowRegistry &windowRegistry() { return m_windowRegistry; }
    // Opens the window of a menu entry (its gate first); nullptr when the gate
    // refuses, the window is not built yet, or it was modal and is gone again.
    QWidget *openToolWindow(const QString &action);

    // The window list: the popup `pmOkna` with the open windows whose name begins
    // with `prefix` and "New". True, with no popup, when there is none: the caller
    // then opens a new window. `x` is the offering button's left.
    bool offerOpenWindows(const QString &prefix, int x, const QString &openerAction);
    QMenu *pmOkna = nullptr;
    int trenOkna = 0;
    QList<QPointer<QWidget>> aTrenOkna;
    QString lastPMFunction;  // the menu entry that "New" opens

    // ------------------------------------------------------------ shared operations

    void FileDirName(const QString &path, QString &fileName, QString &folder) const;
    QString pretvoriDescriptor() const;
    QString getClipboard() const;
    QString prepareInsertTemplate(bool withLineBreaks, const QString &templateText) const;
    QString brezNL(const QString &text) const;
    QString f_venPodpicje(const QString &text) const;
    QString f_pocistiNiz(const QString &text) const;
    QString zamenjaj(const QString &text, const QString &oldText, const QString &newText) const;
    QString zamenjave(const QString &text, const QString &kind) const;
    // Shows why a query cannot be made editable.
    QString postaviLiveQuery(QObject *sender, const QString &text);
    bool sporocilo(const QString &message);
    bool execDyn(const QString &statement);
    void BeriParameter(const QString &name, QString &value, QString &description);
    QString GetParam107(const QString &key);
    // Fills meVhod with the report header.
    void userVhodniParametri();
    bool SessionInTransaction() const;

    // Switches the database's restricted session ("ENABLE" or "DISABLE"); false,
    // after telling the user, when the server refuses.
    bool setRestrictedSession(const QString &mode);
    // The sessions a restricted session would lock out, one line each. Mode "K"
    // only returns them; any other mode also shows them. False after an error.
    bool listUnrestrictedSessions(QObject *sender, const QString &mode, QString &text);

public slots:
    void tbExitClick();
    void mmExitClick();
    void tbMinClick();
    void tiCloseFormTimer();
    void mmSetupClick();
    void ToolButton4Click();
    void mmNormalClick();
    void mmEditPLClick();
    void mmExecScriptClick();
    void mmStatusClick();
    void tbErrorsClick();
    void tbOknaClick();
    // Switches the large rollback segment to the other state; the check mark of
    // mmActivateLargeRB is the state "online". Returns how the switch ended; a failure
    // has been shown.
    quvo::LargeRBOutcome mmActivateLargeRBClick();
    void mmRestrictedEnableClick();
    void mmRestrictedDisableClick();
    void mmShowSessionClick();

protected:
    bool event(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

protected:
    // The logon dialog and what follows it; runs on activation while logged off.
    virtual void runLogonChain();

private:
    void FormCreate(const QStringList &arguments);
    void createPicture();
    void buildPopMain();
    void readSettings();
    void readStoredPasswords(const quvo::IniFile &ini);
    void applyStartupLines();
    void prepareFirstConnect(const quvo::BatchLine &line);
    void enterHostedInstallationMode();
    bool installationsTableOpens();
    void clearSavedLoginData();
    void setLanguageTexts();
    void setMenuTexts();
    void fitWidthToMenus();
    void updateCaption(const QString &suffix);
    void probeHostedInstallations();
    bool refuseMissingActionFile();
    // The first logon was an automatic one, prepared by a CONNECT line.
    bool m_automaticFirstLogon = false;
    void startBatchOnce();
    void endRunWithoutLogon();
    void runBatch();
    void endRunKeptOpenWithoutDesktop();
    void showNotInThisVersion(const QString &actionName);
    void loadMacroFile();
    bool FormCloseQuery();
    std::vector<std::function<bool()>> m_closeGuards;
    void FormClose();
    quvo::ScreenMetrics screenMetrics() const;
    void connectMenus();
    void connectToolButtons();
    void toolButtonClick(const QString &button);
    void provideOwnWindows();
    void disableConnectedActions();
    bool windowGatePasses(const quvo::ToolWindowEntry &entry);
    void adoptToolWindow(QWidget *window, const quvo::ToolWindowEntry &entry);
    QWidget *showToolWindow(QWidget *window, const quvo::ToolWindowEntry &entry);
    QList<QWidget *> openWindows() const;
    void addWindowItem(QWidget *window);
    int toolButtonLeft(const QString &button) const;

    friend class quvo::MainWindowLogonHost;

    std::unique_ptr<Ui::TfmMain> ui;
    quvo::MonitorSettings m_settings;
    quvo::BatchRunState m_batchRun;
    quvo::LanguageTexts m_texts;
    // Kept for the logon only; the password store keeps them between runs.
    quvo::LogonPasswords m_passwords;
    QAction *mmMoreInstalationsCrtica = nullptr;
    quvo::CommandLine m_commandLine;
    BatchRunner m_ordinaryRun;
    BatchRunner m_hostedInstallationRun;
    bool prvicNaFormi = true;
    bool m_activated = false;        // the first activation's work has started
    bool m_firstShowSeen = false;
    bool m_logonRunning = false;     // a logon chain of the activation is on screen
    bool m_batchStarted = false;
    bool m_batchPending = false;  // started and not yet finished
    bool m_closedByBatch = false;  // the close timer ended the program
    int visinaCela = 0;
    int visinaSlika = 0;
    quvo::WindowRegistry m_windowRegistry;
    quvo::ParsedMacros m_macros;
    // Windows opened here, in the order they were opened (the window list's order).
    QList<QPointer<QWidget>> m_openedWindows;
    // The lock and audit windows: one each, reused (FfmLockOra19, FfmAuditOra19 and
    // the job variants), by class.
    QHash<QString, QPointer<QWidget>> m_reusedWindows;
    // The closing window switches a batch's large rollback segment off quietly.
    bool m_closing = false;
};

