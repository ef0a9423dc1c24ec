#include "admin/LOCK.h"

#include "common/IDialogs.h"
#include "common/IGridUtils.h"
#include "common/dConfirm.h"
#include "common/dbAction.h"
#include "common/iQuvoSQLUtils.h"
#include "common/upperCaseEdit.h"
#include "common/windowButtons.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "ui_LOCK.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QKeyEvent>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTextCursor>
#include <QTextDocument>
#include <QTime>

#include <algorithm>
#include <initializer_list>
#include <optional>
#include <stdexcept>

namespace quvo {

namespace {

const QString kDateLine = QStringLiteral("datumsem, udatusem ");
const QString kTimestampDateLine =
    QStringLiteral("to_char(datumsem, 'dd.mm.yyyy HH24:MI:SSxFF') datumsem, "
                   "to_char(udatusem, 'dd.mm.yyyy HH24:MI:SSxFF') udatusem ");
const QStringList kParameters = {QStringLiteral("LockEnabled"), QStringLiteral("AlarmEnabled"),
                                 QStringLiteral("aiLockingDurationTime"),
                                 QStringLiteral("aiLockingCleaningPeriod"),
                                 QStringLiteral("aiLockingPreserveLocks")};

// " column in (:name0,:name1) and" for the items, each bound on its own.
QString inList(const QString &column, const QString &name, const QStringList &items)
{
    if (items.isEmpty())
        return {};
    QStringList binds;
    for (int i = 0; i < items.size(); ++i)
        binds << QStringLiteral(":%1%2").arg(name).arg(i);
    return QStringLiteral(" %1 in (%2) and").arg(column, binds.join(QLatin1Char(',')));
}

void bindList(oracle::TOracleDataSet &dataSet, const QString &name, const QStringList &items)
{
    for (int i = 0; i < items.size(); ++i) {
        const QString bind = QStringLiteral("%1%2").arg(name).arg(i);
        dataSet.DeclareVariable(bind, oracle::otString);
        dataSet.SetVariable(bind, items[i]);
    }
}

std::unique_ptr<oracle::TOracleQuery> openQuery(oracle::TOracleSession &session,
                                                const QString &sql)
{
    auto query = std::make_unique<oracle::TOracleQuery>();
    query->SetSession(&session);
    query->SQL.SetText(sql);
    query->Execute();
    return query;
}

// Runs a statement whose bind variables are all texts.
void runWithTexts(oracle::TOracleSession &session, const QString &sql,
                  std::initializer_list<std::pair<const char *, QString>> binds,
                  oracle::TOracleQuery &query)
{
    query.SetSession(&session);
    query.SQL.SetText(sql);
    for (const auto &[name, value] : binds) {
        query.DeclareVariable(QString::fromLatin1(name), oracle::otString);
        query.SetVariable(QString::fromLatin1(name), value);
    }
    query.Execute();
}

QString firstValue(oracle::TOracleSession &session, const QString &sql)
{
    const auto query = openQuery(session, sql);
    return query->Eof() ? QString() : query->FieldAsString(0);
}

// The locking-mode column offers the modes a row may take.
class LockingModeDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &) const override
    {
        auto *modes = new QComboBox(parent);
        modes->addItems({QStringLiteral("LockingModeNone"), QStringLiteral("LockingModeNew")});
        modes->setMaxVisibleItems(3);
        return modes;
    }
    void setEditorData(QWidget *editor, const QModelIndex &index) const override
    {
        static_cast<QComboBox *>(editor)->setCurrentText(index.data(Qt::EditRole).toString());
    }
    void setModelData(QWidget *editor, QAbstractItemModel *model,
                      const QModelIndex &index) const override
    {
        model->setData(index, static_cast<QComboBox *>(editor)->currentText());
    }
};

}  // namespace

const QString TfmLock::kSaveNeedsLogin = QStringLiteral("Za shranjevanje parametrov je potrebna prijava.");
const QString TfmLock::kMinimumDuration = QStringLiteral("Minimalni čas zaklepanja je 10 minut");

LockTexts lockTexts(bool slovene, const QString &logonUser)
{
    if (slovene)
        return {startGrantText(true, logonUser),
                QStringLiteral("Zagon semaforjev NEUSPEŠEN ! Napaka: "),
                QStringLiteral("Ustavljanje semaforjev NEUSPEŠNO ! Napaka: "),
                killUserText(true),
                QStringLiteral("PROCES JE USTAVLJEN!"),
                QStringLiteral("PROCES NI USTAVLJEN !"),
                QStringLiteral("SEJA JE USTAVLJENA!"),
                QStringLiteral("SEJA NI USTAVLJENA!"),
                QStringLiteral("Napaka na opravilu SEMAPHOR STREŽNIK"),
                QStringLiteral("job_queue_processes mora biti celo število od 0 do 1000"),
                QStringLiteral("Napačen datum !"),
                QStringLiteral("Najprej pripravi podatke z gumbom Osveži !")};
    return {startGrantText(false, logonUser),
            QStringLiteral("Cannot start semaphor server ! Napaka: "),
            QStringLiteral("Cannot stop semaphor server ! Napaka: "),
            killUserText(false),
            QStringLiteral("JOB IS STOPPED !"),
            QStringLiteral("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE..."),
            QStringLiteral("SESSION IS KILLED!"),
            QStringLiteral("SESSION SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE..."),
            QStringLiteral("SEMAPHOR JOB FAILURE"),
            QStringLiteral("job_queue_processes must be a whole number from 0 to 1000"),
            QStringLiteral("Wrong DATE !"),
            QStringLiteral("First, prepare data with Refresh button !")};
}

TfmLock::TfmLock(const WindowContext &context, QWidget *parent)
    : TfmLock(context, JobForm::DbmsJob, parent)
{
}

