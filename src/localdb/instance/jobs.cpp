#include "localdb/instance/jobs.h"

#include "localdb/catalog/catalog.h"
#include "localdb/catalog/catalog_schema.h"
#include "localdb/engine/instance_impl.h"
#include "localdb/engine/session_impl.h"
#include "localdb/engine/sqlite_util.h"
#include "localdb/instance/clock.h"
#include "localdb/instance/services.h"
#include "localdb/instance/thread_guard.h"
#include "localdb/types/storage.h"

#include <chrono>
#include <optional>

namespace localdb {

namespace {

// The queue's bookkeeping on a job session: from the queue's thread, after the run ended its
// own transaction.
constexpr SessionImpl::TransactionRules kBookkeeping{.locksSession = true};

constexpr auto kPollInterval = std::chrono::milliseconds(100);
constexpr int kDefaultJobQueueProcesses = 10;
constexpr int kFailuresBeforeBroken = 16;
// Oracle's NEXT_DATE of a broken job: 01-JAN-4000.
const int64_t kNever = toMicroseconds(DateTime{4000, 1, 1, 0, 0, 0, 0});

int64_t microsecondsOf(const Value &value)
{
    return toMicroseconds(value.asDateTime());
}

struct DbmsJobRow {
    std::string what;
    std::string interval;
    int64_t failures = 0;
    std::optional<int64_t> nextDate;
    int64_t totalTime = 0;
};

DbmsJobRow readJob(sqlite3 *db, int64_t job)
{
    sqlite::Statement query(db, "SELECT what, interval, failures, next_date, total_time FROM cat_job WHERE job = ?");
    query.bind(1, job);
    if (!query.step())
        raise(23421, {std::to_string(job)});
    DbmsJobRow row;
    row.what = query.text(0);
    row.interval = query.text(1);
    row.failures = query.integer(2);
    if (!query.isNull(3))
        row.nextDate = query.integer(3);
    row.totalTime = query.integer(4);
    return row;
}

// After a failure: one minute after the failed run's start, then twice as long each time, but
// never later than the job's interval would run it next (and at most a day apart).
int64_t retryDate(int64_t started, int64_t failures, std::optional<int64_t> byInterval)
{
    const int64_t wait = std::min<int64_t>(int64_t{60} << std::min<int64_t>(failures - 1, 20), 86400);
    const int64_t retry = started + wait * 1000000;
    return byInterval && *byInterval > started ? std::min(retry, *byInterval) : retry;
}

// A scheduler job's key "OWNER.NAME" as its owner and its name.
std::pair<std::string, std::string> ownerAndName(const std::string &key)
{
    const size_t dot = key.find('.');
    return {key.substr(0, dot), key.substr(dot + 1)};
}

}  // namespace

std::optional<int64_t> evaluateJobInterval(const PrepareOnSession &prepare, const std::string &interval)
{
    if (interval.empty())
        return std::nullopt;
    // In parentheses, the text can only be an expression.
    Statement &statement = prepare("SELECT (" + interval + ") FROM DUAL");
    statement.execute();
    std::vector<Value> row;
    const bool found = statement.fetch(row);
    while (found && statement.fetch(row)) {
    }
    if (!found || row.empty() || row[0].isNull())
        return std::nullopt;
    if (!row[0].isDateLike())
        raise(932, {"DATE", std::string(typeName(row[0].type()))});
    return microsecondsOf(row[0]);
}

// --- the queue

JobQueue::JobQueue(std::weak_ptr<Instance> instance, InstanceImpl &impl) : m_instance(std::move(instance)), m_impl(impl) {}

JobQueue::~JobQueue()
{
    runGuarded([this] { stop(); });
}

void JobQueue::start()
{
    // Before the first logon returns, so that what it reads no longer shows the old runs. The
    // connection then goes to the coordinator: opening one reads the whole catalog's schema.
    sqlite3 *db = nullptr;
    try {
        db = m_impl.openConnection();
        sqlite3_busy_timeout(db, 1000);
        resetRunsLeftOpen(db);
    } catch (const std::exception &) {
    }
    m_coordinator = std::thread([self = shared_from_this(), db] { runGuarded([&] { self->coordinate(db); }); });
}

void JobQueue::wake()
{
    m_wake.notify_all();
}

std::vector<RunningJob> JobQueue::running() const
{
    std::lock_guard lock(m_mutex);
    std::vector<RunningJob> jobs;
    for (const auto &[id, worker] : m_workers)
        if (!worker->finished)
            jobs.push_back(worker->job);
    return jobs;
}

std::vector<RunningJob> JobQueue::runningSessions() const
{
    std::vector<RunningJob> jobs = running();
    std::erase_if(jobs, [](const RunningJob &job) { return job.sid == 0; });
    return jobs;
}

bool JobQueue::isRunning(const std::string &key) const
{
    std::lock_guard lock(m_mutex);
    for (const auto &[id, worker] : m_workers)
        if (!worker->finished && worker->job.schedulerJob == key)
            return true;
    return false;
}

bool JobQueue::runSchedulerJobNow(const std::string &key, const std::string &owner, int64_t now)
{
    if (m_stopping || isRunning(key))
        return false;
    RunningJob job;
    job.schedulerJob = key;
    job.startedAt = now;
    job.requested = true;
    return launch(job, owner);
}

bool JobQueue::breakSchedulerJob(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    for (const auto &[id, worker] : m_workers) {
        if (worker->finished || worker->job.schedulerJob != key)
            continue;
        m_stopRequests.insert(key);
        if (auto session = worker->session.lock())
            session->breakExecution();
        return true;
    }
    return false;
}

bool JobQueue::takeStopRequest(const std::string &key)
{
    std::lock_guard lock(m_mutex);
    return m_stopRequests.erase(key) > 0;
}

void JobQueue::recordingRun(int sid)
{
    std::lock_guard lock(m_mutex);
    for (const auto &[id, worker] : m_workers)
        if (!worker->finished && worker->job.sid == sid)
            worker->recording = true;
}

bool JobQueue::settle(std::chrono::milliseconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::unique_lock lock(m_mutex);
    // A look under way may have read the catalog before this call: the one after it has not.
    const int64_t looked = m_looks + 2;
    const int64_t firstNew = m_nextWorker;
    m_wake.notify_all();
    const auto settled = [&] {
        if (m_looks < looked)
            return false;
        for (auto it = m_workers.lower_bound(firstNew); it != m_workers.end(); ++it)
            if (!it->second->finished)
                return false;
        return true;
    };
    return m_progress.wait_until(lock, deadline, [&] { return m_stopping || settled(); }) && !m_stopping;
}

void JobQueue::stop()
{
    if (m_stopping.exchange(true))
        return;
    m_wake.notify_all();
    if (m_coordinator.joinable()) {
        if (m_coordinator.get_id() == std::this_thread::get_id())
            m_coordinator.detach();
        else
            m_coordinator.join();
    }
    // A job may start a new call after a break (its own error handler), so the break is
    // repeated until every job has ended. A run that ended is left to record its end, unless
    // that waits too long for a lock another session holds.
    const auto recordingEnds = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    for (;;) {
        bool busy = false;
        {
            const bool recordingTooLong = std::chrono::steady_clock::now() >= recordingEnds;
            std::lock_guard lock(m_mutex);
            for (const auto &[id, worker] : m_workers) {
                if (worker->finished || worker->thread.get_id() == std::this_thread::get_id())
                    continue;
                busy = true;
                if (worker->recording && !recordingTooLong)
                    continue;
                if (auto session = worker->session.lock())
                    session->breakExecution();
            }
        }
        if (!busy)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::lock_guard lock(m_mutex);
    for (auto &[id, worker] : m_workers) {
        if (!worker->thread.joinable())
            continue;
        if (worker->thread.get_id() == std::this_thread::get_id())
            worker->thread.detach();
        else
            worker->thread.join();
    }
}

int JobQueue::allowedProcesses(sqlite3 *db)
{
    try {
        sqlite::Statement query(db, "SELECT value FROM cat_parameter WHERE name = 'job_queue_processes'");
        if (query.step() && !query.isNull(0))
            return static_cast<int>(std::stol(query.text(0)));
    } catch (const std::exception &) {
    }
    return kDefaultJobQueueProcesses;
}

// No job runs before the queue starts: a run the last close could not record the end of is
// due again. Written only when there is such a run, since an UPDATE takes the instance's write
// lock even when it changes nothing, and a session's NOWAIT statement would then fail.
void JobQueue::resetRunsLeftOpen(sqlite3 *db)
{
    try {
        if (sqlite::Statement open(db, "SELECT 1 FROM cat_scheduler_job WHERE state = 'RUNNING'"); open.step())
            sqlite::exec(db, "UPDATE cat_scheduler_job SET state = CASE enabled WHEN 'TRUE' THEN 'SCHEDULED' "
                             "ELSE 'DISABLED' END WHERE state = 'RUNNING'");
        if (sqlite::Statement open(db, "SELECT 1 FROM cat_job WHERE this_date IS NOT NULL"); open.step())
            sqlite::exec(db, "UPDATE cat_job SET this_date = NULL WHERE this_date IS NOT NULL");
    } catch (const std::exception &) {
        // A busy catalog: the marks stay until the next start.
    }
}

void JobQueue::coordinate(sqlite3 *db)
{
    try {
        if (!db) {
            db = m_impl.openConnection();
            sqlite3_busy_timeout(db, 1000);
        }
    } catch (const std::exception &) {
        return;  // the instance closed meanwhile
    }
    // Runs that claimed their job and ended, until their claims are checked.
    std::vector<RunningJob> ended;
    std::unique_lock lock(m_mutex);
    while (!m_stopping) {
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->second->finished && it->second->thread.joinable())
                it->second->thread.join();
            if (it->second->finished && it->second->claimed)
                ended.push_back(it->second->job);
            it = it->second->finished ? m_workers.erase(it) : std::next(it);
        }
        const int busy = static_cast<int>(m_workers.size());
        lock.unlock();
        try {
            if (m_impl.isClosed())
                break;
            for (auto it = ended.begin(); it != ended.end(); it = ended.erase(it))
                releaseClaim(db, *it);
            const int free = allowedProcesses(db) - busy;
            if (free > 0)
                startDue(db, instanceNowMicroseconds(m_impl), free);
        } catch (const std::exception &) {
            // A busy or changing catalog: try again at the next poll.
        }
        lock.lock();
        ++m_looks;
        m_progress.notify_all();
        m_wake.wait_for(lock, kPollInterval);
    }
    lock.unlock();
    m_progress.notify_all();
    sqlite::close(db);
}

