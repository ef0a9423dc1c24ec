#pragma once
// What the utility job windows (analyze, table size, monitor) and the cube share about their
// job: the panel of its row, and the checks and question before a stop.
#include <QString>
#include <QStringList>

#include <array>
#include <initializer_list>

class QLineEdit;
class QWidget;

namespace quvo {

class ServerJobs;

// The panel's edits in the order of ServerJobs::utilityPanelRow.
using UtilityJobPanelFields = std::array<QLineEdit *, 8>;
void showJobPanel(const UtilityJobPanelFields &fields, const QStringList &values);
// The job's fields stand on silver in every job window: they show the server's row and take
// no typing.
void paintJobPanel(std::initializer_list<QLineEdit *> fields);

struct JobStopRequest {
    QString job;        // the listed job's number; empty: nothing to stop
    QString jobUser;    // whom the job runs as
    QString logonUser;
    QString refusal;    // shown to another user
    QString question;   // Yes stops the job
};

enum class JobStopOutcome { NothingListed, Refused, Declined, Stopped, Failed };

// The stop is the committing block: a later rollback of the shared session cannot revive it.
// `error` receives the server's message of a failed stop.
JobStopOutcome stopListedJob(ServerJobs &jobs, const JobStopRequest &request, QWidget *parent,
                             QString *error = nullptr);

}  // namespace quvo
