#include "app/Main.h"

#include "ui_Main.h"

#include "app/about.h"
#include "app/logon.h"
#include "app/mainCaptions.h"
#include "app/mainOps.h"
#include "app/setup.h"

#include "common/IDialogs.h"
#include "common/IFileInfo.h"
#include "common/desktop.h"
#include "common/dialogService.h"
#include "common/hostedInstallations.h"
#include "common/iKript.h"
#include "common/iniFile.h"
#include "common/loginData.h"
#include "common/passwordRules.h"
#include "common/paths.h"
#include "common/settingsFolder.h"
#include "common/sharedOps.h"
#include "common/userComm.h"

#include "oracle/oci/ociDriver.h"
#include "oracle/oci/ociLibrary.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <algorithm>

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLocale>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QScreen>
#include <QSet>
#include <QToolBar>

using namespace quvo;

namespace {

// A picture drawn over the whole widget, whatever its proportions.
class StretchedPicture : public QWidget {
public:
    StretchedPicture(const QPixmap &picture, QWidget *parent) : QWidget(parent), m_picture(picture) {}

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawPixmap(rect(), m_picture);
    }

private:
    QPixmap m_picture;
};

QString utf8(const char *text)
{
    return QString::fromUtf8(text);
}

QString programVersionText()
{
    registerProgramVersion();
    const TIFileInfo fi(QCoreApplication::applicationFilePath());
    const QString date = QLocale().toString(fi.aiFileDate().date(), QLocale::ShortFormat);
    return QStringLiteral("     Ver.%1 (%2) ").arg(fi.aiFileVersion(), date);
}

}  // namespace

TfmMain::TfmMain(const QStringList &arguments, QWidget *parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TfmMain>())
{
    ui->setupUi(this);
    setObjectName(QStringLiteral("fmMain"));
    mmMoreInstalationsCrtica = ui->mmCompare->insertSeparator(ui->mmInstalationsformoreusers);
    mmMoreInstalationsCrtica->setObjectName(QStringLiteral("mmMoreInstalationsCrtica"));
    mmMoreInstalationsCrtica->setVisible(false);
    osOracle = new oracle::TOracleSession(this);
    osOracle->SetName(QStringLiteral("osOracle"));
    osOracle->SetThreadSafe(true);
    tiCloseForm.setInterval(1000);
    tiCloseForm.setSingleShot(true);
    buildPopMain();
    createPicture();
    pmOkna = new QMenu(this);
    pmOkna->setObjectName(QStringLiteral("pmOkna"));
    keepOpeningWindowsOnScreen();
    connect(&tiCloseForm, &QTimer::timeout, this, &TfmMain::tiCloseFormTimer);
    connect(ui->tbExit, &QAction::triggered, this, &TfmMain::tbExitClick);
    connect(ui->mmExit, &QAction::triggered, this, &TfmMain::mmExitClick);
    connect(ui->tbMin, &QAction::triggered, this, &TfmMain::tbMinClick);
    connect(ui->ToolButton4, &QAction::triggered, this, &TfmMain::ToolButton4Click);
    connectMenus();
    connectToolButtons();
    provideOwnWindows();
    disableConnectedActions();
    FormCreate(arguments);
}

TfmMain::~TfmMain() = default;

void TfmMain::setBatchRunners(BatchRunner ordinaryRun, BatchRunner hostedInstallationRun)
{
    m_ordinaryRun = std::move(ordinaryRun);
    m_hostedInstallationRun = std::move(hostedInstallationRun);
}

QMdiArea *TfmMain::mdiArea() const
{
    return ui->mdiArea;
}

QWidget *TfmMain::mainPanel() const
{
    return ui->paMain;
}

QAction *TfmMain::action(const QString &name) const
{
    if (auto *found = findChild<QAction *>(name))
        return found;
    if (auto *menu = findChild<QMenu *>(name))
        return menu->menuAction();
    return nullptr;
}

bool TfmMain::isSessionConnected() const
{
    return osOracle->Connected();
}

bool TfmMain::isShrunk() const
{
    return ui->paMain->isHidden();
}

bool TfmMain::changeDateFormat(const QString &format)
{
    // Logged off, the format reaches the session with the next logon, whose chain
    // applies m_settings.currentDateFormat.
    if (!isSessionConnected())
        return true;
    MainWindowLogonHost host(*this);
    return quvo::changeDateFormat(host, *osOracle, format);
}

void TfmMain::buildPopMain()
{
    popMain = new QMenu(this);
    popMain->setObjectName(QStringLiteral("popMain"));
    miGlava = popMain->addAction(QStringLiteral("ORACLE:"));
    miGlava->setObjectName(QStringLiteral("miGlava"));
    popMain->addSeparator();
    miVersion = popMain->addAction(QString());
    miVersion->setObjectName(QStringLiteral("miVersion"));
    miServer = popMain->addAction(QString());
    miServer->setObjectName(QStringLiteral("miServer"));
    miUser = popMain->addAction(QString());
    miUser->setObjectName(QStringLiteral("miUser"));
    ui->paMain->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(ui->paMain, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &position) { popMain->popup(ui->paMain->mapToGlobal(position)); });
}

