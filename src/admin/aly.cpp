#include "admin/aly.h"

#include "admin/utilityJobPanel.h"

#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "oracle/oracleError.h"
#include "ui_aly.h"

namespace quvo {

const QString TfmAly::kStartQuestion = QStringLiteral("POTRDI ZAGON QUVO_ANALYZE !");

AlyTexts alyTexts(bool slovene, const QString &logonUser)
{
    if (slovene)
        return {startGrantText(true, logonUser), killUserText(true),
                QStringLiteral("ALI ZARES NASILNO USTAVLJAŠ PROCESS?"),
                QStringLiteral("PROCES USTAVLJEN !"),
                QStringLiteral("PROCES NI USTAVLJEN!"),
                QStringLiteral("Opravilo ni zagnano!")};
    return {startGrantText(false, logonUser), killUserText(false),
            QStringLiteral("STOP THE JOB? "),
            QStringLiteral("JOB STOPPED !"),
            QStringLiteral("JOB IS NOT STOPED !"),
            QStringLiteral("Job is not started!")};
}

TfmAly::TfmAly(const WindowContext &context, QWidget *parent)
    : QWidget(parent),
      ui(std::make_unique<Ui::TfmAly>()),
      m_context(context),
      m_jobs(context.session, JobForm::DbmsJob, analyzeServerJob()),
      m_texts(alyTexts(context.texts.slovene, context.logon.user))
{
    ui->setupUi(this);
    paintJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                   ui->dbeFailures, ui->dbeTotalTime});
    applyLanguage();
    // Nothing is known of the job until the first refresh: no second job by accident.
    ui->btStart->setEnabled(false);
    connect(ui->btJobRefresh, &QPushButton::clicked, this, &TfmAly::refreshJobState);
    connect(ui->btStart, &QPushButton::clicked, this, &TfmAly::btStartClick);
    connect(ui->btStopJob, &QPushButton::clicked, this, &TfmAly::btStopJobClick);
}

TfmAly::~TfmAly() = default;

bool TfmAly::guarded(const std::function<void()> &action)
{
    return runDbAction(m_context.session, action);
}

void TfmAly::applyLanguage()
{
    if (!m_context.texts.slovene)
        return;
    ui->laJob->setText(QStringLiteral("OPRAVILO:"));
    ui->laUser->setText(QStringLiteral("Uporabnik :"));
    ui->laBroken->setText(QStringLiteral("Ukinjen :"));
    ui->laLastDate->setText(QStringLiteral("Zadnji datum:"));
    ui->laNextDate->setText(QStringLiteral("Naslednji datum:"));
    ui->laWhat->setText(QStringLiteral("Opravilo:"));
    ui->laFailures->setText(QStringLiteral("Napake:"));
    ui->laTotalTime->setText(QStringLiteral("Skupni čas:"));
    ui->btJobRefresh->setText(QStringLiteral("Osveži"));
    ui->btStopJob->setText(QStringLiteral("Nasilno ustavi"));
    ui->btStart->setText(QStringLiteral("Vključi opravilo"));
}

void TfmAly::showJob(const QStringList &values)
{
    showJobPanel({ui->dbeJob, ui->dbeUser, ui->dbeLastDate, ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                  ui->dbeFailures, ui->dbeTotalTime},
                 values);
    ui->btStart->setEnabled(values.isEmpty());
}

void TfmAly::refreshJobState()
{
    guarded([this] { showJob(m_jobs.utilityPanelRow(QStringLiteral("dba_jobs"))); });
}

void TfmAly::btStartClick()
{
    bool allowed = false;
    if (!guarded([&] { allowed = m_jobs.mayStart(m_context.logon.user); }))
        return;
    if (!allowed) {
        showInformation(m_texts.nizStartGrant, {}, this);
        return;
    }
    if (!sporocilo(kStartQuestion, this))
        return;
    QString outcome;
    try {
        outcome = m_jobs.start();
    } catch (const oracle::EOracleError &) {
        // The window names its own failure; the server's text adds nothing for the user.
    }
    if (outcome != QLatin1String("OK"))
        showInformation(m_texts.nizStartError, {}, this);
    refreshJobState();
}

void TfmAly::btStopJobClick()
{
    const JobStopOutcome outcome = stopListedJob(
        m_jobs, {ui->dbeJob->text(), ui->dbeUser->text(), m_context.logon.user, m_texts.nizKillUser,
                 m_texts.nizKillMess},
        this);
    if (outcome == JobStopOutcome::Stopped)
        showInformation(m_texts.nizKillJobYes, {}, this);
    else if (outcome == JobStopOutcome::Failed)
        showInformation(m_texts.nizKillJobNo, {}, this);
    if (outcome != JobStopOutcome::NothingListed && outcome != JobStopOutcome::Refused)
        refreshJobState();
}

}  // namespace quvo