TfmLock::TfmLock(const WindowContext &context, JobForm form, QWidget *parent)
    : QWidget(parent), m_form(form), m_jobs(context.session, form, lockingServerJob()),
      ui(std::make_unique<Ui::TfmLock>()), m_context(context), m_session(context.session),
      FdmUsers(context.session), m_texts(lockTexts(context.texts.slovene, context.logon.user))
{
    ui->setupUi(this);
    WindowButtons &buttons = WindowButtons::of(this);
    buttons.setDefault(ui->btList);
    buttons.setDefaultFor(ui->tabHist, ui->btLRefresh);
    m_panel = std::make_unique<ServerJobPanel>(
        m_jobs, JobPanelFields{ui->dbeJob, ui->dbeUser, ui->dbeStart, ui->dbeBroken, ui->dbeWhat},
        context.texts.slovene, this);
    quList = new oracle::TOracleDataSet(this);
    quList->SetSession(&m_session);
    quList->SetReadOnly(true);
    // Rows are read as the grid shows them.
    quList->SetQueryAllRecords(false);
    m_listModel = new oracle::TOracleDataSetModel(quList, this);
    ui->dbgList->setModel(m_listModel);
    quLocking = new oracle::TOracleDataSet(this);
    quLocking->SetSession(&m_session);
    quLocking->SetCachedUpdates(true);
    quLocking->SQL.SetText(QStringLiteral(
        "select rowid, sifra007, app__007, userdef1, wksid107, sifrax31, val1_107, sifra107 from "
        "ZELK.PR107PAR where ATTR_007 = 'aiLockingMode' and STAT_107 = '1'"));
    m_lockingModel = new oracle::TOracleDataSetModel(quLocking, this);
    ui->dbgLockingMode->setModel(m_lockingModel);
    m_modeDelegate = new LockingModeDelegate(this);
    quLog = new oracle::TOracleDataSet(this);
    quLog->SetSession(&m_session);
    quLog->SetReadOnly(true);
    quLog->SetQueryAllRecords(false);
    m_logModel = new oracle::TOracleDataSetModel(quLog, this);
    ui->dbgLog->setModel(m_logModel);
    ui->dbgLog->hide();
    ui->stKinds->setCurrentWidget(ui->pgAlarmKinds);
    makeUpperCase(ui->edLUser);
    setColumnTitles();
    connect(quLocking, &oracle::TOracleDataSet::afterOpen, this, &TfmLock::hideLockingColumns);
    tiRefreshJobs.setSingleShot(true);
    tiRefreshJobs.setInterval(500);
    p_lastTab = ui->tabList;
    ui->pcList->setTabVisible(ui->pcList->indexOf(ui->tabMemo), false);
    // While its page is shown the hidden tab is still the current one, which the tab bar draws
    // in no room of its own: its text would show clipped above the other tabs.
    ui->pcList->tabBar()->setTabTextColor(ui->pcList->indexOf(ui->tabMemo), Qt::transparent);
    ui->pcList->setCurrentWidget(ui->tabList);
    ui->cbLockingMode->hide();
    for (QWidget *hidden : {static_cast<QWidget *>(ui->edPreserveLocks),
                            static_cast<QWidget *>(ui->laPreserveLocks),
                            static_cast<QWidget *>(ui->laPreserveUnit)})
        hidden->hide();
    for (QLineEdit *digits : {ui->edDurationTime, ui->edCleaningPeriod, ui->edPreserveLocks})
        digits->installEventFilter(this);
    applyLanguage();
    if (form == JobForm::Scheduler)
        ui->laBroken->setText(QStringLiteral("State:"));
    connectHandlers();
}

TfmLock::~TfmLock() = default;

void TfmLock::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    const std::pair<QWidget *, const char *> captions[] = {
        {ui->btStart, "Start Semaforjev"}, {ui->btStop, "Stop Semaforjev"},
        {ui->btExit, "Izhod"}, {ui->btRefresh, "Pripravi"}, {ui->laJob, "OPRAVILO:"},
        {ui->laStartDate, "Začetek :"}, {ui->laUser, "Uporabnik :"}, {ui->laBroken, "Ukinjen :"},
        {ui->laConn, "Povezava : "}, {ui->laTip, "Objekt : "}, {ui->rbSemaphor, "Semafor"},
        {ui->btList, "Prikaži"}, {ui->btJobRefresh, "Osveži"}, {ui->btCloseConn, "Briši semaforje tren.povezave"},
        {ui->btSaveParam, "Shrani"}, {ui->btNazaj, "Nazaj"}, {ui->btStopJob, "Nasilno ustavi"},
        {ui->btChangeJob, "Spremeni"}, {ui->laStAlarmov, "Vseh:"}, {ui->btCheckResults, "Poglej seštevek"},
        {ui->laFltUser, "Uporabnik : "}, {ui->laVred, "Vrednost : "},
        {ui->rbLSemaphor, "Semafor"}, {ui->laLconn, "Povezava:"}, {ui->laLType, "Tip:"},
        {ui->laLValue, "Vrednost:"}, {ui->laLdate, "Datum>="}, {ui->btLRefresh, "Osveži"},
        {ui->spPrint, "Pripravi"}, {ui->laDeleteLog, "Briši log <"}, {ui->btLogDelete, "Briši"},
        {ui->cbAInterest, "Notifikacija (AI#)"}, {ui->cbADelete, "Brisanje notifikacije (AB#)"},
        {ui->cbAEnable, "Alarmi vklopljeni (AE#)"}, {ui->cbADisable, "Alarmi izklopljeni (AD#)"},
        {ui->cbAShow, "Prikaz alarmov (AS#)"}, {ui->cbLock, "Zakleni (Z#)"},
        {ui->cbUnlock, "Odkleni (O#)"}, {ui->cbUnlockI, "Odkleni nasilno (D#)"},
        {ui->cbUnlockAll, "Odkleni vse  (F#)"}, {ui->cbCheck, "Preveri status semaforjev (S#)"},
        {ui->cbShow, "Prikaz semaforjev  (P#)"}, {ui->cbEnd, " (K#)"},
        {ui->btTruncateTable, "Brisanje celotnih logov"}, {ui->btListOpen, "Prikaz odprtih semaforjev"},
        {ui->lalTraja, "Trajanje>="},
    };
    for (const auto &[widget, text] : captions)
        widget->setProperty("text", QString::fromUtf8(text));
    const std::pair<QWidget *, const char *> pages[] = {
        {ui->tabHist, "Zgodovina zaklepanj"}, {ui->tabList, "Trenutne akcije"},
        {ui->tabParam, "Parametri za zaklepanje"}, {ui->tabMemo, "Rezultati"}};
    for (const auto &[page, text] : pages)
        ui->pcList->setTabText(ui->pcList->indexOf(page), QString::fromUtf8(text));
}