// The picture lies under the tool windows, stretched over the window area; disabled, it
// leaves the mouse to the window area beneath (the pop-up menu).
void TfmMain::createPicture()
{
    Q_INIT_RESOURCE(Main);
    Slika = new StretchedPicture(QPixmap(QStringLiteral(":/app/images/slika.png")), ui->mdiArea->viewport());
    Slika->setObjectName(QStringLiteral("Slika"));
    Slika->setEnabled(false);
    Slika->setAttribute(Qt::WA_TransparentForMouseEvents);
    Slika->setGeometry(ui->mdiArea->viewport()->rect());
    Slika->lower();
    ui->mdiArea->viewport()->installEventFilter(this);
}

ScreenMetrics TfmMain::screenMetrics() const
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1024, 768);
    return {area.width(), area.height(), width()};
}

// ---------------------------------------------------------------- creation

void TfmMain::FormCreate(const QStringList &arguments)
{
    workSheetStevec = 0;
    if (layout())
        layout()->activate();
    visinaCela = height();
    visinaSlika = ui->paMain->height();
    currMoreInstall = false;
    bHaveToSaveLoginData = bSaveLoginData = bUseLoginData = bClearLoginData = false;
    m_macros = {};
    p_newLine = QStringLiteral("\r");
    prvicNaFormi = true;

    readSettings();

    m_commandLine = readCommandLine(arguments);
    m_batchRun.commandLine = m_commandLine;
    meVhodParam = startupBatchLines(m_commandLine, isPasswordCode);
    applyStartupLines();

    datasetStevec = 0;
    if (m_settings.currCommentsFile.isEmpty())
        m_settings.currCommentsFile = programFolderWithSeparator();
    if (m_commandLine.namesHostedInstallationFile())
        enterHostedInstallationMode();

    setLanguageTexts();
    fitWidthToMenus();
    mainString.clear();
    setWindowTitle(m_texts.nizMain + QStringLiteral("    ") + p_verzijaPLSQL);
    ui->mmRefreshTables->setVisible(!m_settings.isSlovene());
    if (m_settings.currMinimizedMain == QLatin1String("D"))
        toggleMainPanel(true);
}

void TfmMain::readSettings()
{
    const IniFile ini(monitorIniPath());
    readMonitorSettings(ini, screenMetrics(), m_settings);
    oracle::oci_driver::OciLibrary::setConfiguredLocation(m_settings.currOracleClient);
    oracle::OciDriver::setFetchBatchSize(m_settings.currOracleFetchRows);
    oracle::OciDriver::setCallTimeout(m_settings.currOracleCallTimeout);
    readStoredPasswords(ini);
}

void TfmMain::readStoredPasswords(const IniFile &ini)
{
    if (m_settings.currShrani != monitor::kStorePasswords)
        return;
    m_passwords.connPassword = TKript::vzemiGeslo(ini, m_settings.connServer, m_settings.connUser);
    m_passwords.connPasswordUtil = TKript::vzemiGeslo(ini, m_settings.connServer, QStringLiteral("QUVO_UTIL"));
}

// The start-up keywords act in line order; only the first CONNECT line prepares
// the automatic logon, so a keyword after it comes too late for that logon.
void TfmMain::applyStartupLines()
{
    pAutoG = false;
    bool connectSeen = false;
    for (const QString &text : std::as_const(meVhodParam)) {
        const BatchLine line = parseBatchLine(text);
        if (line.action == QLatin1String("SAVELOGINDATA"))
            bSaveLoginData = true;
        else if (line.action == QLatin1String("USELOGINDATA"))
            bUseLoginData = true;
        else if (line.action == QLatin1String("CLEARLOGINDATA"))
            bClearLoginData = true;
        else if (line.action == QLatin1String("LANGUAGE"))
            m_settings.currLanguage = line.p1;
        else if (line.action == QLatin1String("CONNECT") && !connectSeen) {
            connectSeen = true;
            prepareFirstConnect(line);
        }
    }
}

void TfmMain::prepareFirstConnect(const BatchLine &parsed)
{
    BatchLine line = parsed;
    if (m_commandLine.isActionFile()) {
        const CommandLine &given = m_batchRun.commandLine;
        const QString *arguments[] = {&given.runParamValue1, &given.runParamValue2, &given.runParamValue3};
        QString *upper[] = {&line.p1, &line.p2, &line.p3};
        QString *typed[] = {&line.p1Typed, &line.p2Typed, &line.p3Typed};
        for (int i = 0; i < 3; ++i) {
            if (upper[i]->isEmpty() && !arguments[i]->isEmpty()) {
                *typed[i] = *arguments[i];
                *upper[i] = arguments[i]->toUpper();
            }
        }
    }
    applyConnectPassword(line);
    pAutoG = true;
    m_automaticFirstLogon = true;
}