void JobQueue::startDue(sqlite3 *db, int64_t now, int free)
{
    std::vector<RunningJob> due;
    std::vector<std::string> owners;
    {
        sqlite::Statement jobs(db, "SELECT job, priv_user FROM cat_job WHERE broken = 'N' AND next_date <= ? "
                                   "AND this_date IS NULL ORDER BY next_date, job");
        jobs.bind(1, now);
        while (jobs.step()) {
            RunningJob job;
            job.job = jobs.integer(0);
            due.push_back(job);
            owners.push_back(jobs.text(1));
        }
    }
    {
        sqlite::Statement jobs(db, "SELECT u.name, j.job_name FROM cat_scheduler_job j JOIN cat_user u "
                                   "ON u.user_id = j.owner_id WHERE j.enabled = 'TRUE' AND j.state = 'SCHEDULED' "
                                   "AND j.next_run_date <= ? ORDER BY j.next_run_date");
        jobs.bind(1, now);
        while (jobs.step()) {
            RunningJob job;
            job.schedulerJob = jobs.text(0) + "." + jobs.text(1);
            due.push_back(job);
            owners.push_back(jobs.text(0));
        }
    }
    // What was read may be out of date by now (a run that ended meanwhile has moved its job
    // on, and no longer shows as running): the run's claim decides.
    const std::vector<RunningJob> active = running();
    for (size_t i = 0; i < due.size() && free > 0; ++i) {
        bool already = false;
        for (const RunningJob &other : active)
            already = already || (other.job == due[i].job && other.schedulerJob == due[i].schedulerJob);
        if (already)
            continue;
        --free;
        RunningJob job = due[i];
        job.startedAt = now;
        if (!launch(job, owners[i]))
            return;
    }
}

