#include "admin/audit.h"

#include "common/IDialogs.h"
#include "common/dConfirm.h"
#include "common/dbAction.h"
#include "oracle/oracleError.h"
#include "ui_audit.h"

namespace quvo {

const QString TfmAudit::kSaveNeedsLogin =
    QStringLiteral("Za shranjevanje parametrov je potrebna prijava.");

AuditTexts auditTexts(bool slovene, const QString &logonUser)
{
    if (slovene)
        return {startGrantText(true, logonUser), QStringLiteral("AUDIT zagon NEUSPEŠEN !"),
                QStringLiteral("Ustavljanje auditiranja NEUSPEŠNO !"), killUserText(true),
                QStringLiteral("PROCES USTAVLJEN!"), QStringLiteral("PROCES NI USTAVLJEN !")};
    return {startGrantText(false, logonUser), QStringLiteral("Cannot start audit server !"),
            QStringLiteral("Cannot stop audit server !"), killUserText(false),
            QStringLiteral("JOB JE UGASNJEN!"),
            QStringLiteral("JOB SE UGAŠA. POČAKAJ IN OSVEŽI PODATKE...")};
}

TfmAudit::TfmAudit(const WindowContext &context, QWidget *parent)
    : TfmAudit(context, JobForm::DbmsJob, parent)
{
}

TfmAudit::TfmAudit(const WindowContext &context, JobForm form, QWidget *parent)
    : QWidget(parent), m_form(form), m_jobs(context.session, form, auditServerJob()),
      ui(std::make_unique<Ui::TfmAudit>()), m_context(context), m_session(context.session),
      FdmUser(context.session), m_audit(context.session),
      m_texts(auditTexts(context.texts.slovene, context.logon.user))
{
    ui->setupUi(this);
    m_panel = std::make_unique<ServerJobPanel>(
        m_jobs, JobPanelFields{ui->dbeJob, ui->dbeUser, ui->dbeStart, ui->dbeBroken, ui->dbeWhat},
        context.texts.slovene, this);
    tiRefreshJobs.setSingleShot(true);
    tiRefreshJobs.setInterval(500);
    ui->laJobFailure->clear();
    applyLanguage();
    if (form == JobForm::Scheduler)
        ui->laBroken->setText(QStringLiteral("State :"));
    connectHandlers();
}

TfmAudit::~TfmAudit() = default;

void TfmAudit::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    const std::pair<QWidget *, const char *> captions[] = {
        {ui->btStart, "Start AUDITINGA"}, {ui->btStop, "Stop AUDITINGA"},
        {ui->laJob, "OPRAVILO:"}, {ui->laUser, "Uporabnik :"}, {ui->laBroken, "Ukinjen :"},
        {ui->btJobRefresh, "Osveži"}, {ui->btStopJob, "Nasilno ustavi"},
        {ui->btChangeAudit, "Spremeni"}, {ui->laParam, "Audit parameter:"},
        {ui->btRefresh, "&Osveži"}, {ui->btExit, "&Izhod"}};
    for (const auto &[widget, text] : captions)
        widget->setProperty("text", QString::fromUtf8(text));
}

void TfmAudit::connectHandlers()
{
    connect(ui->btStart, &QPushButton::clicked, this, &TfmAudit::btStartClick);
    connect(ui->btStop, &QPushButton::clicked, this, &TfmAudit::btStopClick);
    connect(ui->btStopJob, &QPushButton::clicked, this, &TfmAudit::btStopJobClick);
    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TfmAudit::btJobRefreshClick);
    connect(ui->btChangeAudit, &QPushButton::clicked, this, &TfmAudit::btChangeAuditClick);
    connect(ui->btRefresh, &QPushButton::clicked, this, &TfmAudit::btRefreshClick);
    connect(ui->btEnableTrigg, &QPushButton::clicked, this, &TfmAudit::btEnableTriggClick);
    connect(ui->btDisableTrigg, &QPushButton::clicked, this, &TfmAudit::btDisableTriggClick);
    connect(ui->btExit, &QPushButton::clicked, this, &QWidget::close);
    connect(&tiRefreshJobs, &QTimer::timeout, this, [this] {
        tiRefreshJobs.stop();
        guarded([this] { refreshJobPanel(); });
    });
}

bool TfmAudit::guarded(const std::function<void()> &action)
{
    return runDbAction(m_session, action);
}

void TfmAudit::showText(const QString &text)
{
    showInformation(text, {}, this);
}