// The password keeps the case it was typed in: passwords are case-sensitive.
void TfmMain::applyConnectPassword(const BatchLine &line, ServerParameter server)
{
    const LogonState current{m_settings.connUser, m_passwords.connPassword,
                             m_passwords.connPasswordUtil, m_settings.connServer};
    const ConnectParameters parameters{line.p1, line.p2Typed, line.p3};
    const PasswordRulesResult result =
        applyPasswordRules(current, parameters, {bSaveLoginData, bUseLoginData},
                           settingsPasswordSources(), server);
    m_settings.connUser = result.logon.user;
    m_passwords.connPassword = result.logon.password;
    m_passwords.connPasswordUtil = result.logon.passwordUtil;
    if (server == ServerParameter::Take)
        m_settings.connServer = result.logon.server;
    p_ScriptAudit = result.scriptAudit;
    if (result.haveToSaveLoginData)
        bHaveToSaveLoginData = true;
}

void TfmMain::enterHostedInstallationMode()
{
    meVhod.clear();
    bool loaded = false;
    meVhod = readLines(findBatchFile(kMarkerFileName), &loaded);
    currMoreInstall = loaded;
}

// ---------------------------------------------------------------- language

void TfmMain::setLanguageTexts()
{
    m_texts = languageTexts(m_settings.isSlovene());
    setMenuTexts();
    setMessageDialogLanguage(m_settings.currLanguage);
    p_verzijaPLSQL = programVersionText();
}

// When the settings window saves a language. The caption keeps what follows the program's
// name (logon, version).
bool TfmMain::applyLanguage(const QWidget *caller)
{
    const QString previousName = m_texts.nizMain;
    setLanguageTexts();
    QString caption = windowTitle();
    if (caption.startsWith(previousName))
        caption.replace(0, previousName.size(), m_texts.nizMain);
    setWindowTitle(caption);
    ui->mmRefreshTables->setVisible(!m_settings.isSlovene());
    fitWidthToMenus();
    // A window kept for the next request is made anew then, in the new language, unless it
    // is showing now.
    for (auto kept = m_reusedWindows.begin(); kept != m_reusedWindows.end();) {
        if (*kept && !(*kept)->isVisible()) {
            (*kept)->deleteLater();
            kept = m_reusedWindows.erase(kept);
        } else {
            ++kept;
        }
    }
    const QList<QWidget *> open = openWindows();
    return std::any_of(open.begin(), open.end(),
                       [caller](const QWidget *window) { return window != caller && window->isVisible(); });
}

// The default size shows every menu of the bar, Exit included, in either language.
void TfmMain::fitWidthToMenus()
{
    const int needed = menuBar()->sizeHint().width();
    if (width() < needed)
        resize(needed, height());
}

void TfmMain::setMenuTexts()
{
    const bool slovene = m_settings.isSlovene();
    for (const MainCaption &caption : mainMenuCaptions()) {
        const QString text = utf8(slovene ? caption.slovene : caption.english);
        const QString name = utf8(caption.name);
        if (auto *menu = findChild<QMenu *>(name))
            menu->setTitle(text);
        else if (QAction *entry = action(name))
            entry->setText(text);
    }
    for (const MainCaption &caption : mainToolCaptions()) {
        if (QAction *button = action(utf8(caption.name)))
            button->setText(utf8(slovene ? caption.slovene : caption.english));
    }
    for (const MainCaption &hint : mainToolHints()) {
        if (QAction *button = action(utf8(hint.name)))
            button->setToolTip(utf8(slovene ? hint.slovene : hint.english));
    }
}

// ---------------------------------------------------------------- activation

bool TfmMain::event(QEvent *event)
{
    const bool handled = QMainWindow::event(event);
    if (event->type() == QEvent::WindowActivate) {
        m_activated = true;
        FormActivate();
    }
    return handled;
}

// Without a window manager (a bare virtual display, no display at all) no activation
// ever comes: the first activation's work is queued once the window is shown, and a
// real activation that comes first makes the queued call redundant.
void TfmMain::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (m_firstShowSeen)
        return;
    m_firstShowSeen = true;
    QTimer::singleShot(0, this, [this] {
        if (m_activated)
            return;
        m_activated = true;
        FormActivate();
    });
}

void TfmMain::FormActivate()
{
    // An activation that comes while the logon dialog of an earlier one is on screen
    // (the platform may hand the focus back before the dialog takes it) waits for it.
    if (m_logonRunning)
        return;
    if (prvicNaFormi && refuseMissingActionFile())
        return;
    // A batch logs on by itself.
    if (!isSessionConnected() && !m_batchPending) {
        m_logonRunning = true;
        runLogonChain();
        m_logonRunning = false;
    }
    probeHostedInstallations();
    startBatchOnce();
    endRunWithoutLogon();
    prvicNaFormi = false;
    loadMacroFile();
    najdiglavnegaUserja();
    // A batch started here still needs the command line; it ends batch mode itself.
    if (!m_batchPending)
        m_batchRun.commandLine.declRunParam = false;
    ui->mmKocka->setVisible(!m_settings.currCubeCompany.isEmpty());
}

void TfmMain::runLogonChain()
{
    quvo::MainWindowLogonHost host(*this);
    quvo::tbConnectClick(host);
}

void TfmMain::probeHostedInstallations()
{
    QString suffix;
    if (aliJeVecInstacijNaTrenutniInstanci(m_settings.connServer)) {
        const bool listed = installationsTableOpens();
        if (listed)
            suffix = QStringLiteral("  (MULTIUSER)");
        ui->mmInstalationsformoreusers->setVisible(listed);
        mmMoreInstalationsCrtica->setVisible(listed);
    }
    updateCaption(suffix);
}

