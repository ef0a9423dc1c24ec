#include "admin/aly.h"

#include "app/mainOps.h"
#include "common/dbAction.h"
#include "common/dialogService.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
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
    QLineEdit *const fields[] = {ui->dbeJob,    ui->dbeUser,  ui->dbeLastDate,
                                 ui->dbeNextDate, ui->dbeBroken, ui->dbeWhat,
                                 ui->dbeFailures, ui->dbeTotalTime};
    for (int i = 0; i < int(std::size(fields)); ++i)
        fields[i]->setText(values.value(i));
    ui->btStart->setEnabled(values.isEmpty());
}

void TfmAly::refreshJobState()
{
    guarded([this] {
        oracle::TOracleQuery query;
        query.SetSession(&m_context.session);
        query.SQL.SetText(QStringLiteral("select job,log_user,last_date,next_date,broken,what,"
                                         "failures,total_time from dba_jobs "
                                         "where upper(what) like :pattern"));
        query.DeclareVariable(QStringLiteral("pattern"), oracle::otString);
        query.SetVariable(QStringLiteral("pattern"), analyzeServerJob().finderPattern);
        query.Execute();
        QStringList values;
        for (int i = 0; !query.Eof() && i < query.FieldCount(); ++i)
            values << query.FieldAsString(i);
        showJob(values);
    });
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
    if (ui->dbeJob->text().isEmpty())
        return;
    if (!ServerJobs::mayStop(ui->dbeUser->text(), m_context.logon.user)) {
        showInformation(m_texts.nizKillUser, {}, this);
        return;
    }
    if (sporocilo(m_texts.nizKillMess, this)) {
        try {
            m_jobs.stop(ui->dbeJob->text().toLongLong());
            showInformation(m_texts.nizKillJobYes, {}, this);
        } catch (const oracle::EOracleError &) {
            showInformation(m_texts.nizKillJobNo, {}, this);
        }
    }
    refreshJobState();
}

}  // namespace quvo