bool JobQueue::claim(SessionImpl &session, const RunningJob &job)
{
    bool claimed = false;
    session.inTransaction(kBookkeeping, [&](sqlite3 *db) {
        if (job.job) {
            sqlite::Statement mark(db, "UPDATE cat_job SET this_date = ? WHERE job = ? AND broken = 'N' "
                                       "AND next_date <= ? AND this_date IS NULL");
            mark.bind(1, job.startedAt).bind(2, job.job).bind(3, job.startedAt).run();
        } else {
            const auto [owner, name] = ownerAndName(job.schedulerJob);
            sqlite::Statement mark(db, "UPDATE cat_scheduler_job SET state = 'RUNNING', last_start_date = ? "
                                       "WHERE owner_id = (SELECT user_id FROM cat_user WHERE name = ?) "
                                       "AND job_name = ? AND enabled = 'TRUE' AND state = 'SCHEDULED' "
                                       "AND next_run_date <= ?");
            mark.bind(1, job.startedAt).bind(2, owner).bind(3, name);
            mark.bind(4, job.startedAt).run();
        }
        claimed = sqlite3_changes(db) == 1;
    });
    return claimed;
}

// Read first: an UPDATE takes the instance's write lock even when it changes nothing.
void JobQueue::releaseClaim(sqlite3 *db, const RunningJob &job)
{
    if (job.job) {
        sqlite::Statement open(db, "SELECT 1 FROM cat_job WHERE job = ? AND this_date = ?");
        open.bind(1, job.job).bind(2, job.startedAt);
        if (!open.step())
            return;
        sqlite::Statement clear(db, "UPDATE cat_job SET this_date = NULL WHERE job = ? AND this_date = ?");
        clear.bind(1, job.job).bind(2, job.startedAt).run();
        return;
    }
    const auto [owner, name] = ownerAndName(job.schedulerJob);
    const std::string where = "WHERE owner_id = (SELECT user_id FROM cat_user WHERE name = ?) AND job_name = ? "
                              "AND state = 'RUNNING' AND last_start_date = ?";
    sqlite::Statement open(db, "SELECT 1 FROM cat_scheduler_job " + where);
    open.bind(1, owner).bind(2, name).bind(3, job.startedAt);
    if (!open.step())
        return;
    sqlite::Statement clear(db, "UPDATE cat_scheduler_job SET state = 'SCHEDULED' " + where);
    clear.bind(1, owner).bind(2, name).bind(3, job.startedAt).run();
}