bool TfmMain::installationsTableOpens()
{
    if (!isSessionConnected())
        return false;
    oracle::TOracleQuery query;
    query.SetSession(osOracle);
    query.SQL.Add(QStringLiteral("select * from QUVO_UTIL.QUVO_INSTALATIONS"));
    try {
        query.Execute();
        return true;
    } catch (const oracle::EOracleError &) {
        return false;
    }
}

void TfmMain::najdiglavnegaUserja()
{
    if (!currMoreInstall || !isSessionConnected())
        return;
    try {
        const std::optional<InstallationRow> installation = findInstallationOfUser(*osOracle, m_settings.connUser);
        if (!installation)
            return;
        currInstanceAs = installation->instance;
        currUserIndex = installation->userIndex;
        currUserAsZelk = installation->userZelk;
        currUserAsPorvik = installation->userPorvik;
    } catch (const oracle::EOracleError &) {
        // Runs on every activation: a message here would bring the next activation, and
        // its message. Without the table the fields keep their values.
    }
}

void TfmMain::updateCaption(const QString &suffix)
{
    setWindowTitle(m_texts.nizMain + QStringLiteral("  ") + m_settings.connUser + QLatin1Char('@')
                   + m_settings.connServer + QStringLiteral("  Oracle:") + ORACLEVersionAll + suffix + p_verzijaPLSQL);
}

// The batch runs once per process, after the first activation that finds the
// session logged on. It is started from the event loop, not from inside the
// activation, and a nested activation while it runs cannot start it again.
void TfmMain::startBatchOnce()
{
    if (m_batchRun.commandLine.runParamType.isEmpty() || !prvicNaFormi || !isSessionConnected() || m_batchStarted)
        return;
    m_batchStarted = true;
    m_batchPending = true;
    QTimer::singleShot(0, this, &TfmMain::runBatch);
}

// A misspelt action file or action word must not pass for a run that did nothing wrong, nor
// for a failed logon: it is named, and the program ends with a failed step before any logon.
bool TfmMain::refuseMissingActionFile()
{
    const QString refusal = unrunnableCommandLineText(m_commandLine, isPasswordCode, m_settings.isSlovene());
    if (refusal.isEmpty())
        return false;
    prvicNaFormi = false;
    m_batchStarted = true;
    m_batchRun.batchStepFailed = true;
    showError(refusal, {}, this);
    m_closedByBatch = true;
    close();
    return true;
}

// Without a desktop nobody can log on by hand: a command-line run whose first logon
// failed ends at once, as a logon failure.
void TfmMain::endRunWithoutLogon()
{
    if (!unattendedWithoutDesktop() || !prvicNaFormi || m_batchStarted || !isVisible()
        || m_batchRun.commandLine.runParamType.isEmpty() || isSessionConnected())
        return;
    m_batchRun.batchStepFailed = true;
    // The logon's own error has said why an automatic logon failed; without one, what it needs.
    if (m_automaticFirstLogon)
        showError((m_settings.isSlovene() ? utf8("Samodejna prijava uporabnika %1 na bazo %2 ni uspela; brez "
                                                 "namizja je ni mogoče popraviti.")
                                          : QStringLiteral("The automatic logon of %1 to %2 failed; without a "
                                                           "desktop it cannot be corrected."))
                      .arg(m_settings.connUser, m_settings.connServer),
                  {}, this);
    else
        showError(m_settings.isSlovene() ? utf8("Prijava ni uspela. Brez namizja je mogoča le samodejna "
                                                "prijava: uporabnik, geslo in baza v ukazni vrstici ali v "
                                                "vrstici CONNECT.")
                                         : QStringLiteral("The logon failed. Without a desktop only an automatic "
                                                          "logon can happen: user, password and server on the "
                                                          "command line or in a CONNECT line."),
                  {}, this);
    close();
}

// A run that the close rules keep open waits for a person; without a desktop there is
// none, so the program ends as if that person had closed it.
void TfmMain::endRunKeptOpenWithoutDesktop()
{
    if (unattendedWithoutDesktop() && isVisible() && !tiCloseForm.isActive())
        close();
}

void TfmMain::runBatch()
{
    if (currMoreInstall) {
        if (m_hostedInstallationRun)
            m_hostedInstallationRun(*this);
    } else {
        currUserIndex = -1;
        if (m_ordinaryRun)
            m_ordinaryRun(*this);
    }
    m_batchPending = false;
    m_batchRun.commandLine.declRunParam = false;
    endRunKeptOpenWithoutDesktop();
}

void TfmMain::loadMacroFile()
{
    currMacros = readLines(quvo::macroFilePath(m_settings.currMacroFile));
}

const ParsedMacros &TfmMain::parsedMacros()
{
    if (m_macros.isEmpty())
        m_macros = parseMacros(currMacros);
    return m_macros;
}

void TfmMain::preberiMacroTipke(QWidget *window, QMenu *popup, const std::function<void(int index)> &clicked)
{
    addMacroPopupItems(parsedMacros(), popup, window, clicked);
}

