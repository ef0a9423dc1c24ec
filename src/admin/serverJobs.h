#pragma once
// What the server job windows share: how a job is found, who may start and stop it, the
// start and stop blocks for DBMS_JOB and DBMS_SCHEDULER, and the job action log.
#include <QString>
#include <QStringList>

class QWidget;

namespace oracle {
class TOracleSession;
}

namespace quvo {

// How the server runs its jobs: DBMS_JOB up to Oracle 18, the scheduler above.
enum class JobForm { DbmsJob, Scheduler };

// A background job a window watches.
struct ServerJob {
    QString logName;         // JOB_NAME of the action log, also the scheduler job's name
    QString finderPattern;   // LIKE pattern on upper(what) of dba_jobs
    QString jobText;         // what DBMS_JOB submits
    QString schedulerAction; // the scheduler job's PL/SQL block
    QString schedulerComment;
    // DBMS_JOB's interval for a repeating job; empty: the job runs once.
    QString interval = {};
    QString schedulerName() const { return QStringLiteral("ZELK.") + logName; }
};

const ServerJob &lockingServerJob();
const ServerJob &auditServerJob();
// The daily statistics job of the utility schema, first run at once.
const ServerJob &analyzeServerJob();
// The daily table-size count and the five-minute monitor of the utility schema.
const ServerJob &tableSizeServerJob();
const ServerJob &monitorServerJob();
// The nightly cube load; the cube window submits it with its company and first run.
const ServerJob &cubeServerJob();

// The job windows' refusals: the start right the logon user lacks, and a stop by another user.
QString startGrantText(bool slovene, const QString &logonUser);
QString killUserText(bool slovene);
// The notices after a stop, with a single Yes button ("Da" in Slovene).
void showJobNotice(const QString &text, bool slovene, QWidget *parent);

// The job panel's row as the job windows show it; all empty when the job is not found.
struct JobPanelRow {
    QString job;
    QString user;
    QString start;
    QString broken;
    QString what;
    qlonglong number = 0;
    bool failing = false;
};

// The actions written to ZELK.JOB_START_LOG.
namespace jobAction {
inline const QString Start = QStringLiteral("START");
inline const QString Stop = QStringLiteral("STOP");
inline const QString StopJob = QStringLiteral("STOP JOB");
inline const QString KillSid = QStringLiteral("KILL SID");
}  // namespace jobAction

class ServerJobs {
public:
    ServerJobs(oracle::TOracleSession &session, JobForm form, const ServerJob &job);

    // The job panel's row: job, log user, start, broken flag, text, failures (the
    // scheduler form only while the job runs).
    QString panelQuery() const;
    JobPanelRow readPanel();
    // The job's row of the utility job windows' panel from `jobsView` (dba_jobs or
    // all_jobs): job, log user, last date, next date, broken, text, failures, total time;
    // empty when no job is listed.
    QStringList utilityPanelRow(const QString &jobsView);
    // The start block; its output bind REZ is "OK", or "NOK" when the job runs already.
    QString startBlock() const;
    // The stop block; the DBMS_JOB form binds the job number as JOB.
    QString stopBlock() const;

    // "ZELK" exactly, or a user with EXECUTE ANY PROCEDURE.
    bool mayStart(const QString &logonUser);
    // Only the user the job runs as may stop it.
    static bool mayStop(const QString &jobUser, const QString &logonUser);
    // A failure count that is neither empty nor 0.
    static bool isFailing(const QString &failureCount);

    // "OK" or "NOK".
    QString start();
    void stop(qlonglong jobNumber);
    static QString killSessionStatement(qlonglong sid, qlonglong serial);
    void killSession(qlonglong sid, qlonglong serial);
    // One row of the job action log, committed.
    void writeLog(const QString &action, const QString &actor, const QString &reason);

private:
    oracle::TOracleSession &m_session;
    JobForm m_form;
    const ServerJob &m_job;
};

}  // namespace quvo