void TfmLock::setColumnTitles()
{
    const std::pair<const char *, const char *> listTitles[] = {
        {"CONN_SEM", "Connection"}, {"USER_SEM", "User"},        {"SEJA_SEM", "Oracle SID"},
        {"DATUMSEM", "Lock Date"},  {"TIP__SEM", "Lock Type"},   {"VRED_SEM", "Lock Data"},
        {"UUSERSEM", "Unlock User"}, {"UDATUSEM", "Unlock Date"}};
    for (const auto &[field, title] : listTitles)
        m_listModel->SetDisplayLabel(QString::fromLatin1(field), QString::fromLatin1(title));
    const std::pair<const char *, const char *> logTitles[] = {
        {"LOCKDATE", "Lock Date"},     {"LOCKRESP", "Response"},          {"LOCKUSER", "User"},
        {"LOCKCONN", "Connection"},    {"LOCKSEJA", "Oracle SID"},        {"LOCKMESS", "Lock Data"},
        {"DURATIONINSEC", "Duration in sec"}, {"LOCKHASH", "Hash value"}, {"LOCKSERI", "Lock Seri"}};
    for (const auto &[field, title] : logTitles)
        m_logModel->SetDisplayLabel(QString::fromLatin1(field), QString::fromLatin1(title));
    const std::pair<const char *, const char *> lockingTitles[] = {
        {"APP__007", "Aplikacija"}, {"USERDEF1", "Uporabnik"}, {"VAL1_107", "Tip zaklepanja"}};
    for (const auto &[field, title] : lockingTitles)
        m_lockingModel->SetDisplayLabel(QString::fromLatin1(field), QString::fromLatin1(title));
}

// The grid shows the application, the user and the locking mode of each row.
void TfmLock::hideLockingColumns()
{
    ui->dbgLockingMode->setItemDelegateForColumn(quLocking->FieldIndex(QStringLiteral("VAL1_107")),
                                                 m_modeDelegate);
    // A column is as wide as its characters or its title, whichever needs more room.
    const int charWidth = ui->dbgLockingMode->fontMetrics().averageCharWidth();
    const int cellMargins = 2 * ui->dbgLockingMode->style()->pixelMetric(QStyle::PM_FocusFrameHMargin) + charWidth;
    for (const auto &[field, characters] :
         {std::pair{"APP__007", 3}, std::pair{"USERDEF1", 30}, std::pair{"VAL1_107", 50}}) {
        const int column = quLocking->FieldIndex(QString::fromLatin1(field));
        FixColumnWidth(
            ui->dbgLockingMode, column, std::max(characters * charWidth + cellMargins,
                             ui->dbgLockingMode->horizontalHeader()->sectionSizeHint(column)));
    }
    for (const char *field : {"SIFRA007", "WKSID107", "SIFRAX31", "SIFRA107"}) {
        const int column = quLocking->FieldIndex(QString::fromLatin1(field));
        if (column >= 0)
            ui->dbgLockingMode->setColumnHidden(column, true);
    }
}

void TfmLock::connectHandlers()
{
    connect(ui->btStart, &QPushButton::clicked, this, &TfmLock::btStartClick);
    connect(ui->btStop, &QPushButton::clicked, this, &TfmLock::btStopClick);
    connect(ui->btStopJob, &QPushButton::clicked, this, &TfmLock::btStopJobClick);
    connect(ui->btKillSession, &QPushButton::clicked, this, &TfmLock::btKillSessionClick);
    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TfmLock::btJobRefreshClick);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmLock::btRefreshClick);
    connect(ui->btList, &QPushButton::clicked, this, &TfmLock::btListClick);
    connect(ui->btCloseConn, &QPushButton::clicked, this, &TfmLock::btCloseConnClick);
    connect(ui->btCheckResults, &QPushButton::clicked, this, &TfmLock::btCheckResultsClick);
    connect(ui->rbSemaphor, &QRadioButton::clicked, this, &TfmLock::rbSemaphorClick);
    connect(ui->rbAlarm, &QRadioButton::clicked, this, &TfmLock::rbSemaphorClick);
    connect(ui->pcList, &QTabWidget::currentChanged, this, &TfmLock::pcListChange);
    connect(ui->btSaveParam, &QPushButton::clicked, this, &TfmLock::btSaveParamClick);
    connect(ui->edDurationTime, &QLineEdit::editingFinished, this, &TfmLock::edDurationTimeExit);
    connect(ui->btChangeJob, &QPushButton::clicked, this, &TfmLock::btChangeJobClick);
    connect(ui->btNazaj, &QPushButton::clicked, this, &TfmLock::btNazajClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(ui->btLRefresh, &QPushButton::clicked, this, &TfmLock::btLRefreshClick);
    connect(ui->rbLSemaphor, &QRadioButton::clicked, this, &TfmLock::rbLSemaphorClick);
    connect(ui->rbLAlarm, &QRadioButton::clicked, this, &TfmLock::rbLSemaphorClick);
    connect(ui->dbgLog, &QAbstractItemView::doubleClicked, this, &TfmLock::dbgLogDblClick);
    connect(ui->spPrint, &QPushButton::clicked, this, &TfmLock::spPrintClick);
    connect(ui->btListOpen, &QPushButton::clicked, this, &TfmLock::btListOpenClick);
    connect(ui->btDetStat, &QPushButton::clicked, this, &TfmLock::btDetStatClick);
    connect(ui->btLogDelete, &QPushButton::clicked, this, &TfmLock::btLogDeleteClick);
    connect(ui->btTruncateTable, &QPushButton::clicked, this, &TfmLock::btTruncateTableClick);
    connect(&tiRefreshJobs, &QTimer::timeout, this, [this] {
        tiRefreshJobs.stop();
        guarded([this] { refreshJobPanel(); });
    });
    connect(quLocking, &oracle::TOracleDataSet::recordChanged, this, &TfmLock::quLockingRowPosted);
}