// ---------------------------------------------------------------- shrinking

void TfmMain::toggleMainPanel(bool shrink)
{
    if (shrink || !ui->paMain->isHidden()) {
        ui->paMain->hide();
        // The layout's minimum still counts the hidden panel until it is redone.
        if (layout())
            layout()->activate();
        resize(width(), visinaCela - visinaSlika + 1);
        move(m_settings.currMinLeft, m_settings.currMinTop);
        keepWithinScreen(*this);
        return;
    }
    ui->paMain->show();
    resize(width(), visinaCela);
    const int screenHeight = screenMetrics().screenHeight;
    if (y() + height() > screenHeight)
        move(x(), screenHeight - height() - 30);
    // The rule above knows neither the frame nor the desktop's panels.
    keepWithinScreen(*this);
}

void TfmMain::tbMinClick()
{
    toggleMainPanel(false);
}

// ---------------------------------------------------------------- settings

void TfmMain::mmSetupClick()
{
    openToolWindow(QStringLiteral("mmSetup"));
}

// One click writes the current settings to disk: the settings window saves its
// unchanged fields by itself and closes.
void TfmMain::ToolButton4Click()
{
    auto *setup = new TFmSetup(*this, m_passwords, this);
    setup->autoSave = true;
    setup->exec();
}

// ---------------------------------------------------------------- closing

void TfmMain::tbExitClick()
{
    close();
}

void TfmMain::mmExitClick()
{
    close();
}

void TfmMain::tiCloseFormTimer()
{
    tiCloseForm.stop();
    m_closedByBatch = true;
    close();
}

int TfmMain::exitCode() const
{
    if (!m_commandLine.declRunParam)
        return 0;
    if (!m_closedByBatch)
        return 2;
    return m_batchRun.batchStepFailed ? 1 : 0;
}

void TfmMain::closeEvent(QCloseEvent *event)
{
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

void TfmMain::addCloseGuard(std::function<bool()> mayClose)
{
    m_closeGuards.push_back(std::move(mayClose));
}

bool TfmMain::FormCloseQuery()
{
    for (const auto &mayClose : m_closeGuards) {
        if (!mayClose())
            return false;
    }
    if (bClearLoginData)
        clearSavedLoginData();
    return true;
}

void TfmMain::clearSavedLoginData()
{
    try {
        LoginDataStore().clear();
    } catch (const std::runtime_error &error) {
        showError(QString::fromStdString(error.what()), {}, this);
    }
}

// A batch that switched the large rollback segment online leaves it to the
// closing window to switch it offline again through the menu entry's handler.
void TfmMain::FormClose()
{
    if (m_batchRun.currLargeRB != QLatin1String("D"))
        return;
    m_batchRun.currLargeRB = QStringLiteral("N");
    ui->mmActivateLargeRB->setChecked(true);
    // An unattended run that ended well must not wait for a message here.
    m_closing = true;
    mmActivateLargeRBClick();
    m_closing = false;
}

// ---------------------------------------------------------------- menus and tool bar

void TfmMain::connectMenus()
{
    QSet<QString> connected;
    for (const ToolWindowEntry &entry : toolWindowEntries()) {
        const QString name = QLatin1String(entry.action);
        if (connected.contains(name))
            continue;
        connected.insert(name);
        QAction *menuEntry = action(name);
        if (name == QLatin1String("mmGrantRevokerights")) {
            connect(menuEntry, &QAction::triggered, this, [this, name] {
                if (offerOpenWindows(QStringLiteral("fmGrantAll"),
                                     toolButtonLeft(QStringLiteral("tbStructures")), name))
                    openToolWindow(name);
            });
        } else {
            connect(menuEntry, &QAction::triggered, this, [this, name] { openToolWindow(name); });
        }
    }
    // A click toggles a checkable entry before the handler runs; the handler decides
    // the state from what it was, and sets the mark itself.
    connect(ui->mmActivateLargeRB, &QAction::triggered, this, [this](bool checked) {
        ui->mmActivateLargeRB->setChecked(!checked);
        mmActivateLargeRBClick();
    });
    connect(ui->mmRestrictedEnable, &QAction::triggered, this,
            &TfmMain::mmRestrictedEnableClick);
    connect(ui->mmRestrictedDisable, &QAction::triggered, this,
            &TfmMain::mmRestrictedDisableClick);
    connect(ui->mmShowSession, &QAction::triggered, this, &TfmMain::mmShowSessionClick);
    connect(ui->tbConnect, &QAction::triggered, this, &TfmMain::runLogonChain);
    connect(ui->mmConnect, &QAction::triggered, this, [this] {
        quvo::MainWindowLogonHost host(*this);
        quvo::mmConnectClick(host);
        najdiglavnegaUserja();
    });
    connect(ui->mmDisconnect, &QAction::triggered, this, [this] {
        quvo::MainWindowLogonHost host(*this);
        quvo::mmDisconnectClick(host);
    });
}

void TfmMain::connectToolButtons()
{
    for (const ToolButtonEntry &entry : toolButtonEntries()) {
        const QString button = QLatin1String(entry.button);
        connect(action(button), &QAction::triggered, this,
                [this, button] { toolButtonClick(button); });
    }
    connect(ui->tbOkna, &QAction::triggered, this, &TfmMain::tbOknaClick);
    // The settings button has no hint; Qt would show its caption instead.
    if (QWidget *settingsButton = ui->tbMain->widgetForAction(ui->ToolButton4))
        settingsButton->installEventFilter(this);
}

bool TfmMain::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && watched == ui->mdiArea->viewport())
        Slika->setGeometry(ui->mdiArea->viewport()->rect());
    if (event->type() == QEvent::ToolTip
        && watched == ui->tbMain->widgetForAction(ui->ToolButton4))
        return true;
    return QMainWindow::eventFilter(watched, event);
}

