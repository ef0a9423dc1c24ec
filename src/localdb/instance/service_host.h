#pragma once
// The services of an instance live in exactly one process at a time, its service host: the
// process holding the exclusive lock on the instance's lock file. It runs the job queue and
// keeps the pipes and the registry of every process's sessions. Other processes on the
// instance are its clients over a local socket beside the lock file (mode 0600, and only a
// peer of the same user is served): they register their sessions and forward pipe calls,
// listings and kills. When the host ends, a client takes the lock over and becomes the host;
// its pipes start empty and the queue treats runs left open as an instance start does.
//
// A process alone on an instance is its host and calls its own services directly.
#include "localdb/engine/instance_impl.h"
#include "localdb/instance/jobs.h"
#include "localdb/instance/pipes.h"

#include <sys/types.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace localdb {

struct InstanceServices;

namespace wire {
class Reader;
class Writer;
}  // namespace wire

class ServiceLink : public std::enable_shared_from_this<ServiceLink> {
public:
    // `startJobs` starts the job queue in this process (once; later calls do nothing).
    ServiceLink(InstanceImpl &instance, InstanceServices &services, std::function<void()> startJobs);
    ~ServiceLink();

    // Becomes the host or a client; ORA-01034 when neither is possible.
    void start();
    // Leaves the instance: a host lets the lock go, so that a client takes over.
    void stop();
    bool isHost() const { return m_role.load() == Role::Host; }

    // A SID no session of any process has had since the instance's lock file was made.
    int allocateSid();
    void sessionEnded(int sid);
    // Every session of the instance, whatever process it lives in.
    std::vector<SessionInfo> sessions();
    // Kills the session wherever it lives; false when no process has it.
    bool kill(int sid, int serial);
    // Sends this process's restricted-session mark and test clock to every process.
    void publishState();
    // Moves the test clock at the host, which tells every process.
    void advanceClock(double seconds);

    void createPipe(const std::string &name, const PipeCaller &caller, int64_t maxSize, bool isPrivate);
    void removePipe(const std::string &name, const PipeCaller &caller);
    void purgePipe(const std::string &name, const PipeCaller &caller);
    int sendPipe(const std::string &name, const PipeCaller &caller, const PipeMessage &message, double timeoutSeconds,
                 std::optional<int64_t> maxSize, const std::function<void()> &checkInterrupt);
    int receivePipe(const std::string &name, const PipeCaller &caller, PipeMessage &message, double timeoutSeconds,
                    const std::function<void()> &checkInterrupt);
    std::vector<PipeInfo> pipes();

    std::vector<RunningJob> runningJobs();
    // A job was made or changed: the host starts its queue if it has none yet, and the queue
    // looks for due work now.
    void wakeJobs();
    bool runSchedulerJobNow(const std::string &key, const std::string &owner, int64_t now);
    bool isJobRunning(const std::string &key);
    bool breakSchedulerJob(const std::string &key);

private:
    enum class Role { Connecting, Host, Client };
    struct Peer;

    // --- becoming host or client
    bool tryLock();
    void becomeHost();
    bool connectControl();
    void settle();
    void controlLoop(int fd);
    void answerHost(int fd, const std::string &payload);

    // --- host side
    void acceptLoop();
    void serve(int fd);
    void servePeer(int fd, wire::Reader &hello);
    std::string handle(wire::Reader &request, int fd);
    std::optional<std::string> ask(const std::shared_ptr<Peer> &peer, wire::Writer &question);
    void broadcastState();
    std::vector<SessionInfo> hostSessions();
    bool hostKill(int sid, int serial);
    int hostAllocateSid(int64_t peer);
    // The host's queue, started first when no job had been seen.
    std::shared_ptr<JobQueue> hostQueue();

    // --- client side
    // The host's answer, or nothing when this process has become the host meanwhile.
    std::optional<std::string> forward(const wire::Writer &request,
                                       const std::function<void()> *checkInterrupt = nullptr);
    template <class Local, class Remote> auto routed(const wire::Writer &request, Local &&local, Remote &&remote);
    int takeConnection();
    void returnConnection(int fd, int64_t generation);
    void closeConnections();

    InstanceImpl &m_instance;
    InstanceServices &m_services;
    std::function<void()> m_startJobs;
    std::string m_folder;

    std::atomic<Role> m_role{Role::Connecting};
    std::atomic<bool> m_stopping{false};
    mutable std::mutex m_mutex;  // the fields below
    std::condition_variable m_settled;
    int64_t m_generation = 0;  // counts the host changes seen
    int m_lockFd = -1;
    int m_listenFd = -1;
    int m_stopEvent = -1;  // wakes the accept loop at stop
    int m_controlFd = -1;
    int64_t m_peerId = 0;
    std::vector<int> m_idle;  // request connections to the host
    std::thread m_controlThread;
    std::thread m_acceptThread;

    // Host side: client processes by peer id, their sessions by SID, their connections.
    std::mutex m_hostMutex;
    std::condition_variable m_answers;
    std::map<int64_t, std::shared_ptr<Peer>> m_peers;
    std::map<int, int64_t> m_sessionPeers;
    int64_t m_nextPeer = 1;
    int64_t m_nextQuestion = 1;
    int64_t m_nextSid = 0;
    std::vector<int> m_connectionFds;  // one serving thread each
};

// For `quvo_localdb status`: what the host of the instance in `folder` serves now.
struct InstanceStatus {
    pid_t hostPid = 0;  // 0: no process has the instance open
    std::vector<SessionInfo> sessions;
    std::vector<RunningJob> runningJobs;
    std::vector<PipeInfo> pipes;
};
InstanceStatus instanceStatus(const std::string &folder);

}  // namespace localdb