bool TfmAudit::event(QEvent *event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::WindowActivate)
        FormActivate();
    return handled;
}

void TfmAudit::FormActivate()
{
    m_activation.activate(m_session, [this] {
        setWindowTitle(QStringLiteral("AUDIT ") + m_context.logon.user + QLatin1Char('@')
                       + m_context.logon.server);
        ui->laJobFailure->clear();
        if (m_context.hosted.active)
            m_audit.setAuditUser(m_context.logon.user);
        loadAuditingParam();
        btRefreshClick();
        refreshJobPanel();
        countAuditTriggers();
    });
}

void TfmAudit::refreshJobPanel()
{
    m_panel->refresh([this] { p_jobFailure = m_panel->failing(); });
}

// The server's text is left out of the start error.
void TfmAudit::btStartClick()
{
    guarded([this] {
        if (m_panel->start(m_context.logon.user, m_texts.nizStartGrant,
                           [this](const QString &) { return m_texts.nizStartError; }))
            tiRefreshJobs.start();
    });
}

void TfmAudit::btStopClick()
{
    const TConfirmOutput answer = TdlgConfirm::GetConfirmation(true);
    if (!answer.Confirm)
        return;
    try {
        m_audit.shutdown();
        m_panel->writeLog(jobAction::Stop, answer.SurnameName, answer.Reason);
    } catch (const oracle::EOracleError &) {
        showText(m_texts.nizStopError);
    }
    tiRefreshJobs.start();
}

void TfmAudit::btStopJobClick()
{
    const TConfirmOutput answer = m_panel->confirmStopJob(m_context.logon.user, m_texts.nizKillUser);
    if (!answer.Confirm)
        return;
    stopServerJob(answer.SurnameName, answer.Reason);
    tiRefreshJobs.start();
}

void TfmAudit::stopAndLog(const std::function<void()> &stop, const QString &actor,
                          const QString &reason)
{
    m_panel->stopAndLog(stop, actor, reason, m_texts.nizKillJobYes, m_texts.nizKillJobNo);
}

void TfmAudit::stopServerJob(const QString &actor, const QString &reason)
{
    const qlonglong job = m_panel->jobNumber();
    stopAndLog([this, job] { m_jobs.stop(job); }, actor, reason);
}

void TfmAudit::btJobRefreshClick()
{
    guarded([this] { refreshJobPanel(); });
}

void TfmAudit::loadAuditingParam()
{
    // A value outside the list (or no row) leaves the box empty.
    ui->cbAudit->setCurrentIndex(ui->cbAudit->findText(m_audit.loadAuditingParam()));
}

void TfmAudit::saveAuditingParam()
{
    m_audit.saveAuditingParam(ui->cbAudit->currentText());
}

void TfmAudit::btChangeAuditClick()
{
    guarded([this] {
        if (!FdmUser.CanSaveParam()) {
            showText(kSaveNeedsLogin);
            return;
        }
        saveAuditingParam();
    });
}

void TfmAudit::btRefreshClick()
{
    guarded([this] {
        ui->meAudit->clear();
        const QStringList lines = m_audit.auditTableLines();
        if (!lines.isEmpty())
            ui->meAudit->setPlainText(lines.join(QLatin1Char('\n')));
    });
}

void TfmAudit::countAuditTriggers()
{
    guarded([this] {
        ui->laEnabledTriggers->clear();
        ui->laDisabledTriggers->clear();
        const AuditTriggerCounts counts = m_audit.countTriggers();
        ui->laEnabledTriggers->setText(counts.enabled);
        ui->laDisabledTriggers->setText(counts.disabled);
    });
}

// The counts are read again also when a trigger could not be switched: those before it were.
void TfmAudit::setAuditTriggersState(const QString &stateWord)
{
    guarded([this, &stateWord] { m_audit.setTriggersState(stateWord); });
    countAuditTriggers();
}

void TfmAudit::btEnableTriggClick()
{
    setAuditTriggersState(QStringLiteral("ENABLE"));
}

void TfmAudit::btDisableTriggClick()
{
    setAuditTriggersState(QStringLiteral("DISABLE"));
}

TfmAuditOra19::TfmAuditOra19(const WindowContext &context, QWidget *parent)
    : TfmAudit(context, JobForm::Scheduler, parent)
{
}

void TfmAuditOra19::stopServerJob(const QString &actor, const QString &reason)
{
    stopAndLog([this] { m_jobs.stop(0); }, actor, reason);
}

}  // namespace quvo