bool JobQueue::launch(RunningJob job, const std::string &owner)
{
    std::lock_guard lock(m_mutex);
    if (m_stopping)
        return false;
    const int64_t id = m_nextWorker++;
    auto worker = std::make_unique<Worker>();
    worker->job = job;
    Worker *raw = worker.get();
    m_workers[id] = std::move(worker);
    raw->thread = std::thread([self = shared_from_this(), raw, owner] {
        runGuarded([&] { self->work(*raw, owner); });
        std::lock_guard lock(self->m_mutex);
        raw->finished = true;
        self->m_wake.notify_all();
        self->m_progress.notify_all();
    });
    return true;
}

void JobQueue::work(Worker &worker, const std::string &owner)
{
    // The job never holds the instance: the instance's end stops this queue, which waits for
    // this thread, so the instance's own part stays valid meanwhile.
    std::shared_ptr<Session> session;
    try {
        if (!m_stopping)
            session = logonJobSession(m_instance, m_impl, owner);
    } catch (...) {
        // The owner is gone or the instance closed: the job stays due.
    }
    if (!session)
        return;
    {
        std::lock_guard lock(m_mutex);
        worker.job.sid = session->sid();
        worker.session = session;
    }
    try {
        // RUN_JOB's own run needs no claim: the job's state already tells it runs.
        const bool scheduled = worker.job.job || !worker.job.requested;
        const bool claimed = !scheduled || claim(session->impl(), worker.job);
        {
            std::lock_guard lock(m_mutex);
            worker.claimed = scheduled && claimed;
        }
        if (claimed)
            run(worker, *session);
    } catch (...) {
        // The job was dropped meanwhile, or its end could not be recorded: the coordinator
        // gives back a claim left standing.
    }
    try {
        session->logoff();
    } catch (...) {
    }
}

void JobQueue::run(const Worker &worker, Session &session)
{
    std::map<std::string, std::unique_ptr<Statement>> statements;
    auto prepare = [&](const std::string &sql) -> Statement & {
        std::unique_ptr<Statement> &statement = statements[sql];
        if (!statement)
            statement = session.prepare(sql);
        return *statement;
    };
    if (worker.job.job) {
        std::string error;
        runDbmsJob(session.impl(), prepare, worker.job.job, error, worker.job.startedAt);
        return;
    }
    const auto [owner, name] = ownerAndName(worker.job.schedulerJob);
    runSchedulerJob(session.impl(), prepare, owner, name,
                    worker.job.requested ? SchedulerRun::Background : SchedulerRun::Scheduled);
}

// --- sessions and runs

std::shared_ptr<JobQueue> jobQueueOf(InstanceImpl &instance)
{
    std::shared_ptr<InstanceServices> services = servicesOf(instance);
    std::lock_guard lock(services->mutex);
    return services->jobs;
}

std::shared_ptr<Session> logonJobSession(const std::weak_ptr<Instance> &instance, InstanceImpl &instanceImpl,
                                         const std::string &user)
{
    auto impl = std::make_shared<SessionImpl>(instance, instanceImpl);
    impl->trustedLogon = true;
    impl->logon(user, std::string(), user == "SYS" ? ConnectMode::SysDba : ConnectMode::Normal);
    impl->inst.updateSession(impl->sid, [](SessionInfo &info) {
        info.program = "oracle (J000)";
        info.module = "DBMS_SCHEDULER";
    });
    return std::make_shared<Session>(impl);
}