bool TfmLock::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

bool TfmLock::askYesNo(const QString &text)
{
    if (m_context.texts.slovene)
        return showMessageDialog(text, mtConfirmation, msgButtons({mbYes, mbNo}), 0,
                                 QStringLiteral("SLO"))
               == mrYes;
    return quvo::askYesNo(text, {}, this) == mrYes;
}

void TfmLock::showNotice(const QString &text)
{
    showJobNotice(text, m_context.texts.slovene, this);
}

void TfmLock::showText(const QString &text)
{
    showInformation(text, {}, this);
}

bool TfmLock::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfmLock::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    guarded([this] { setDefaultTimeFrom(); });
}

bool TfmLock::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const QString text = key->text();
        const bool digit = text.size() == 1 && text[0].isDigit();
        const bool editing = key->key() == Qt::Key_Backspace || text.isEmpty()
                             || key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab;
        if (!digit && !editing)
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TfmLock::FormActivate()
{
    m_activation.activate(m_session, [this] {
        setWindowTitle(QStringLiteral("LOCK ") + m_context.logon.user + QLatin1Char('@')
                       + m_context.logon.server);
        ui->laJobFailure->clear();
        btRefreshClick();
        openHistory();
        pcListChange();
    });
}

void TfmLock::refreshJobPanel()
{
    m_panel->refresh([this] {
        p_jobFailure = m_panel->failing();
        ui->laJobFailure->setText(p_jobFailure ? m_texts.nizJobFailure : QString());
        readServerSession();
        readServerVersion();
    });
}

void TfmLock::readServerSession()
{
    const auto session = openQuery(
        m_session, QStringLiteral("select client_identifier, sid, serial# as SERIAL, username, "
                                  "status, program from v$session s where client_identifier = "
                                  "'SEMAPHOR'"));
    m_hasServerSession = !session->Eof();
    m_serverSid = m_hasServerSession ? session->FieldAsInteger(QStringLiteral("SID")) : 0;
    m_serverSerial = m_hasServerSession ? session->FieldAsInteger(QStringLiteral("SERIAL")) : 0;
    ui->edSID->setText(m_hasServerSession ? QString::number(m_serverSid) : QString());
    ui->edSerial->setText(m_hasServerSession ? QString::number(m_serverSerial) : QString());
}

void TfmLock::readServerVersion()
{
    const auto probe = openQuery(
        m_session, QStringLiteral("select * from dba_tab_columns where owner = 'QUVO_UTIL' AND "
                                  "table_name = 'QUVO_LOCK' AND COLUMN_NAME = 'LOCKDATE' AND "
                                  "DATA_TYPE LIKE 'TIME%'"));
    if (probe->Eof())
        return;
    m_timestampDates = true;
    ui->edVersion->setText(firstValue(
        m_session, QStringLiteral("select zelk.PCKSEMAPHORSERVER.Get_Version verzija from dual")));
}

void TfmLock::btStartClick()
{
    guarded([this] {
        if (m_panel->start(m_context.logon.user, m_texts.nizStartGrant,
                           [this](const QString &server) { return m_texts.nizStartError + server; }))
            tiRefreshJobs.start();
    });
}

void TfmLock::btStopClick()
{
    const TConfirmOutput answer = TdlgConfirm::GetConfirmation(true);
    if (!answer.Confirm)
        return;
    try {
        openQuery(m_session, m_form == JobForm::Scheduler
                                 ? QStringLiteral("begin zelk.pckSemaphor.ShutdownSemaphor; commit; end;")
                                 : QStringLiteral("begin zelk.pckSemaphor.ShutdownSemaphor; end;"));
        m_panel->writeLog(jobAction::Stop, answer.SurnameName, answer.Reason);
    } catch (const oracle::EOracleError &error) {
        showText(m_texts.nizStopError + error.Message());
    }
    tiRefreshJobs.start();
}

void TfmLock::btStopJobClick()
{
    if (!m_panel->hasJob())
        return;
    const TConfirmOutput answer = m_panel->confirmStopJob(m_context.logon.user, m_texts.nizKillUser);
    if (answer.Confirm)
        stopServerJob(answer.SurnameName, answer.Reason);
    if (answer.Confirm || m_jobs.mayStop(ui->dbeUser->text(), m_context.logon.user))
        tiRefreshJobs.start();
}

void TfmLock::btKillSessionClick()
{
    if (!m_hasServerSession)
        return;
    const TConfirmOutput answer = TdlgConfirm::GetConfirmation(true);
    if (answer.Confirm)
        killServerSession(answer.SurnameName, answer.Reason);
    tiRefreshJobs.start();
}

void TfmLock::stopAndLog(const std::function<void()> &stop, const QString &actor,
                         const QString &reason)
{
    m_panel->stopAndLog(stop, actor, reason, m_texts.nizKillJobYes, m_texts.nizKillJobNo);
}

void TfmLock::stopServerJob(const QString &actor, const QString &reason)
{
    const qlonglong job = m_panel->jobNumber();
    stopAndLog([this, job] { m_jobs.stop(job); }, actor, reason);
}

