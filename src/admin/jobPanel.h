#pragma once
// What the locking and audit windows share around their server job: the panel of job
// fields, its guarded refresh, the stop with its notices and the action log, and the
// activation that an error box it raised must not start again.
#include "admin/serverJobs.h"
#include "common/dConfirm.h"

#include <QString>

#include <functional>

class QLineEdit;
class QWidget;

namespace oracle {
class TOracleSession;
}

namespace quvo {

struct JobPanelFields {
    QLineEdit *job;
    QLineEdit *user;
    QLineEdit *start;
    QLineEdit *broken;
    QLineEdit *what;
};

class ServerJobPanel {
public:
    ServerJobPanel(ServerJobs &jobs, JobPanelFields fields, bool slovene, QWidget *window);

    // Re-reads the job row into the fields, then runs `more` (a window's further reading);
    // a refresh started during another returns at once.
    void refresh(const std::function<void()> &more = {});
    qlonglong jobNumber() const { return m_jobNumber; }
    bool failing() const { return m_failing; }
    // Whether the panel shows a job: an empty one has nothing to stop.
    bool hasJob() const;
    // The start: the right, the prompt without reason, the start block and its log row.
    // A refused or failed start shows `failureText` of the server's text ("NOK" when the job
    // runs already). False when nothing was started because of the right or the prompt.
    bool start(const QString &logonUser, const QString &grantText,
               const std::function<QString(const QString &)> &failureText);
    // Before a stop of the shown job: the stop right and the prompt with reason. An empty
    // panel asks nothing; the answer is confirmed only when the stop may go on.
    TConfirmOutput confirmStopJob(const QString &logonUser, const QString &killUserText);
    // Writes the action log; a failed log row is told and does not undo the action.
    void writeLog(const QString &action, const QString &actor, const QString &reason);
    // Runs a stop, then tells and logs it; a failed stop is told with the server's text and
    // not logged.
    void stopAndLog(const std::function<void()> &stop, const QString &actor,
                    const QString &reason, const QString &stoppedText,
                    const QString &notStoppedText);

private:
    void clear();

    ServerJobs &m_jobs;
    JobPanelFields m_fields;
    bool m_slovene;
    QWidget *m_window;
    qlonglong m_jobNumber = 0;
    bool m_failing = false;
    bool m_refreshing = false;
};

// Every activation re-reads a window; closing an error box that the reading raised
// activates the window again and must not start the same failing reading once more.
class ActivationGuard {
public:
    // Runs `read` under the session's guard unless an activation runs already or the last
    // one failed (that one's error box is what activates the window now).
    void activate(oracle::TOracleSession &session, const std::function<void()> &read);

private:
    bool m_activating = false;
    bool m_failed = false;
};

}  // namespace quvo
