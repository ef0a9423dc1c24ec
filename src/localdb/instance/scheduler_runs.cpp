// One run of a scheduler job and what it leaves in the catalog: the job's state and
// counters, the next run date and a row of run details.

#include "localdb/catalog/catalog.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/clock.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/services.h"

#include <chrono>

namespace localdb {

namespace {

// The queue's bookkeeping on a job session: from the queue's thread, after the run ended its
// own transaction.
constexpr SessionImpl::TransactionRules kBookkeeping{.locksSession = true};

struct SchedulerJobRow {
    int64_t ownerId = 0;
    std::string type;
    std::string action;
    std::optional<int64_t> startDate;
    std::string repeatInterval;
    std::optional<int64_t> endDate;
    std::optional<int64_t> maxFailures;
    int64_t failureCount = 0;
    bool autoDrop = true;
    std::string loggingLevel;
    std::optional<int64_t> maxRuns;
    int64_t runCount = 0;
    std::string state;
    bool enabled = false;
    std::optional<int64_t> nextRunDate;
};

std::optional<int64_t> optionalInteger(const sqlite::Statement &query, int column)
{
    return query.isNull(column) ? std::nullopt : std::optional<int64_t>(query.integer(column));
}

SchedulerJobRow readSchedulerJob(sqlite3 *db, const std::string &owner, const std::string &name)
{
    sqlite::Statement query(db, "SELECT j.owner_id, j.job_type, j.job_action, j.start_date, j.repeat_interval, "
                                "j.end_date, j.max_failures, j.failure_count, j.auto_drop, j.logging_level, j.max_runs, "
                                "j.run_count, j.state, j.enabled, j.next_run_date "
                                "FROM cat_scheduler_job j JOIN cat_user u ON u.user_id = j.owner_id "
                                "WHERE u.name = ? AND j.job_name = ?");
    query.bind(1, owner).bind(2, name);
    if (!query.step())
        raise(27475, {quoted(owner) + "." + quoted(name)});
    SchedulerJobRow row;
    row.ownerId = query.integer(0);
    row.type = query.text(1);
    row.action = query.text(2);
    row.startDate = optionalInteger(query, 3);
    row.repeatInterval = query.text(4);
    row.endDate = optionalInteger(query, 5);
    row.maxFailures = optionalInteger(query, 6);
    row.failureCount = query.integer(7);
    row.autoDrop = query.text(8) == "TRUE";
    row.loggingLevel = query.text(9);
    row.maxRuns = optionalInteger(query, 10);
    row.runCount = query.integer(11);
    row.state = query.text(12);
    row.enabled = query.text(13) == "TRUE";
    row.nextRunDate = optionalInteger(query, 14);
    return row;
}

std::string blockFor(const SchedulerJobRow &job)
{
    if (job.type == "STORED_PROCEDURE")
        return "BEGIN " + job.action + "; END;";
    return "BEGIN " + job.action + "\nEND;";
}

// The job's state and whether it stays enabled after a scheduled run; an empty state
// leaves both as they are.
struct Outcome {
    std::string state;
    bool enabled = true;
    int64_t next = 0;
    bool hasNext = false;
};

Outcome scheduledOutcome(const SchedulerJobRow &job, SessionImpl &impl, int64_t started, bool succeeded,
                         bool stopped, int64_t failures, int64_t runs)
{
    Outcome out;
    if (!job.repeatInterval.empty()) {
        const std::optional<int64_t> next = nextCalendarRun(job.repeatInterval, job.startDate.value_or(started),
                                                            std::max(started, instanceNowMicroseconds(impl.inst)));
        if (next && (!job.endDate || *next <= *job.endDate)) {
            out.next = *next;
            out.hasNext = true;
        }
    }
    if (job.maxRuns && runs >= *job.maxRuns)
        out.hasNext = false;
    if (job.maxFailures && failures >= *job.maxFailures) {
        out.state = "BROKEN";
        out.enabled = false;
    } else if (out.hasNext) {
        out.state = "SCHEDULED";
    } else if (stopped) {
        out.state = "STOPPED";
        out.enabled = false;
    } else {
        out.state = job.repeatInterval.empty() ? (succeeded ? "SUCCEEDED" : "FAILED") : "COMPLETED";
        out.enabled = false;
    }
    return out;
}

bool shouldLog(const std::string &loggingLevel, bool succeeded)
{
    if (loggingLevel == "OFF")
        return false;
    return loggingLevel != "FAILED RUNS" || !succeeded;
}

// True when DISABLE(force) or DROP_JOB took the job away while it ran: its run then
// leaves the job as that call left it.
bool changedDuringRun(sqlite3 *db, int64_t ownerId, const std::string &name)
{
    sqlite::Statement query(db, "SELECT state FROM cat_scheduler_job WHERE owner_id = ? AND job_name = ?");
    query.bind(1, ownerId).bind(2, name);
    return !query.step() || query.text(0) != "RUNNING";
}

// A one-time job enabled with its start passed (ENABLE right after RUN_JOB, the usual
// way to restart it) has its one run in this background run: it ends as a scheduled
// one-time run does instead of starting again by its past start date.
bool dueOneTimeRunTaken(const SchedulerJobRow &current, int64_t started)
{
    return current.enabled && current.repeatInterval.empty() &&
           (!current.nextRunDate || *current.nextRunDate <= started);
}

}  // namespace

std::optional<Error> runSchedulerJob(SessionImpl &impl, const PrepareOnSession &prepare, const std::string &owner,
                                     const std::string &name, SchedulerRun how)
{
    const SchedulerJobRow job = readSchedulerJob(impl.db, owner, name);
    const int64_t started = instanceNowMicroseconds(impl.inst);
    // A scheduled run was marked by the queue's claim; a run in the caller's session leaves
    // the state as it is.
    if (how == SchedulerRun::Background) {
        impl.inTransaction(kBookkeeping, [&](sqlite3 *db) {
            sqlite::Statement mark(db, "UPDATE cat_scheduler_job SET state = 'RUNNING', last_start_date = ? "
                                       "WHERE owner_id = ? AND job_name = ?");
            mark.bind(1, started).bind(2, job.ownerId).bind(3, name).run();
        });
    }
    const auto clockStart = std::chrono::steady_clock::now();
    std::optional<Error> failure;
    try {
        prepare(blockFor(job)).execute();
        std::lock_guard lock(impl.mutex);
        impl.commit();
    } catch (const Error &error) {
        failure = error;
        try {
            std::lock_guard lock(impl.mutex);
            impl.rollback();
        } catch (const Error &) {
        }
    }
    const bool succeeded = !failure;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - clockStart).count();
    std::shared_ptr<JobQueue> queue = jobQueueOf(impl.inst);
    // A stop request is taken even when the run ended on its own, so none is left over.
    const bool stopRequested = queue && queue->takeStopRequest(owner + "." + name);
    const bool stopped = stopRequested && !succeeded;
    const bool closing = servicesOf(impl.inst)->stopping.load();
    forgetBreakOfEndedRun(impl);
    impl.inTransaction(kBookkeeping, [&](sqlite3 *db) {
        const int64_t failures = job.failureCount + (succeeded || stopped || closing ? 0 : 1);
        const int64_t runs = job.runCount + (succeeded ? 1 : 0);
        Outcome outcome;
        if (how == SchedulerRun::Background && !changedDuringRun(db, job.ownerId, name) &&
            dueOneTimeRunTaken(readSchedulerJob(db, owner, name), started)) {
            outcome = scheduledOutcome(job, impl, started, succeeded, stopped, failures, runs);
        } else if (how == SchedulerRun::Background && !changedDuringRun(db, job.ownerId, name)) {
            outcome.state = job.state;  // as before the run
            outcome.enabled = job.enabled;
            outcome.next = job.nextRunDate.value_or(0);
            outcome.hasNext = job.nextRunDate.has_value();
        } else if (how == SchedulerRun::Scheduled && closing) {
            outcome.state = "SCHEDULED";  // due again at the next start
            outcome.next = started;
            outcome.hasNext = true;
        } else if (how == SchedulerRun::Scheduled && !changedDuringRun(db, job.ownerId, name)) {
            outcome = scheduledOutcome(job, impl, started, succeeded, stopped, failures, runs);
        } else {
            outcome.state = "";  // a run in the caller's session leaves the state as it was
        }
        const std::string &state = outcome.state;
        sqlite::Statement update(db, "UPDATE cat_scheduler_job SET run_count = run_count + ?, failure_count = ?, "
                                     "last_start_date = ?, last_run_duration = ?, "
                                     "state = CASE WHEN ? = '' THEN state ELSE ? END, "
                                     "enabled = CASE WHEN ? = '' THEN enabled ELSE ? END, "
                                     "next_run_date = CASE WHEN ? = '' THEN next_run_date ELSE ? END "
                                     "WHERE owner_id = ? AND job_name = ?");
        update.bind(1, succeeded ? 1 : 0).bind(2, failures).bind(3, started).bind(4, seconds);
        update.bind(5, state).bind(6, state).bind(7, state).bind(8, outcome.enabled ? "TRUE" : "FALSE").bind(9, state);
        if (outcome.hasNext)
            update.bind(10, outcome.next);
        else
            update.bindNull(10);
        update.bind(11, job.ownerId).bind(12, name).run();
        if (shouldLog(job.loggingLevel, succeeded) && !closing) {
            sqlite::Statement log(db, "INSERT INTO cat_scheduler_run(log_date, owner_id, job_name, status, "
                                      "error_number, req_start_date, actual_start_date, run_duration, session_id, "
                                      "additional_info) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?, ?)");
            log.bind(1, instanceNowMicroseconds(impl.inst)).bind(2, job.ownerId).bind(3, name);
            log.bind(4, succeeded ? "SUCCEEDED" : stopped ? "STOPPED" : "FAILED").bind(5, failure ? failure->code() : 0);
            log.bind(6, job.nextRunDate.value_or(started)).bind(7, started).bind(8, seconds);
            log.bind(9, std::to_string(impl.sid) + "," + std::to_string(impl.serial));
            log.bindText(10, failure ? std::string(failure->what()) : std::string()).run();
        }
        const bool finished = how == SchedulerRun::Scheduled && !outcome.enabled &&
                              (state == "SUCCEEDED" || state == "COMPLETED");
        if (finished && job.autoDrop) {
            sqlite::Statement drop(db, "DELETE FROM cat_scheduler_job WHERE owner_id = ? AND job_name = ?");
            drop.bind(1, job.ownerId).bind(2, name).run();
        }
    });
    return failure;
}

}  // namespace localdb