void TfmLock::killServerSession(const QString &actor, const QString &reason)
{
    try {
        m_jobs.killSession(m_serverSid, m_serverSerial);
    } catch (const oracle::EOracleError &error) {
        showText(error.Message());
        showNotice(m_texts.nizKillSessionNo);
        return;
    }
    showNotice(m_texts.nizKillSessionYes);
    m_panel->writeLog(jobAction::KillSid, actor, reason);
}

void TfmLock::btJobRefreshClick()
{
    guarded([this] {
        pcListChange();
        refreshJobPanel();
    });
}

void TfmLock::btRefreshClick()
{
    guarded([this] {
        refreshJobPanel();
        RefreshSemAlm();
    });
}

void TfmLock::rbSemaphorClick()
{
    const bool semaphores = ui->rbSemaphor->isChecked();
    ui->laFltUser->setVisible(semaphores);
    ui->edFltUser->setVisible(semaphores);
}

QString TfmLock::semaphoreStatement(const QStringList &users,
                                    const QStringList &connections) const
{
    // Sorted by the column: the to_char alias would sort by the day of the month.
    return QStringLiteral("select conn_sem, user_sem, seja_sem, tip__sem, vred_sem, uusersem, ")
           + (m_timestampDates ? kTimestampDateLine : kDateLine)
           + QStringLiteral("from zelk.quvosemaphor s where")
           + inList(QStringLiteral("user_sem"), QStringLiteral("usr"), users)
           + inList(QStringLiteral("conn_sem"), QStringLiteral("conn"), connections)
           + QStringLiteral(" tip__sem like :tip and vred_sem like :vred order by s.datumsem desc");
}

void TfmLock::openAlarmList()
{
    const QStringList connections =
        TQuvoSqlHelper::splitItems(ui->edConn->text(), QLatin1Char(','));
    QStringList pipes;
    for (const QString &connection : connections)
        pipes << QStringLiteral("ALARM") + connection;
    quList->Close();
    quList->DeleteVariables();
    quList->SQL.SetText(QStringLiteral("select substr(pipename,6) conn ,tip__alm,vred_alm from "
                                       "zelk.quvo_alm where (:conn='ALARM0' or")
                        + inList(QStringLiteral("pipename"), QStringLiteral("pipe"),
                                 pipes.isEmpty() ? QStringList{QStringLiteral("ALARM0")} : pipes)
                              .chopped(4)
                        + QStringLiteral(") and tip__alm like :tip and vred_alm like :vred"));
    quList->DeclareVariable(QStringLiteral("conn"), oracle::otString);
    quList->SetVariable(QStringLiteral("conn"),
                        pipes.isEmpty() ? QStringLiteral("ALARM0") : QStringLiteral("ALARM"));
    bindList(*quList, QStringLiteral("pipe"),
             pipes.isEmpty() ? QStringList{QStringLiteral("ALARM0")} : pipes);
}

void TfmLock::openSemaphoreList()
{
    const QStringList users = TQuvoSqlHelper::splitItems(ui->edFltUser->text(), QLatin1Char(','));
    const QStringList connections =
        TQuvoSqlHelper::splitItems(ui->edConn->text(), QLatin1Char(','));
    quList->Close();
    quList->DeleteVariables();
    quList->SQL.SetText(semaphoreStatement(users, connections));
    bindList(*quList, QStringLiteral("usr"), users);
    bindList(*quList, QStringLiteral("conn"), connections);
}

void TfmLock::RefreshSemAlm()
{
    guarded([this] {
        readServerVersion();
        if (ui->rbAlarm->isChecked())
            openAlarmList();
        else
            openSemaphoreList();
        quList->DeclareVariable(QStringLiteral("tip"), oracle::otString);
        quList->SetVariable(QStringLiteral("tip"), ui->edTip->text() + QLatin1Char('%'));
        quList->DeclareVariable(QStringLiteral("vred"), oracle::otString);
        quList->SetVariable(QStringLiteral("vred"), ui->edVred->text() + QLatin1Char('%'));
        quList->Open();
    });
}

void TfmLock::btListClick()
{
    guarded([this] {
        ui->meResults->clear();
        const bool alarms = ui->rbAlarm->isChecked();
        openQuery(m_session, alarms ? QStringLiteral("begin zelk.pcksemaphor.notifyShow; end;")
                                    : QStringLiteral("begin zelk.pcksemaphor.showAllSemaphor; end;"));
        const auto counts = openQuery(
            m_session,
            alarms ? QStringLiteral("select * from (select substr(pipename,6) conn,count(*) stevilo "
                                    "from zelk.quvo_alm group by substr(pipename,6))order by stevilo desc")
                   : QStringLiteral("select * from (select conn_sem conn,count(*) stevilo from "
                                    "zelk.quvosemaphor group by conn_sem)order by stevilo desc"));
        for (; !counts->Eof(); counts->Next())
            ui->meResults->appendPlainText(QStringLiteral("conn:") + counts->FieldAsString(0)
                                           + QStringLiteral(" : ") + counts->FieldAsString(1));
        RefreshSemAlm();
        ui->laVseh->setText(firstValue(
            m_session, alarms ? QStringLiteral("select count(*) stevilo from zelk.quvo_alm")
                              : QStringLiteral("select count(*) stevilo from zelk.quvosemaphor")));
    });
}