void forgetBreakOfEndedRun(SessionImpl &session)
{
    if (session.nestedCalls != 0)
        return;
    // Out of reach of the queue's stop first, then the break it may have sent before.
    if (std::shared_ptr<JobQueue> queue = jobQueueOf(session.inst))
        queue->recordingRun(session.sid);
    session.breakRequested = false;
}

bool runDbmsJob(SessionImpl &impl, const PrepareOnSession &prepare, int64_t job, std::string &error,
                std::optional<int64_t> claimedAt)
{
    const DbmsJobRow row = readJob(impl.db, job);
    const int64_t started = claimedAt.value_or(instanceNowMicroseconds(impl.inst));
    if (!claimedAt) {
        impl.inTransaction(kBookkeeping, [&](sqlite3 *db) {
            sqlite::Statement mark(db, "UPDATE cat_job SET this_date = ? WHERE job = ?");
            mark.bind(1, started).bind(2, job).run();
        });
    }
    const auto clockStart = std::chrono::steady_clock::now();
    bool succeeded = true;
    std::optional<int64_t> nextDate;
    bool markedBroken = false;
    try {
        // The job's owner runs it without roles, the queue's run and DBMS_JOB.RUN alike: only
        // what is granted to the owner directly or to PUBLIC counts.
        const std::optional<catalog::UserRef> owner = catalog::findUser(impl.db, impl.userName);
        if (!owner)
            raise(1918, {impl.userName});
        const auto withoutRoles = impl.actAs(*owner, catalog::Roles::Disabled);
        nextDate = evaluateJobInterval(prepare, row.interval);
        Statement &block = prepare("DECLARE job BINARY_INTEGER := :job; next_date DATE := :next_date; "
                                     "broken BOOLEAN := FALSE; BEGIN " + row.what +
                                     "\n:next_date := next_date; IF broken THEN :broken := 1; ELSE :broken := 0; "
                                     "END IF; END;");
        block.bind("JOB", Value::integer(job));
        block.bind("NEXT_DATE", nextDate ? Value::date(fromMicroseconds(*nextDate)) : Value::null(OraType::Date));
        block.bind("BROKEN", Value::null(OraType::Number));
        block.execute();
        const Value next = block.boundValue("NEXT_DATE");
        nextDate = next.isNull() ? std::nullopt : std::optional<int64_t>(microsecondsOf(next));
        const Value broken = block.boundValue("BROKEN");
        markedBroken = !broken.isNull() && broken.asNumber().toDouble() != 0;
        std::lock_guard lock(impl.mutex);
        impl.commit();
    } catch (const Error &failure) {
        succeeded = false;
        error = failure.what();
        try {
            std::lock_guard lock(impl.mutex);
            impl.rollback();
        } catch (const Error &) {
        }
    }
    // A run cut off by the instance's close or the program's end failed like any other: it
    // counts, and the job is retried as after any failure.
    forgetBreakOfEndedRun(impl);
    const int64_t seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - clockStart).count();
    try {
        impl.inTransaction(kBookkeeping, [&](sqlite3 *db) {
            if (succeeded && !nextDate && !markedBroken) {
                sqlite::Statement drop(db, "DELETE FROM cat_job WHERE job = ?");
                drop.bind(1, job).run();
                return;
            }
            const int64_t failures = succeeded ? 0 : row.failures + 1;
            const bool broken = markedBroken || failures >= kFailuresBeforeBroken;
            const int64_t next = succeeded ? nextDate.value_or(kNever) : retryDate(started, failures, nextDate);
            sqlite::Statement update(db, "UPDATE cat_job SET last_date = CASE WHEN ? THEN ? ELSE last_date END, "
                                         "this_date = NULL, next_date = ?, total_time = total_time + ?, "
                                         "failures = ?, broken = ? WHERE job = ?");
            update.bind(1, succeeded ? 1 : 0).bind(2, started).bind(3, broken ? kNever : next).bind(4, seconds);
            update.bind(5, failures).bind(6, broken ? "Y" : "N").bind(7, job).run();
        });
    } catch (const Error &) {
        // The catalog stayed busy, or the instance closed: the job stays as it was, and its
        // claim is given back by the queue (or by the next start).
    }
    return succeeded;
}

}  // namespace localdb