void TfmMain::toolButtonClick(const QString &button)
{
    const ToolButtonEntry *entry = findToolButton(button);
    if (!entry)
        return;
    const QString prefix = QLatin1String(entry->windowPrefix);
    const QString opener = QLatin1String(entry->opener);
    if (prefix.isEmpty() || offerOpenWindows(prefix, toolButtonLeft(button), opener))
        openToolWindow(opener);
}

// A window follows the language setting as it is when the window opens (the settings
// window may have changed it since the start).
WindowContext TfmMain::windowContext()
{
    return WindowContext{*osOracle,
                         m_settings,
                         LogonInfo{m_settings.connUser, m_settings.connServer, ORACLEVersion},
                         HostedInstallation{currMoreInstall, currUserAsZelk, currUserAsPorvik, p_hostAudit},
                         languageTexts(m_settings.isSlovene()),
                         [this](const QString &name) { return action(name); },
                         this,
                         [this] { return &parsedMacros(); },
                         [this](const QString &windowClass) {
                             QWidget *window = m_windowRegistry.create(windowClass, windowContext());
                             if (window && !window->parent())
                                 makeToolWindowOf(*window, *this);
                             return window;
                         },
                         [this](const QString &button) { toolButtonClick(button); }};
}

// The windows of this folder; the others are provided by the program above it.
void TfmMain::provideOwnWindows()
{
    m_windowRegistry.provide(QStringLiteral("TFmSetup"), [this](const WindowContext &) {
        return new TFmSetup(*this, m_passwords, this);
    });
    m_windowRegistry.provide(QStringLiteral("TfmComments"), [this](const WindowContext &context) {
        return new TfmComments(this, m_settings.currLanguage, m_settings.currCommentsFile,
                               context.texts.nizSave,
                               context.texts.nizExit);
    });
    m_windowRegistry.provide(QStringLiteral("TfmAbout"),
                             [this](const WindowContext &context) {
                                 return new TfmAbout(this, context.texts.slovene);
                             });
}

// Until the first logon the entries that need a session cannot be used.
void TfmMain::disableConnectedActions()
{
    for (const QString &name : connectedActionNames()) {
        if (QAction *entry = action(name))
            entry->setEnabled(false);
    }
}

int TfmMain::toolButtonLeft(const QString &button) const
{
    const QWidget *widget = ui->tbMain->widgetForAction(action(button));
    return widget ? widget->x() : 0;
}

void TfmMain::mmNormalClick()
{
    openToolWindow(QStringLiteral("mmNormal"));
}

void TfmMain::mmEditPLClick()
{
    openToolWindow(QStringLiteral("mmEditPL"));
}

void TfmMain::mmExecScriptClick()
{
    openToolWindow(QStringLiteral("mmExecScript"));
}

void TfmMain::mmStatusClick()
{
    openToolWindow(QStringLiteral("mmStatus"));
}

void TfmMain::tbErrorsClick()
{
    toolButtonClick(QStringLiteral("tbErrors"));
}

// ---------------------------------------------------------------- tool windows

namespace {

bool isVersionGate(WindowGate gate)
{
    return gate == WindowGate::OracleVersionUpTo18 || gate == WindowGate::OracleVersionAbove18;
}

bool actionHasVersionGate(const QString &action)
{
    const ToolWindowEntry *entry = toolWindowOfAction(action);
    return entry && isVersionGate(entry->gate);
}

}  // namespace

QWidget *TfmMain::openToolWindow(const QString &actionName)
{
    bool aboveOracle18 = false;
    if (actionHasVersionGate(actionName)) {
        bool isNumber = false;
        const int major = ORACLEVersion.toInt(&isNumber);
        if (!isNumber) {
            showError((m_settings.isSlovene() ? utf8("'%1' ni veljavno celo število")
                                   : QStringLiteral("'%1' is not a valid integer value"))
                          .arg(ORACLEVersion),
                      {}, this);
            return nullptr;
        }
        aboveOracle18 = major > 18;
    }
    const ToolWindowEntry *entry = toolWindowOfAction(actionName, aboveOracle18);
    if (!entry || !windowGatePasses(*entry))
        return nullptr;
    const QString windowClass = QLatin1String(entry->windowClass);
    if (entry->reused) {
        if (QWidget *existing = m_reusedWindows.value(windowClass)) {
            existing->showNormal();
            existing->raise();
            existing->activateWindow();
            return existing;
        }
    }
    if (!m_windowRegistry.isProvided(windowClass)) {
        showNotInThisVersion(actionName);
        return nullptr;
    }
    const bool workSheet = actionName == QLatin1String("mmNormal");
    if (workSheet)
        ++workSheetStevec;
    QWidget *window = m_windowRegistry.create(windowClass, windowContext());
    if (!window)
        return nullptr;
    adoptToolWindow(window, *entry);
    if (workSheet)
        window->setObjectName(QStringLiteral("WorkSheet_") + QString::number(workSheetStevec));
    return showToolWindow(window, *entry);
}