void TfmLock::btCloseConnClick()
{
    guarded([this] {
        const int column = quList->FieldIndex(QStringLiteral("CONN_SEM"));
        if (column < 0 || quList->IsEmpty())
            return;
        const QString connection = quList->RowValue(quList->RecNo() - 1, column).toString();
        if (!askYesNo(QStringLiteral("POTRDI BRISANJE POVEZAVE ") + connection + QStringLiteral(" !")))
            return;
        oracle::TOracleQuery close;
        runWithTexts(m_session,
                     QStringLiteral("begin zelk.PCKSEMAPHOR.CLOSEALLCONN(:conn,:RETVRED); end;"),
                     {{"conn", connection}, {"RETVRED", QString()}}, close);
        const QString result = close.GetVariable(QStringLiteral("RETVRED")).toString();
        if (result != QLatin1String("OK"))
            throw std::runtime_error(
                QStringLiteral("Brisanje zaklepanja ni uspešno: %1").arg(result).toStdString());
        btRefreshClick();
        btListClick();
    });
}

void TfmLock::btCheckResultsClick()
{
    enterResultsPage();
}

void TfmLock::btNazajClick()
{
    for (int tab = 0; tab < ui->pcList->count(); ++tab)
        ui->pcList->tabBar()->setTabEnabled(tab, true);
    ui->pcList->setCurrentWidget(p_lastTab);
}

// The Results page has no tab of its own, and only "Back" leaves it: the other tabs wait
// until then.
void TfmLock::enterResultsPage()
{
    const int results = ui->pcList->indexOf(ui->tabMemo);
    ui->pcList->setCurrentIndex(results);
    // Only the tabs wait: the pages' own controls stay as they are.
    for (int tab = 0; tab < ui->pcList->count(); ++tab)
        ui->pcList->tabBar()->setTabEnabled(tab, tab == results);
}

void TfmLock::pcListChange()
{
    if (ui->pcList->currentWidget() != ui->tabParam)
        return;
    guarded([this] {
        loadParam();
        refreshJobQueueParam();
    });
}

QString TfmLock::paramValue(const QString &attribute)
{
    oracle::TOracleQuery query;
    runWithTexts(m_session,
                 QStringLiteral("select val1_107 from zelk.pr107par where attr_007=:attr and "
                                "stat_107='1'"),
                 {{"attr", attribute}}, query);
    return query.Eof() ? QString() : query.FieldAsString(0);
}

void TfmLock::loadParam()
{
    ui->cbLockingMode->setCurrentText(paramValue(QStringLiteral("aiLockingMode")));
    ui->cbLockEnabled->setCurrentText(paramValue(kParameters[0]));
    ui->cbAlarmEnabled->setCurrentText(paramValue(kParameters[1]));
    ui->edDurationTime->setText(paramValue(kParameters[2]));
    ui->edCleaningPeriod->setText(paramValue(kParameters[3]));
    ui->edPreserveLocks->setText(paramValue(kParameters[4]));
}

void TfmLock::refreshJobQueueParam()
{
    ui->edJobQueue->setText(firstValue(
        m_session, QStringLiteral("select value from v$parameter where "
                                  "upper(name)='JOB_QUEUE_PROCESSES'")));
    quLocking->Close();
    quLocking->Open();
    FLockingModeParams.clear();
}

void TfmLock::quLockingRowPosted(int row)
{
    const int column = quLocking->FieldIndex(QStringLiteral("SIFRA107"));
    const QString key = quLocking->RowValue(row, column).toString();
    if (column >= 0 && !FLockingModeParams.contains(key))
        FLockingModeParams << key;
}

void TfmLock::saveParam(const QString &attribute, const QString &value)
{
    oracle::TOracleQuery query;
    runWithTexts(m_session,
                 QStringLiteral("update zelk.pr107par set val1_107=:val where attr_007=:attr and "
                                "stat_107='1'"),
                 {{"val", value}, {"attr", attribute}}, query);
}

void TfmLock::saveParamById(const QString &value, qlonglong sifra107)
{
    oracle::TOracleQuery query;
    query.DeclareVariable(QStringLiteral("sifra107"), oracle::otInteger);
    query.SetVariable(QStringLiteral("sifra107"), sifra107);
    runWithTexts(m_session,
                 QStringLiteral("update zelk.pr107par set val1_107=:val where stat_107='1' and "
                                "sifra107 = :sifra107"),
                 {{"val", value}}, query);
}

void TfmLock::saveLockingModeRows()
{
    const int key = quLocking->FieldIndex(QStringLiteral("SIFRA107"));
    const int value = quLocking->FieldIndex(QStringLiteral("VAL1_107"));
    for (const QString &entry : std::as_const(FLockingModeParams)) {
        for (int row = 0; row < quLocking->RecordCount(); ++row) {
            if (quLocking->RowValue(row, key).toString() == entry) {
                saveParamById(quLocking->RowValue(row, value).toString(),
                              quLocking->RowValue(row, key).toLongLong());
                break;
            }
        }
    }
    FLockingModeParams.clear();
}

void TfmLock::btSaveParamClick()
{
    guarded([this] {
        if (!FdmUsers.CanSaveParam()) {
            showText(kSaveNeedsLogin);
            return;
        }
        quLocking->CheckBrowseMode();
        saveLockingModeRows();
        saveParam(kParameters[0], ui->cbLockEnabled->currentText());
        saveParam(kParameters[1], ui->cbAlarmEnabled->currentText());
        saveParam(kParameters[2], ui->edDurationTime->text());
        saveParam(kParameters[3], ui->edCleaningPeriod->text());
        saveParam(kParameters[4], ui->edPreserveLocks->text());
        m_session.Commit();
        pcListChange();
    });
}

void TfmLock::edDurationTimeExit()
{
    // The message box takes the focus, which ends the edit once more.
    if (m_checkingDuration)
        return;
    bool isNumber = false;
    const int minutes = ui->edDurationTime->text().toInt(&isNumber);
    if (isNumber && minutes > 9)
        return;
    m_checkingDuration = true;
    QString text = kMinimumDuration + QLatin1Char('\n');
    if (!isNumber)
        text += QStringLiteral("EConvertError: '%1' is not a valid integer value")
                    .arg(ui->edDurationTime->text());
    showText(text);
    ui->edDurationTime->setFocus();
    m_checkingDuration = false;
}

