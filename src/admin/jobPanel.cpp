#include "admin/jobPanel.h"

#include "common/IDialogs.h"
#include "common/dbAction.h"
#include "oracle/oracleError.h"

#include <QLineEdit>

namespace quvo {

ServerJobPanel::ServerJobPanel(ServerJobs &jobs, JobPanelFields fields, bool slovene,
                               QWidget *window)
    : m_jobs(jobs), m_fields(fields), m_slovene(slovene), m_window(window)
{
}

void ServerJobPanel::clear()
{
    for (QLineEdit *field :
         {m_fields.job, m_fields.start, m_fields.broken, m_fields.what, m_fields.user})
        field->clear();
    m_jobNumber = 0;
}

void ServerJobPanel::refresh(const std::function<void()> &more)
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    struct Clear {
        bool &flag;
        ~Clear() { flag = false; }
    } clearFlag{m_refreshing};
    clear();
    const JobPanelRow job = m_jobs.readPanel();
    m_fields.job->setText(job.job);
    m_fields.user->setText(job.user);
    m_fields.start->setText(job.start);
    m_fields.broken->setText(job.broken);
    m_fields.what->setText(job.what);
    m_jobNumber = job.number;
    m_failing = job.failing;
    if (more)
        more();
}

bool ServerJobPanel::hasJob() const
{
    return !m_fields.job->text().isEmpty();
}

bool ServerJobPanel::start(const QString &logonUser, const QString &grantText,
                           const std::function<QString(const QString &)> &failureText)
{
    if (!m_jobs.mayStart(logonUser)) {
        showInformation(grantText, {}, m_window);
        return false;
    }
    const TConfirmOutput answer = TdlgConfirm::GetConfirmation(false);
    if (!answer.Confirm)
        return false;
    try {
        if (m_jobs.start() == QLatin1String("NOK"))
            showInformation(failureText(QStringLiteral("NOK")), {}, m_window);
        else
            writeLog(jobAction::Start, answer.SurnameName, answer.Reason);
    } catch (const oracle::EOracleError &error) {
        showInformation(failureText(error.Message()), {}, m_window);
    }
    return true;
}

TConfirmOutput ServerJobPanel::confirmStopJob(const QString &logonUser, const QString &killUserText)
{
    if (!hasJob())
        return {};
    if (!ServerJobs::mayStop(m_fields.user->text(), logonUser)) {
        showInformation(killUserText, {}, m_window);
        return {};
    }
    return TdlgConfirm::GetConfirmation(true);
}

void ServerJobPanel::writeLog(const QString &action, const QString &actor, const QString &reason)
{
    try {
        m_jobs.writeLog(action, actor, reason);
    } catch (const oracle::EOracleError &error) {
        showInformation(error.Message(), {}, m_window);
    }
}

void ServerJobPanel::stopAndLog(const std::function<void()> &stop, const QString &actor,
                                const QString &reason, const QString &stoppedText,
                                const QString &notStoppedText)
{
    try {
        stop();
    } catch (const oracle::EOracleError &error) {
        showInformation(error.Message(), {}, m_window);
        showJobNotice(notStoppedText, m_slovene, m_window);
        return;
    }
    showJobNotice(stoppedText, m_slovene, m_window);
    writeLog(jobAction::StopJob, actor, reason);
}

void ActivationGuard::activate(oracle::TOracleSession &session, const std::function<void()> &read)
{
    if (m_activating)
        return;
    if (m_failed) {
        m_failed = false;
        return;
    }
    m_activating = true;
    m_failed = !runDbAction(session, read);
    m_activating = false;
}

}  // namespace quvo