void TfmMain::showNotInThisVersion(const QString &actionName)
{
    const QAction *entry = action(actionName);
    const QString caption = entry ? entry->text() : actionName;
    showInformation(windowNotInThisVersionText(caption, m_settings.isSlovene()), {}, this);
}

bool TfmMain::windowGatePasses(const ToolWindowEntry &entry)
{
    if (entry.gate != WindowGate::MonitorTables && entry.gate != WindowGate::TableLengthTables)
        return true;
    const bool monitor = entry.gate == WindowGate::MonitorTables;
    try {
        const QString pattern = monitor ? QStringLiteral("RUVU_%") : QStringLiteral("QUVO_DT_%");
        const int tables = countUtilTables(*osOracle, pattern);
        if (monitor ? monitorTablesReady(tables) : tableLengthTablesReady(tables))
            return true;
        const bool slovene = m_settings.isSlovene();
        const char *notSetUp = monitor ? (slovene ? kMonitorNotSetUpSlovene : kMonitorNotSetUp)
                                       : (slovene ? kTableLengthNotSetUpSlovene
                                                  : kTableLengthNotSetUp);
        showInformation(QString::fromUtf8(notSetUp), {}, this);
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
    }
    return false;
}

// Tool windows are top-level windows owned by the main window: they stay above it, and
// closing the main window ends the program with them. Windows opened and forgotten are
// freed when closed; the reused ones stay for the next request.
void TfmMain::adoptToolWindow(QWidget *window, const ToolWindowEntry &entry)
{
    if (!window->parent())
        makeToolWindowOf(*window, *this);
    else if (!window->isWindow())
        makeToolWindowOf(*window, *window->parentWidget());
    if (window->objectName().isEmpty())
        window->setObjectName(QLatin1String(entry.windowName));
    if (entry.reused)
        m_reusedWindows.insert(QLatin1String(entry.windowClass), window);
    else if (entry.mode == OpenMode::Show)
        window->setAttribute(Qt::WA_DeleteOnClose);
    m_openedWindows.append(window);
}

QWidget *TfmMain::showToolWindow(QWidget *window, const ToolWindowEntry &entry)
{
    if (entry.mode == OpenMode::Show) {
        window->show();
        return window;
    }
    const QPointer<QWidget> guard(window);
    if (auto *dialog = qobject_cast<QDialog *>(window)) {
        dialog->exec();
    } else {
        window->setWindowModality(Qt::ApplicationModal);
        window->show();
    }
    return guard.data();
}

// ---------------------------------------------------------------- window list

// Windows opened here come first, in the order they were opened; other top-level
// windows (those the batch or other windows opened) follow.
QList<QWidget *> TfmMain::openWindows() const
{
    QList<QWidget *> windows;
    for (const QPointer<QWidget> &opened : m_openedWindows) {
        if (opened && opened->isWindow())
            windows.append(opened.data());
    }
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget == this || windows.contains(widget)
            || (type != Qt::Window && type != Qt::Dialog))
            continue;
        windows.append(widget);
    }
    return windows;
}

void TfmMain::addWindowItem(QWidget *window)
{
    QAction *item = pmOkna->addAction(window->windowTitle());
    item->setObjectName(window->objectName());
    const QPointer<QWidget> target(window);
    connect(item, &QAction::triggered, this, [target] {
        if (!target)
            return;
        if (target->isMinimized())
            target->showNormal();
        else
            target->show();
        target->raise();
        target->activateWindow();
        target->setFocus();
    });
    ++trenOkna;
    aTrenOkna.append(target);
}

bool TfmMain::offerOpenWindows(const QString &prefix, int x, const QString &openerAction)
{
    lastPMFunction = openerAction;
    QCoreApplication::processEvents();
    trenOkna = 0;
    aTrenOkna.clear();
    pmOkna->clear();
    for (QWidget *window : openWindows()) {
        if (window->objectName().startsWith(prefix))
            addWindowItem(window);
    }
    if (trenOkna == 0)
        return true;
    QAction *newItem = pmOkna->addAction(QStringLiteral("New"));
    newItem->setObjectName(QStringLiteral("New"));
    connect(newItem, &QAction::triggered, this,
            [this, openerAction] { openToolWindow(openerAction); });
    pmOkna->popup(QPoint(x + this->x(), this->y() + 50));
    return false;
}

void TfmMain::tbOknaClick()
{
    trenOkna = 0;
    aTrenOkna.clear();
    pmOkna->clear();
    for (QWidget *window : openWindows()) {
        if (window->objectName() != QLatin1String("fmMain"))
            addWindowItem(window);
    }
    if (trenOkna > 0)
        pmOkna->popup(QPoint(x() + 400, y() + 50));
}

