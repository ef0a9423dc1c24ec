#pragma once
// Locking of an instance (InstanceImpl), shared by every session of the process:
//   m_sessionsMutex  m_sessions, m_activity (V$SESSION)
//   (atomic)         m_nextSid, m_ddlGeneration, m_closed, m_testHooks, the counters in SessionActivity
//   (none)           m_folder; m_version, which only the test hook changes, before the sessions
//                    that read it; m_heldJobsAtOpen, set before the first session
//   SystemState      its own mutex (instance/system_state.h)
// Every call may come from any session's thread. A session's own lock is taken before these.
#include "localdb/instance/system_state.h"
#include "localdb/localdb.h"

#include <sqlite3.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace localdb {

// What V$SESSION shows of a session.
struct SessionInfo {
    int sid = 0;
    int serial = 0;
    int64_t userId = 0;
    std::string user;
    std::string schema;
    std::string osUser;
    std::string machine;
    std::string program;
    std::string module;
    std::string action;
    std::string clientInfo;
    std::string clientIdentifier;
    std::string terminal = "unknown";
    int64_t logonTime = 0;
    int64_t lastCallTime = 0;  // microseconds, start or end of the last call
    bool active = false;
    // V$SESS_IO: statements run, rows read and rows changed.
    int64_t blockGets = 0;
    int64_t consistentGets = 0;
    int64_t blockChanges = 0;
};

// What changes with every call of a session: updated without a lock by the session, read
// by V$SESSION and V$SESS_IO.
struct SessionActivity {
    std::atomic<bool> active{false};
    std::atomic<int64_t> lastCallTime{0};
    std::atomic<int64_t> blockGets{0};
    std::atomic<int64_t> consistentGets{0};
    std::atomic<int64_t> blockChanges{0};

    // Only the holder of the session's lock writes these, so a write needs no locked
    // instruction (one per statement adds up); other threads read one value or the next.
    static void add(std::atomic<int64_t> &counter, int64_t amount)
    {
        counter.store(counter.load(std::memory_order_relaxed) + amount, std::memory_order_relaxed);
    }
};

class InstanceImpl {
public:
    InstanceImpl(std::string folder, std::string version);

    const std::string &folder() const { return m_folder; }
    std::string databasePath() const;
    const std::string &version() const { return m_version; }
    void setVersion(const std::string &version) { m_version = version; }  // at open, and a test hook
    // Server statements and test hooks (instance/system_state.h).
    SystemState &system() const { return *m_system; }

    // A new connection to the instance file with the settings every session uses.
    sqlite3 *openConnection() const;
    // The connection that opening the instance used: the next openConnection hands it out
    // instead of opening (and parsing the whole schema) again. Closed with the instance.
    void keepSpareConnection(sqlite3 *connection);
    ~InstanceImpl();
    // Bumped by every DDL so that sessions re-translate their cached statements.
    uint64_t ddlGeneration() const { return m_ddlGeneration.load(); }
    void bumpDdlGeneration() { ++m_ddlGeneration; }
    bool isClosed() const { return m_closed.load(); }
    // Whether the instance held a DBMS_JOB or scheduler job when this process opened it: only
    // then does its job queue start with the first logon; a job made later starts it then.
    bool heldJobsAtOpen() const { return m_heldJobsAtOpen; }
    void setHeldJobsAtOpen(bool held) { m_heldJobsAtOpen = held; }  // at open
    // Whether the process's sessions have SYS.LOCALDB_TEST (OpenOptions::testHooks); once
    // given, the open instance keeps it.
    bool hasTestHooks() const { return m_testHooks.load(); }
    void giveTestHooks() { m_testHooks = true; }

    // The sessions of this process; V$SESSION lists those of every process through the
    // instance's service link.
    void registerSession(const SessionInfo &info, std::shared_ptr<SessionActivity> activity);
    void unregisterSession(int sid);
    template <class Change> void updateSession(int sid, Change &&change)
    {
        std::lock_guard lock(m_sessionsMutex);
        auto found = m_sessions.find(sid);
        if (found != m_sessions.end())
            change(found->second);
    }
    std::vector<SessionInfo> sessions() const;
    void markClosed() { m_closed = true; }

private:
    std::string m_folder;
    std::string m_version;
    std::atomic<uint64_t> m_ddlGeneration{0};
    std::atomic<bool> m_closed{false};
    std::atomic<bool> m_testHooks{false};
    bool m_heldJobsAtOpen = true;
    mutable std::mutex m_sessionsMutex;
    std::map<int, SessionInfo> m_sessions;
    std::map<int, std::shared_ptr<SessionActivity>> m_activity;
    std::unique_ptr<SystemState> m_system = std::make_unique<SystemState>();
    mutable std::mutex m_spareMutex;
    mutable sqlite3 *m_spare = nullptr;
};

// Current time as Oracle's DATE/TIMESTAMP storage (microseconds since 1970, local time).
int64_t nowMicroseconds();

}  // namespace localdb