void TfmLock::btChangeJobClick()
{
    bool isNumber = false;
    const int processes = ui->edJobQueue->text().trimmed().toInt(&isNumber);
    if (!isNumber || processes < 0 || processes > 1000) {
        showText(m_texts.nizJobQueue);
        return;
    }
    guarded([this, processes] {
        openQuery(m_session,
                  QStringLiteral("alter system set job_queue_processes=%1").arg(processes));
        refreshJobQueueParam();
    });
}

namespace {

// The ticked kind boxes' codes, "*" when none is ticked.
QString tickedKinds(const std::initializer_list<QCheckBox *> &boxes)
{
    QString kinds;
    for (const QCheckBox *box : boxes) {
        if (!box->isChecked())
            continue;
        const QString text = box->text();
        const int open = text.lastIndexOf(QLatin1Char('('));
        kinds += text.mid(open + 1, text.lastIndexOf(QLatin1Char(')')) - open - 1);
    }
    return kinds.isEmpty() ? QStringLiteral("*") : kinds;
}

// Numbers are bound as numbers, the rest as texts.
template <typename Statement>
void declareBinds(Statement &target, const BoundStatement &statement)
{
    target.SQL.SetText(statement.sql);
    for (const auto &[name, value] : statement.binds) {
        const bool number = value.metaType().id() == QMetaType::LongLong
                            || value.metaType().id() == QMetaType::Int;
        target.DeclareVariable(name, number ? oracle::otInteger : oracle::otString);
        target.SetVariable(name, value);
    }
}

}  // namespace

void TfmLock::setDefaultTimeFrom()
{
    const QDate today = QDate::currentDate();
    const QString todayText = today.toString(QStringLiteral("dd.MM.yyyy"));
    ui->edDateDelete->setText(todayText);
    ui->edDatum->setText(todayText);
    ui->edLDate->setText(todayText);
    ui->edTimeFrom->setText(QTime::currentTime().toString(QStringLiteral("HH:mm")));
    const auto [day, time] = LockHistory(m_session).lastRequestWindow();
    if (day.isEmpty())
        return;
    ui->edTimeFrom->setText(time);
    ui->edDatum->setText(day);
}

void TfmLock::rbLSemaphorClick()
{
    ui->stKinds->setCurrentWidget(ui->rbLAlarm->isChecked() ? ui->pgAlarmKinds : ui->pgSemaphorKinds);
}

void TfmLock::openHistory()
{
    LockHistoryFilter filter;
    filter.alarms = ui->rbLAlarm->isChecked();
    filter.kinds = filter.alarms ? tickedKinds({ui->cbAInterest, ui->cbADelete, ui->cbAEnable,
                                                ui->cbADisable, ui->cbAShow, ui->cbANotify})
                                 : tickedKinds({ui->cbLock, ui->cbUnlock, ui->cbUnlockI, ui->cbUnlockAll,
                                                ui->cbCheck, ui->cbShow, ui->cbEnd});
    filter.connections = ui->edLConn->text();
    filter.type = ui->edLType->text();
    filter.value = ui->edLValue->text();
    filter.duration = ui->edLTraja->text();
    filter.date = ui->edLDate->text();
    filter.timeFrom = ui->edTimeFrom->text();
    filter.timeTo = ui->edTimeTo->text();
    filter.users = ui->edLUser->text();
    readServerVersion();
    BoundStatement statement;
    try {
        statement = LockHistory::historyStatement(filter, m_timestampDates, QDate::currentDate());
    } catch (const LockHistoryError &error) {
        throw std::runtime_error(error.text().toStdString());
    }
    quLog->Close();
    quLog->DeleteVariables();
    declareBinds(*quLog, statement);
    quLog->Open();
    ui->dbgLog->show();
    const int charWidth = ui->dbgLog->fontMetrics().averageCharWidth();
    for (const auto &[field, characters] : {std::pair{"LOCKDATE", 30}, std::pair{"LOCKMESS", 36}})
        FixColumnWidth(ui->dbgLog, quLog->FieldIndex(QString::fromLatin1(field)), characters * charWidth);
}

void TfmLock::btLRefreshClick()
{
    guarded([this] { openHistory(); });
}

bool TfmLock::historyShown()
{
    if (!ui->dbgLog->isHidden() && quLog->Active())
        return true;
    showNotice(m_texts.nizPrepare);
    return false;
}

void TfmLock::dbgLogDblClick()
{
    const int column = quLog->FieldIndex(QStringLiteral("LOCKMESS"));
    if (column < 0 || quLog->IsEmpty())
        return;
    ui->edLValue->setText(
        LockHistory::splitLockMessage(quLog->RowValue(quLog->RecNo() - 1, column).toString()).second);
}

void TfmLock::showResults(const QString &text, QWidget *backTo)
{
    if (backTo)
        p_lastTab = backTo;
    ui->meResults->setPlainText(text);
    enterResultsPage();
}

namespace {

// The log's rows, all fetched, read field by field into strings that keep their room from
// row to row: the grid's texts, as many rows as the log has, make no string of their own.
class LogRows final : public LockLogReader {
public:
    explicit LogRows(oracle::TOracleDataSet &log) : m_log(log)
    {
        m_log.FetchAll();
        m_count = m_log.RecordCount();
        const auto column = [this](const char *name) {
            const int index = m_log.FieldIndex(QString::fromLatin1(name));
            return Column{index, index >= 0 && oracle::isLobType(m_log.FieldDef(index).type)};
        };
        m_dateColumn = column("LOCKDATE");
        m_messageColumn = column("LOCKMESS");
        m_responseColumn = column("LOCKRESP");
        // The TIMESTAMP log's dates come as texts, which give their keys; a DATE's key comes
        // from its value.
        const int date = m_dateColumn.index;
        m_textDates = date < 0 || m_log.FieldDef(date).type == oracle::otString
            || m_log.FieldDef(date).type == oracle::otChar;
    }