// ---------------------------------------------------------------- shared operations

void TfmMain::FileDirName(const QString &path, QString &fileName, QString &folder) const
{
    const FileAndFolder parts = quvo::FileDirName(path);
    fileName = parts.fileName;
    folder = parts.folder;
}

QString TfmMain::pretvoriDescriptor() const
{
    return quvo::pretvoriDescriptor(m_settings.currDescriptor);
}

QString TfmMain::getClipboard() const
{
    const QClipboard *clipboard = QGuiApplication::clipboard();
    return clipboard ? clipboardWord(clipboard->text()) : QString();
}

QString TfmMain::prepareInsertTemplate(bool withLineBreaks, const QString &templateText) const
{
    return quvo::prepareInsertTemplate(withLineBreaks, templateText, getClipboard());
}

QString TfmMain::brezNL(const QString &text) const
{
    return quvo::brezNL(text);
}

QString TfmMain::f_venPodpicje(const QString &text) const
{
    return quvo::f_venPodpicje(text);
}

QString TfmMain::f_pocistiNiz(const QString &text) const
{
    return quvo::f_pocistiNiz(text);
}

QString TfmMain::zamenjaj(const QString &text, const QString &oldText,
                          const QString &newText) const
{
    return quvo::zamenjaj(text, oldText, newText);
}

QString TfmMain::zamenjave(const QString &text, const QString &kind) const
{
    return quvo::zamenjave(text, kind, {currUserAsZelk, currUserAsPorvik});
}

QString TfmMain::postaviLiveQuery(QObject *sender, const QString &text)
{
    Q_UNUSED(sender);
    const LiveQuery live = quvo::postaviLiveQuery(text);
    if (!live.message.isEmpty())
        showInformation(live.message, {}, this);
    return live.text;
}

bool TfmMain::sporocilo(const QString &message)
{
    return quvo::sporocilo(message, this);
}

bool TfmMain::execDyn(const QString &statement)
{
    return quvo::execDyn(*osOracle, statement, this);
}

void TfmMain::BeriParameter(const QString &name, QString &value, QString &description)
{
    const SystemParameter parameter = quvo::BeriParameter(*osOracle, name);
    value = parameter.value;
    description = parameter.description;
}

QString TfmMain::GetParam107(const QString &key)
{
    return quvo::GetParam107(*osOracle, key);
}

void TfmMain::userVhodniParametri()
{
    meVhod = quvo::userVhodniParametri(*osOracle);
}

bool TfmMain::SessionInTransaction() const
{
    return quvo::SessionInTransaction(osOracle->LogonDatabase());
}

// ---------------------------------------------------------------- server actions

quvo::LargeRBOutcome TfmMain::mmActivateLargeRBClick()
{
    const bool batchMode = m_batchRun.commandLine.declRunParam;
    const LargeRBResult result =
        switchLargeRB(*osOracle, m_settings.currLargeRBName, ui->mmActivateLargeRB->isChecked());
    switch (result.outcome) {
    case LargeRBOutcome::NotPermitted:
        break;
    case LargeRBOutcome::Switched:
        ui->mmActivateLargeRB->setChecked(!ui->mmActivateLargeRB->isChecked());
        if (!batchMode && !m_closing)
            showInformation(m_settings.currLargeRBName + QStringLiteral(" :") + result.mode, {}, this);
        break;
    case LargeRBOutcome::Failed:
        showError(m_texts.nizErrorRB + QLatin1Char(' ') + m_settings.currLargeRBName + QLatin1Char(' ') + result.mode
                      + QStringLiteral("\r\n\r\n") + result.error,
                  {}, this);
        break;
    }
    return result.outcome;
}

bool TfmMain::setRestrictedSession(const QString &mode)
{
    const QString error = alterRestrictedSession(*osOracle, mode);
    if (error.isEmpty())
        return true;
    showError(m_texts.napakaRestricted + QStringLiteral("\r\n\r\n") + error, {}, this);
    return false;
}

void TfmMain::mmRestrictedEnableClick()
{
    const char *question =
        m_settings.isSlovene() ? kRestrictedEnableQuestionSlovene : kRestrictedEnableQuestion;
    if (quvo::sporocilo(QString::fromUtf8(question), this))
        setRestrictedSession(QStringLiteral("ENABLE"));
}

void TfmMain::mmRestrictedDisableClick()
{
    const char *question =
        m_settings.isSlovene() ? kRestrictedDisableQuestionSlovene : kRestrictedDisableQuestion;
    if (quvo::sporocilo(QString::fromUtf8(question), this))
        setRestrictedSession(QStringLiteral("DISABLE"));
}

bool TfmMain::listUnrestrictedSessions(QObject *sender, const QString &mode, QString &text)
{
    Q_UNUSED(sender);
    try {
        text = unrestrictedSessionsText(*osOracle);
    } catch (const oracle::EOracleError &error) {
        showError(error.Message(), {}, this);
        return false;
    }
    if (mode != QLatin1String("K"))
        showInformation(text, {}, this);
    return true;
}

void TfmMain::mmShowSessionClick()
{
    QString text;
    listUnrestrictedSessions(this, QStringLiteral("P"), text);
}
