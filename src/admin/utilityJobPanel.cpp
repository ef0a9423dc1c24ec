#include "admin/utilityJobPanel.h"

#include "admin/serverJobs.h"
#include "app/mainOps.h"
#include "common/dialogService.h"
#include "oracle/oracleError.h"

#include <QLineEdit>

namespace quvo {

void showJobPanel(const UtilityJobPanelFields &fields, const QStringList &values)
{
    for (int i = 0; i < int(fields.size()); ++i)
        fields[size_t(i)]->setText(values.value(i));
}

void paintJobPanel(std::initializer_list<QLineEdit *> fields)
{
    for (QLineEdit *field : fields)
        field->setStyleSheet(field->styleSheet() + QStringLiteral(" background-color: silver;"));
}

JobStopOutcome stopListedJob(ServerJobs &jobs, const JobStopRequest &request, QWidget *parent,
                             QString *error)
{
    if (request.job.isEmpty())
        return JobStopOutcome::NothingListed;
    if (!ServerJobs::mayStop(request.jobUser, request.logonUser)) {
        showInformation(request.refusal, {}, parent);
        return JobStopOutcome::Refused;
    }
    if (!sporocilo(request.question, parent))
        return JobStopOutcome::Declined;
    try {
        jobs.stop(request.job.toLongLong());
        return JobStopOutcome::Stopped;
    } catch (const oracle::EOracleError &failure) {
        if (error)
            *error = failure.Message();
        return JobStopOutcome::Failed;
    }
}

}  // namespace quvo