    int rowCount() const override { return m_count; }
    QStringView date(int row) override { return read(m_date, row, m_dateColumn); }
    QStringView message(int row) override { return read(m_message, row, m_messageColumn); }
    QStringView response(int row) override { return read(m_response, row, m_responseColumn); }
    QStringView sortKey(int row) override
    {
        m_key.resize(0);
        if (m_textDates)
            LockHistory::appendLockDateKey(m_key, read(m_keyDate, row, m_dateColumn));
        else
            m_key = LockHistory::lockDateKey(m_log.RowValue(row, m_dateColumn.index));
        return m_key;
    }

private:
    struct Column {
        int index = -1;
        bool lob = false;  // read whole, as its value
    };

    // The text the grid shows; a LOB's whole text.
    QStringView read(QString &into, int row, const Column &column)
    {
        into.resize(0);
        if (column.index < 0)
            return into;
        if (column.lob)
            into = m_log.RowValue(row, column.index).toString();
        else if (m_batch.reach(m_log, row))
            m_batch.appendText(into, row, column.index, m_log.FieldDef(column.index).type);
        else
            into.append(m_log.RowText(row, column.index).toString());
        return into;
    }

    oracle::TOracleDataSet &m_log;
    int m_count = 0;
    Column m_dateColumn, m_messageColumn, m_responseColumn;
    bool m_textDates = true;
    oracle::FetchedBlockView m_batch;
    QString m_date, m_message, m_response, m_keyDate, m_key;
};

}  // namespace

// The results page filled a piece at a time, each piece after the first starting with its
// newline: a report of many lines is never held whole beside the document's own copy of it.
class TfmLock::ResultsWriter {
public:
    explicit ResultsWriter(QPlainTextEdit &results) : m_results(results) {}
    ~ResultsWriter()
    {
        if (!m_end)
            return;
        m_end->endEditBlock();
        m_results.document()->setUndoRedoEnabled(m_undo);
    }
    ResultsWriter(const ResultsWriter &) = delete;
    ResultsWriter &operator=(const ResultsWriter &) = delete;

    void write(const QString &piece)
    {
        if (m_end) {
            m_end->insertText(piece);
            return;
        }
        // The first piece as any report's text; the rest goes after it in the same formats,
        // kept from the undo history as the first is.
        m_results.setPlainText(piece);
        QTextDocument *document = m_results.document();
        m_undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        m_end.emplace(document);
        m_end->movePosition(QTextCursor::End);
        m_end->beginEditBlock();
    }

private:
    QPlainTextEdit &m_results;
    std::optional<QTextCursor> m_end;
    bool m_undo = false;
};

void TfmLock::spPrintClick()
{
    guarded([this] {
        if (!historyShown())
            return;
        constexpr qsizetype pieceSize = 1 << 16;
        QString piece = LockHistory::listingTitle();
        piece.reserve(pieceSize + 4096);
        {
            ResultsWriter results(*ui->meResults);
            const int first = std::max(quLog->RecNo() - 1, 0);
            LogRows rows(*quLog);
            for (int row = first; row < rows.rowCount(); ++row) {
                LockHistory::appendListingLine(piece, rows.date(row), rows.message(row), rows.response(row));
                if (piece.size() < pieceSize)
                    continue;
                results.write(piece);
                piece.truncate(0);
            }
            results.write(piece);
        }
        p_lastTab = ui->tabList;
        enterResultsPage();
    });
}

void TfmLock::btListOpenClick()
{
    guarded([this] {
        if (!historyShown())
            return;
        quLog->DisableControls();
        struct Enable {
            oracle::TOracleDataSet *dataSet;
            ~Enable() { dataSet->EnableControls(); }
        } enable{quLog};
        LogRows rows(*quLog);
        showResults(LockHistory::openLocks(rows).join(QLatin1Char('\n')), nullptr);
    });
}

void TfmLock::btDetStatClick()
{
    guarded([this] {
        BoundStatement statement;
        try {
            statement = LockHistory::statisticsStatement(
                ui->edDatum->text(), ui->edOdUra->text(), ui->edOdMin->text(), ui->edDoUra->text(),
                ui->edDoMin->text(), ui->edNr->text(), ui->rbVecje->isChecked(),
                ui->cbSemaphor->isChecked(), ui->cbAlarm->isChecked());
        } catch (const LockHistoryError &error) {
            throw std::runtime_error(error.text().toStdString());
        }
        QList<std::pair<QString, qlonglong>> counts;
        oracle::TOracleQuery query;
        query.SetSession(&m_session);
        declareBinds(query, statement);
        query.Execute();
        for (; !query.Eof(); query.Next())
            counts.append({query.FieldAsString(0), query.Field(1).toLongLong()});
        showResults(LockHistory::statisticsLines(counts).join(QLatin1Char('\n')), ui->tabHist);
    });
}

void TfmLock::btLogDeleteClick()
{
    if (!askYesNo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    try {
        LockHistory(m_session).deleteBefore(ui->edDateDelete->text());
    } catch (const oracle::EOracleError &) {
        showText(m_texts.nizWrongDate);
    }
    guarded([this] { openHistory(); });
    guarded([this] { m_session.Commit(); });
}

void TfmLock::btTruncateTableClick()
{
    if (!askYesNo(QStringLiteral("POTRDI BRISANJE DATOTEKE LOGOV !")))
        return;
    guarded([this] {
        LockHistory(m_session).truncate();
        openHistory();
    });
}

TfmLockOra19::TfmLockOra19(const WindowContext &context, QWidget *parent)
    : TfmLock(context, JobForm::Scheduler, parent)
{
}

void TfmLockOra19::stopServerJob(const QString &actor, const QString &reason)
{
    stopAndLog([this] { m_jobs.stop(0); }, actor, reason);
}

}  // namespace quvo
