#pragma once
// The job queue of an open instance: a coordinator thread looks for due DBMS_JOB jobs and
// scheduler jobs and runs each in a background session of the job's owner, at most
// `job_queue_processes` at once. Closing the instance breaks the running jobs and waits
// for them.
#include "localdb/error.h"
#include "localdb/localdb.h"

#include <sqlite3.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace localdb {

class InstanceImpl;
class SessionImpl;

// A job running now, for DBA_JOBS_RUNNING and the scheduler's RUNNING state.
struct RunningJob {
    int sid = 0;
    int64_t job = 0;           // DBMS_JOB number, 0 for a scheduler job
    std::string schedulerJob;  // "OWNER.NAME" of a scheduler job
    int64_t startedAt = 0;     // instance clock, DATE storage; the claim's time for a scheduled run
    bool requested = false;    // started by RUN_JOB rather than by its schedule
};

// Its threads keep the queue alive while they run and never hold the instance, so the
// instance closes (and stops the queue) as soon as its last client lets it go. Each scheduled
// run is claimed in the catalog before it starts (a conditional write on the job's row, on the
// run's own session), so no timing can start one run twice.
class JobQueue : public std::enable_shared_from_this<JobQueue> {
public:
    JobQueue(std::weak_ptr<Instance> instance, InstanceImpl &impl);
    ~JobQueue();

    void start();
    // Breaks running jobs, waits for them and the coordinator to end. Safe from a job thread.
    void stop();
    // Looks for due work now rather than at the next poll (after a commit that made a job due).
    void wake();
    std::vector<RunningJob> running() const;
    // The running jobs whose session has logged on (DBA_JOBS_RUNNING).
    std::vector<RunningJob> runningSessions() const;
    // Runs scheduler job `key` ("OWNER.NAME") in a background session now, outside its
    // schedule (RUN_JOB without the caller's session); false when it is running already.
    bool runSchedulerJobNow(const std::string &key, const std::string &owner, int64_t now);
    bool isRunning(const std::string &key) const;
    // Breaks the running scheduler job `key`; false when it is not running.
    bool breakSchedulerJob(const std::string &key);
    // True once after STOP_JOB broke the run of `key`: the run ends as STOPPED, not FAILED.
    bool takeStopRequest(const std::string &key);
    // The run in session `sid` has ended and its end is being recorded: stop() lets that
    // finish (for a while), so that a run cut off by the close is recorded as failed.
    void recordingRun(int sid);
    // Returns once the coordinator has looked for due work after this call and every job it
    // started since has ended: what the queue did not start by then it decided not to run.
    // False when that took longer than `limit` or the queue stopped first.
    bool settle(std::chrono::milliseconds limit);

private:
    void resetRunsLeftOpen(sqlite3 *db);
    void coordinate(sqlite3 *db);  // takes over `db`
    int allowedProcesses(sqlite3 *db);
    void startDue(sqlite3 *db, int64_t now, int free);
    // Marks a scheduled run as started (THIS_DATE, or the state RUNNING) in one write, on the
    // run's session, unless the job is no longer due or already running: what the coordinator
    // read may be out of date by then, the claim never is.
    static bool claim(SessionImpl &session, const RunningJob &job);
    // Gives back the claim of a run that did not record its end (the catalog stayed busy), so
    // that the job is due again.
    static void releaseClaim(sqlite3 *db, const RunningJob &job);
    // False once the queue is stopping: stop() joins every worker launched before.
    bool launch(RunningJob job, const std::string &owner);
    struct Worker;
    void work(Worker &worker, const std::string &owner);
    static void run(const Worker &worker, Session &session);

    std::weak_ptr<Instance> m_instance;
    InstanceImpl &m_impl;  // valid until stop() has joined the coordinator
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    // Told of each ended look for due work and each ended job (settle()).
    std::condition_variable m_progress;
    int64_t m_looks = 0;
    std::thread m_coordinator;
    struct Worker {
        RunningJob job;
        std::weak_ptr<Session> session;
        std::thread thread;
        bool claimed = false;    // it claimed its scheduled run
        bool recording = false;  // see recordingRun()
        bool finished = false;
    };
    std::map<int64_t, std::unique_ptr<Worker>> m_workers;  // by a running number
    int64_t m_nextWorker = 1;
    std::set<std::string> m_stopRequests;
};

// The instance's queue while this process is its service host (started by the link).
std::shared_ptr<JobQueue> jobQueueOf(InstanceImpl &instance);

// A session of `user` that needs no password: the job queue's background sessions. It does
// not keep the instance open.
std::shared_ptr<Session> logonJobSession(const std::weak_ptr<Instance> &instance, InstanceImpl &impl,
                                         const std::string &user);

// Prepares a statement on the session a job runs in.
using PrepareOnSession = std::function<Statement &(const std::string &sql)>;

// Runs DBMS_JOB job `job` on `session` as the queue does (also DBMS_JOB.RUN): the job's
// block, then its bookkeeping (next date from its interval, failures, broken after 16).
// `claimedAt`: the queue's claim already marked the run (THIS_DATE) at that time.
// Returns false when the job failed; `error` gets the error text.
bool runDbmsJob(SessionImpl &session, const PrepareOnSession &prepare, int64_t job, std::string &error,
                std::optional<int64_t> claimedAt = std::nullopt);
// After a run the queue started has ended, a break sent to it (KILL SESSION, the close among them) is spent:
// left standing it would fail the queue's own bookkeeping whenever another session holds the
// write lock, and the job would stay due and start again at once. A run inside a caller's call
// (DBMS_JOB.RUN, a scheduler run in the current session) keeps it for that call.
void forgetBreakOfEndedRun(SessionImpl &session);
// The date an interval text gives, evaluated now on the session ('SYSDATE + 1/24', ...).
std::optional<int64_t> evaluateJobInterval(const PrepareOnSession &prepare, const std::string &interval);

// The next run of a scheduler job after `after` for a calendar string such as
// "FREQ=DAILY;BYHOUR=2;BYMINUTE=0" or "FREQ=MINUTELY;INTERVAL=5"; nullopt for an empty
// string. ORA-27465 for a string it cannot read.
std::optional<int64_t> nextCalendarRun(const std::string &repeatInterval, int64_t start, int64_t after);

// How a scheduler job's run came about: by its schedule, or by RUN_JOB in the caller's
// session or in a background one. Only a scheduled run moves the job to its next run date.
enum class SchedulerRun { Scheduled, CurrentSession, Background };

// Runs the scheduler job OWNER.NAME on `session` and records the run (run count, failures,
// state, run details). Returns the error the job's action failed with.
std::optional<Error> runSchedulerJob(SessionImpl &session, const PrepareOnSession &prepare, const std::string &owner,
                                     const std::string &name, SchedulerRun how);

}  // namespace localdb
