#include "localdb/instance/service_host.h"

#include "localdb/error.h"
#include "localdb/instance/clock.h"
#include "localdb/instance/server_calls.h"
#include "localdb/instance/services.h"
#include "localdb/instance/thread_guard.h"
#include "localdb/instance/wire.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace localdb {

namespace {

constexpr const char *kLockFile = "instance.lock";
constexpr const char *kSocketFile = "instance.sock";
constexpr int kFirstSid = 20;
// How long a process looks for a host (or the lock) before the instance counts as unavailable.
constexpr auto kSettleTime = std::chrono::seconds(10);
// How long the host waits for a client process to answer a question about its sessions.
constexpr auto kAnswerTime = std::chrono::seconds(2);
// A waiting pipe call looks at its break this often.
constexpr int kInterruptSliceMs = 20;

enum class Kind : int64_t {
    // Requests, each answered on the connection it came on.
    Hello = 1,
    AllocateSid,
    ListSessions,
    Kill,
    SetState,
    AdvanceClock,
    PipeCreate,
    PipeRemove,
    PipePurge,
    PipeSend,
    PipeReceive,
    PipeList,
    RunningJobs,
    WakeJobs,
    RunJobNow,
    JobRunning,
    BreakJob,
    HostPid,
    // Host to client on the client's control connection, and what the client sends back there.
    AskSessions = 100,
    AskKill,
    State,
    Answer,
    SessionEnded,
};

wire::Writer message(Kind kind)
{
    wire::Writer writer;
    writer.integer(static_cast<int64_t>(kind));
    return writer;
}

// The instance folder, reached through a descriptor so that a long folder name still fits a
// socket address.
class FolderPath {
public:
    explicit FolderPath(const std::string &folder) : m_fd(::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC)) {}
    ~FolderPath()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    FolderPath(const FolderPath &) = delete;
    FolderPath &operator=(const FolderPath &) = delete;

    bool valid() const { return m_fd >= 0; }
    sockaddr_un socketAddress() const
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::snprintf(address.sun_path, sizeof address.sun_path, "/proc/self/fd/%d/%s", m_fd, kSocketFile);
        return address;
    }

private:
    int m_fd;
};

int connectToHost(const std::string &folder)
{
    FolderPath path(folder);
    if (!path.valid())
        return -1;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    const sockaddr_un address = path.socketAddress();
    if (::connect(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool peerIsOwner(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::geteuid();
}

// --- what travels

void writeCaller(wire::Writer &out, const PipeCaller &caller)
{
    out.integer(caller.userId).integer(caller.isSys ? 1 : 0);
}

PipeCaller readCaller(wire::Reader &in)
{
    PipeCaller caller;
    caller.userId = in.integer();
    caller.isSys = in.integer() != 0;
    return caller;
}

void writeMessage(wire::Writer &out, const PipeMessage &items)
{
    out.integer(static_cast<int64_t>(items.size()));
    for (const Value &item : items)
        out.value(item);
}

PipeMessage readMessage(wire::Reader &in)
{
    PipeMessage items(static_cast<size_t>(in.integer()));
    for (Value &item : items)
        item = in.value();
    return items;
}

void writeSessions(wire::Writer &out, const std::vector<SessionInfo> &sessions)
{
    out.integer(static_cast<int64_t>(sessions.size()));
    for (const SessionInfo &s : sessions) {
        out.integer(s.sid).integer(s.serial).integer(s.userId).text(s.user).text(s.schema).text(s.osUser);
        out.text(s.machine).text(s.program).text(s.module).text(s.action).text(s.clientInfo);
        out.text(s.clientIdentifier).text(s.terminal).integer(s.logonTime).integer(s.lastCallTime);
        out.integer(s.active ? 1 : 0).integer(s.blockGets).integer(s.consistentGets).integer(s.blockChanges);
    }
}

std::vector<SessionInfo> readSessions(wire::Reader &in)
{
    std::vector<SessionInfo> sessions(static_cast<size_t>(in.integer()));
    for (SessionInfo &s : sessions) {
        s.sid = static_cast<int>(in.integer());
        s.serial = static_cast<int>(in.integer());
        s.userId = in.integer();
        s.user = in.text();
        s.schema = in.text();
        s.osUser = in.text();
        s.machine = in.text();
        s.program = in.text();
        s.module = in.text();
        s.action = in.text();
        s.clientInfo = in.text();
        s.clientIdentifier = in.text();
        s.terminal = in.text();
        s.logonTime = in.integer();
        s.lastCallTime = in.integer();
        s.active = in.integer() != 0;
        s.blockGets = in.integer();
        s.consistentGets = in.integer();
        s.blockChanges = in.integer();
    }
    return sessions;
}

void writeJobs(wire::Writer &out, const std::vector<RunningJob> &jobs)
{
    out.integer(static_cast<int64_t>(jobs.size()));
    for (const RunningJob &job : jobs)
        out.integer(job.sid).integer(job.job).text(job.schedulerJob).integer(job.startedAt).integer(job.requested);
}

std::vector<RunningJob> readJobs(wire::Reader &in)
{
    std::vector<RunningJob> jobs(static_cast<size_t>(in.integer()));
    for (RunningJob &job : jobs) {
        job.sid = static_cast<int>(in.integer());
        job.job = in.integer();
        job.schedulerJob = in.text();
        job.startedAt = in.integer();
        job.requested = in.integer() != 0;
    }
    return jobs;
}

void writePipes(wire::Writer &out, const std::vector<PipeInfo> &pipes)
{
    out.integer(static_cast<int64_t>(pipes.size()));
    for (const PipeInfo &pipe : pipes)
        out.integer(pipe.ownerId ? 1 : 0).integer(pipe.ownerId.value_or(0)).text(pipe.name).integer(pipe.isPrivate)
            .integer(pipe.size);
}

std::vector<PipeInfo> readPipes(wire::Reader &in)
{
    std::vector<PipeInfo> pipes(static_cast<size_t>(in.integer()));
    for (PipeInfo &pipe : pipes) {
        const bool owned = in.integer() != 0;
        const int64_t owner = in.integer();
        if (owned)
            pipe.ownerId = owner;
        pipe.name = in.text();
        pipe.isPrivate = in.integer() != 0;
        pipe.size = in.integer();
    }
    return pipes;
}

// The restricted-session mark and the test clock, as every process keeps a copy of them.
void writeState(wire::Writer &out, SystemState &state)
{
    std::lock_guard lock(state.mutex);
    out.integer(state.restricted ? 1 : 0).integer(state.clockTime ? 1 : 0).integer(state.clockTime.value_or(0));
    out.integer(state.clockSetAt).integer(state.clockRunning ? 1 : 0);
}

void readState(wire::Reader &in, SystemState &state)
{
    const bool restricted = in.integer() != 0;
    const bool hasClock = in.integer() != 0;
    const int64_t clock = in.integer();
    const int64_t setAt = in.integer();
    const bool running = in.integer() != 0;
    std::lock_guard lock(state.mutex);
    state.restricted = restricted;
    state.clockTime = hasClock ? std::optional<int64_t>(clock) : std::nullopt;
    state.clockSetAt = setAt;
    state.clockRunning = running;
}

// A reply: 0 and what was asked for, or 1 and the error the host raised.
wire::Reader checkedReply(std::string payload)
{
    wire::Reader reply(std::move(payload));
    if (reply.integer() != 0) {
        const int code = static_cast<int>(reply.integer());
        throw Error(code, reply.text());
    }
    return reply;
}

[[noreturn]] void unavailable()
{
    raise(1034);
}

}  // namespace

struct ServiceLink::Peer {
    int fd = -1;
    int64_t id = 0;
    std::mutex writeMutex;
    // Under the link's host mutex: the questions waiting for an answer, and the answers come.
    std::set<int64_t> waiting;
    std::map<int64_t, std::string> answers;
    bool closed = false;
};

ServiceLink::ServiceLink(InstanceImpl &instance, InstanceServices &services, std::function<void()> startJobs)
    : m_instance(instance), m_services(services), m_startJobs(std::move(startJobs)), m_folder(instance.folder())
{
}

ServiceLink::~ServiceLink()
{
    runGuarded([this] { stop(); });
}

// --- becoming host or client

void ServiceLink::start()
{
    m_stopEvent = ::eventfd(0, EFD_CLOEXEC);
    settle();
    if (m_role == Role::Connecting)
        unavailable();
    if (m_role == Role::Client)
        m_controlThread = std::thread([self = shared_from_this()] {
            runGuarded([&] {
                while (!self->m_stopping) {
                    int fd = -1;
                    {
                        std::lock_guard lock(self->m_mutex);
                        fd = self->m_controlFd;
                    }
                    self->controlLoop(fd);
                    do
                        self->settle();
                    while (self->m_role == Role::Connecting && !self->m_stopping);
                    if (self->m_role == Role::Host)
                        return;
                }
            });
        });
}

bool ServiceLink::tryLock()
{
    const std::string path = (std::filesystem::path(m_folder) / kLockFile).string();
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno != EINTR;  // a folder nobody may write to: no other process can share it, so serve alone
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    m_lockFd = fd;
    return true;
}

// Called with the lock held: listens for clients, continues the SIDs where the last host
// left them, and starts the job queue.
void ServiceLink::becomeHost()
{
    int64_t nextSid = kFirstSid;
    if (::pread(m_lockFd, &nextSid, sizeof nextSid, 0) != sizeof nextSid || nextSid < kFirstSid)
        nextSid = kFirstSid;
    for (const SessionInfo &session : m_instance.sessions())
        nextSid = std::max<int64_t>(nextSid, session.sid + 1);
    {
        std::lock_guard lock(m_hostMutex);
        m_nextSid = nextSid;
    }
    FolderPath folder(m_folder);
    const int fd = folder.valid() ? ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
    if (fd >= 0) {
        const sockaddr_un address = folder.socketAddress();
        ::unlink(address.sun_path);
        // Owner only before it listens, so that nobody else can connect in between.
        if (::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0 &&
            ::chmod(address.sun_path, 0600) == 0 && ::listen(fd, 64) == 0) {
            m_listenFd = fd;
        } else {
            ::close(fd);
        }
    }
    bool takeover = false;
    {
        std::lock_guard lock(m_mutex);
        takeover = m_generation > 0;  // this process was a client before
        m_role = Role::Host;
        ++m_generation;
        if (m_listenFd >= 0 && !m_stopping)
            m_acceptThread = std::thread([self = shared_from_this()] { runGuarded([&] { self->acceptLoop(); }); });
    }
    m_settled.notify_all();
    // An instance without jobs runs no queue until one is made (wakeJobs). A process taking
    // over cannot know what the clients made since it opened the instance, so it starts one.
    if (takeover || m_instance.heldJobsAtOpen())
        m_startJobs();
}

// Connects the control connection and says hello with the sessions this process has.
bool ServiceLink::connectControl()
{
    const int fd = connectToHost(m_folder);
    if (fd < 0)
        return false;
    std::vector<int> sids;
    for (const SessionInfo &session : m_instance.sessions())
        sids.push_back(session.sid);
    wire::Writer hello = message(Kind::Hello);
    hello.integer(::getpid()).integer(static_cast<int64_t>(sids.size()));
    for (int sid : sids)
        hello.integer(sid);
    std::string reply;
    if (!wire::writeFrame(fd, hello.bytes()) || wire::readFrame(fd, reply, 5000) != wire::ReadResult::Frame) {
        ::close(fd);
        return false;
    }
    try {
        wire::Reader welcome = checkedReply(reply);
        const int64_t peer = welcome.integer();
        readState(welcome, m_instance.system());
        std::lock_guard lock(m_mutex);
        m_peerId = peer;
        m_controlFd = fd;
        m_role = Role::Client;
        ++m_generation;
    } catch (const std::exception &) {
        ::close(fd);
        return false;
    }
    m_settled.notify_all();
    return true;
}

// Finds the instance's host, or becomes it when nobody holds the lock.
void ServiceLink::settle()
{
    {
        std::lock_guard lock(m_mutex);
        m_role = Role::Connecting;
        if (m_controlFd >= 0)
            ::close(m_controlFd);
        m_controlFd = -1;
    }
    closeConnections();
    const auto deadline = std::chrono::steady_clock::now() + kSettleTime;
    while (!m_stopping && std::chrono::steady_clock::now() < deadline) {
        if (tryLock()) {
            becomeHost();
            return;
        }
        if (connectControl())
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    m_settled.notify_all();
}

// Answers the host's questions until the host goes away.
void ServiceLink::controlLoop(int fd)
{
    std::string payload;
    while (!m_stopping && wire::readFrame(fd, payload, -1) == wire::ReadResult::Frame) {
        try {
            answerHost(fd, payload);
        } catch (const std::exception &) {
            return;  // a broken message: take it as a broken host
        }
    }
}

void ServiceLink::answerHost(int fd, const std::string &payload)
{
    wire::Reader question(payload);
    const auto kind = static_cast<Kind>(question.integer());
    if (kind == Kind::State) {
        readState(question, m_instance.system());
        return;
    }
    const int64_t id = question.integer();
    wire::Writer answer = message(Kind::Answer);
    answer.integer(id);
    if (kind == Kind::AskSessions) {
        writeSessions(answer, m_instance.sessions());
    } else if (kind == Kind::AskKill) {
        const int sid = static_cast<int>(question.integer());
        const int serial = static_cast<int>(question.integer());
        answer.integer(killLocalSession(m_instance, sid, serial) ? 1 : 0);
    } else {
        return;
    }
    std::lock_guard lock(m_mutex);
    wire::writeFrame(fd, answer.bytes());
}

// --- leaving

void ServiceLink::stop()
{
    if (m_stopping.exchange(true))
        return;
    m_settled.notify_all();
    if (m_stopEvent >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(m_stopEvent, &one, sizeof one);
    }
    {
        std::lock_guard lock(m_mutex);
        if (m_controlFd >= 0)
            ::shutdown(m_controlFd, SHUT_RDWR);
    }
    auto finish = [](std::thread &thread) {
        if (!thread.joinable())
            return;
        if (thread.get_id() == std::this_thread::get_id())
            thread.detach();
        else
            thread.join();
    };
    finish(m_controlThread);
    finish(m_acceptThread);
    {
        // Every serving thread ends once its connection is shut; none may outlive the instance.
        std::unique_lock lock(m_hostMutex);
        for (int fd : m_connectionFds)
            ::shutdown(fd, SHUT_RDWR);
        for (auto &[id, peer] : m_peers)
            peer->closed = true;
        m_answers.notify_all();
        m_answers.wait(lock, [&] { return m_connectionFds.empty(); });
    }
    closeConnections();
    std::lock_guard lock(m_mutex);
    if (m_controlFd >= 0)
        ::close(m_controlFd);
    m_controlFd = -1;
    if (m_listenFd >= 0) {
        // Removed while the lock is still held, so a new host's socket is never the one removed.
        FolderPath folder(m_folder);
        if (folder.valid())
            ::unlink(folder.socketAddress().sun_path);
        ::close(m_listenFd);
        m_listenFd = -1;
    }
    if (m_lockFd >= 0)
        ::close(m_lockFd);
    m_lockFd = -1;
    if (m_stopEvent >= 0)
        ::close(m_stopEvent);
    m_stopEvent = -1;
}

// --- host side

void ServiceLink::acceptLoop()
{
    pollfd waiting[2] = {{m_listenFd, POLLIN, 0}, {m_stopEvent, POLLIN, 0}};
    while (!m_stopping) {
        if (::poll(waiting, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
        if (waiting[1].revents != 0 || m_stopping)
            return;
        if ((waiting[0].revents & POLLIN) == 0)
            continue;
        const int fd = ::accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        if (!peerIsOwner(fd)) {
            ::close(fd);
            continue;
        }
        std::lock_guard lock(m_hostMutex);
        m_connectionFds.push_back(fd);
        std::thread([self = shared_from_this(), fd] {
            runGuarded([&] { self->serve(fd); });
            std::lock_guard lock(self->m_hostMutex);
            std::erase(self->m_connectionFds, fd);
            ::close(fd);
            self->m_answers.notify_all();
        }).detach();
    }
}

void ServiceLink::serve(int fd)
{
    std::string payload;
    while (!m_stopping && wire::readFrame(fd, payload, -1) == wire::ReadResult::Frame) {
        wire::Reader request(payload);
        if (static_cast<Kind>(request.integer()) == Kind::Hello) {
            servePeer(fd, request);
            return;
        }
        wire::Reader again(payload);
        const std::string reply = handle(again, fd);
        // A host that is closing leaves its callers to ask the next one.
        if (m_stopping || !wire::writeFrame(fd, reply))
            return;
    }
}

// A client process's control connection: its sessions are registered while it stays open.
void ServiceLink::servePeer(int fd, wire::Reader &hello)
{
    auto peer = std::make_shared<Peer>();
    peer->fd = fd;
    hello.integer();  // the client's process id, for a reader of the traffic
    const int64_t sessions = hello.integer();
    {
        std::lock_guard lock(m_hostMutex);
        peer->id = m_nextPeer++;
        m_peers[peer->id] = peer;
        for (int64_t i = 0; i < sessions; ++i) {
            const int sid = static_cast<int>(hello.integer());
            m_sessionPeers[sid] = peer->id;
            m_nextSid = std::max<int64_t>(m_nextSid, sid + 1);
        }
    }
    wire::Writer welcome;
    welcome.integer(0).integer(peer->id);
    writeState(welcome, m_instance.system());
    {
        std::lock_guard lock(peer->writeMutex);
        wire::writeFrame(fd, welcome.bytes());
    }
    std::string payload;
    while (!m_stopping && wire::readFrame(fd, payload, -1) == wire::ReadResult::Frame) {
        wire::Reader note(payload);
        const auto kind = static_cast<Kind>(note.integer());
        std::lock_guard lock(m_hostMutex);
        if (kind == Kind::Answer) {
            // An answer that comes after its asker gave up is dropped.
            const int64_t id = note.integer();
            if (peer->waiting.count(id) > 0)
                peer->answers[id] = payload;
        }
        else if (kind == Kind::SessionEnded)
            m_sessionPeers.erase(static_cast<int>(note.integer()));
        m_answers.notify_all();
    }
    // The process is gone (or closed the instance): so are its sessions.
    std::lock_guard lock(m_hostMutex);
    peer->closed = true;
    m_peers.erase(peer->id);
    std::erase_if(m_sessionPeers, [&](const auto &entry) { return entry.second == peer->id; });
    m_answers.notify_all();
}

std::optional<std::string> ServiceLink::ask(const std::shared_ptr<Peer> &peer, wire::Writer &question)
{
    int64_t id = 0;
    {
        std::lock_guard lock(m_hostMutex);
        id = m_nextQuestion++;
        peer->waiting.insert(id);
    }
    // The question's id follows its kind: the writer was made with the kind alone.
    wire::Reader parts(question.bytes());
    wire::Writer framed;
    framed.integer(parts.integer()).integer(id);
    const std::string frame = framed.bytes() + question.bytes().substr(8);
    bool sent = false;
    {
        std::lock_guard lock(peer->writeMutex);
        sent = wire::writeFrame(peer->fd, frame);
    }
    std::unique_lock lock(m_hostMutex);
    const bool answered = sent && m_answers.wait_for(lock, kAnswerTime, [&] {
        return peer->closed || peer->answers.count(id) > 0;
    }) && !peer->closed;
    peer->waiting.erase(id);
    auto answer = peer->answers.find(id);
    if (answer == peer->answers.end())
        return std::nullopt;
    std::string text = std::move(answer->second);
    peer->answers.erase(answer);
    if (!answered)
        return std::nullopt;
    return text;
}

std::vector<SessionInfo> ServiceLink::hostSessions()
{
    std::vector<SessionInfo> sessions = m_instance.sessions();
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard lock(m_hostMutex);
        for (const auto &[id, peer] : m_peers)
            peers.push_back(peer);
    }
    for (const std::shared_ptr<Peer> &peer : peers) {
        wire::Writer question = message(Kind::AskSessions);
        if (std::optional<std::string> answer = ask(peer, question)) {
            wire::Reader reader(*answer);
            reader.integer();
            reader.integer();
            for (SessionInfo &session : readSessions(reader))
                sessions.push_back(std::move(session));
        }
    }
    std::sort(sessions.begin(), sessions.end(), [](const SessionInfo &a, const SessionInfo &b) { return a.sid < b.sid; });
    return sessions;
}

bool ServiceLink::hostKill(int sid, int serial)
{
    if (killLocalSession(m_instance, sid, serial))
        return true;
    std::shared_ptr<Peer> peer;
    {
        std::lock_guard lock(m_hostMutex);
        auto owner = m_sessionPeers.find(sid);
        if (owner == m_sessionPeers.end() || !m_peers.count(owner->second))
            return false;
        peer = m_peers[owner->second];
    }
    wire::Writer question = message(Kind::AskKill);
    question.integer(sid).integer(serial);
    std::optional<std::string> answer = ask(peer, question);
    if (!answer)
        return false;
    wire::Reader reader(*answer);
    reader.integer();
    reader.integer();
    return reader.integer() != 0;
}

int ServiceLink::hostAllocateSid(int64_t peer)
{
    std::lock_guard lock(m_hostMutex);
    const int sid = static_cast<int>(m_nextSid++);
    // Kept in the lock file, so that the next host goes on from here.
    [[maybe_unused]] const ssize_t written = ::pwrite(m_lockFd, &m_nextSid, sizeof m_nextSid, 0);
    if (peer != 0)
        m_sessionPeers[sid] = peer;
    return sid;
}

void ServiceLink::broadcastState()
{
    wire::Writer state = message(Kind::State);
    writeState(state, m_instance.system());
    std::vector<std::shared_ptr<Peer>> peers;
    {
        std::lock_guard lock(m_hostMutex);
        for (const auto &[id, peer] : m_peers)
            peers.push_back(peer);
    }
    for (const std::shared_ptr<Peer> &peer : peers) {
        std::lock_guard lock(peer->writeMutex);
        wire::writeFrame(peer->fd, state.bytes());
    }
}

std::string ServiceLink::handle(wire::Reader &request, int fd)
{
    // A waiting pipe call ends when its caller hangs up or sends anything else, and when
    // this process leaves the instance.
    const std::function<void()> callerGone = [this, fd] {
        if (m_stopping || m_services.stopping)
            raise(1089);
        pollfd waiting{fd, POLLIN | POLLRDHUP, 0};
        if (::poll(&waiting, 1, 0) > 0)
            raise(1013);
    };
    wire::Writer reply;
    reply.integer(0);
    try {
        switch (static_cast<Kind>(request.integer())) {
        case Kind::AllocateSid: reply.integer(hostAllocateSid(request.integer())); break;
        case Kind::ListSessions: writeSessions(reply, hostSessions()); break;
        case Kind::Kill: {
            const int sid = static_cast<int>(request.integer());
            reply.integer(hostKill(sid, static_cast<int>(request.integer())) ? 1 : 0);
            break;
        }
        case Kind::SetState:
            readState(request, m_instance.system());
            broadcastState();
            break;
        case Kind::AdvanceClock:
            advanceInstanceClock(m_instance, std::bit_cast<double>(request.integer()));
            broadcastState();
            writeState(reply, m_instance.system());
            break;
        case Kind::PipeCreate: {
            const std::string name = request.text();
            const PipeCaller caller = readCaller(request);
            const int64_t maxSize = request.integer();
            m_services.pipes.create(name, caller, maxSize, request.integer() != 0);
            break;
        }
        case Kind::PipeRemove: {
            const std::string name = request.text();
            m_services.pipes.remove(name, readCaller(request));
            break;
        }
        case Kind::PipePurge: {
            const std::string name = request.text();
            m_services.pipes.purge(name, readCaller(request));
            break;
        }
        case Kind::PipeSend: {
            const std::string name = request.text();
            const PipeCaller caller = readCaller(request);
            PipeMessage items = readMessage(request);
            const double timeout = std::bit_cast<double>(request.integer());
            const bool sized = request.integer() != 0;
            const int64_t size = request.integer();
            reply.integer(m_services.pipes.send(name, caller, std::move(items), timeout,
                                                sized ? std::optional<int64_t>(size) : std::nullopt, callerGone));
            break;
        }
        case Kind::PipeReceive: {
            const std::string name = request.text();
            const PipeCaller caller = readCaller(request);
            const double timeout = std::bit_cast<double>(request.integer());
            PipeMessage items;
            reply.integer(m_services.pipes.receive(name, caller, items, timeout, callerGone));
            writeMessage(reply, items);
            break;
        }
        case Kind::PipeList: writePipes(reply, m_services.pipes.list()); break;
        case Kind::RunningJobs: writeJobs(reply, runningJobs()); break;
        case Kind::WakeJobs: wakeJobs(); break;
        case Kind::RunJobNow: {
            const std::string key = request.text();
            const std::string owner = request.text();
            reply.integer(runSchedulerJobNow(key, owner, request.integer()) ? 1 : 0);
            break;
        }
        case Kind::JobRunning: reply.integer(isJobRunning(request.text()) ? 1 : 0); break;
        case Kind::BreakJob: reply.integer(breakSchedulerJob(request.text()) ? 1 : 0); break;
        case Kind::HostPid: reply.integer(::getpid()); break;
        default: raise(3113);
        }
    } catch (const Error &error) {
        wire::Writer failure;
        failure.integer(1).integer(error.code()).text(error.what());
        return failure.bytes();
    }
    return reply.bytes();
}

// --- client side

int ServiceLink::takeConnection()
{
    {
        std::lock_guard lock(m_mutex);
        if (!m_idle.empty()) {
            const int fd = m_idle.back();
            m_idle.pop_back();
            return fd;
        }
    }
    return connectToHost(m_folder);
}

void ServiceLink::returnConnection(int fd, int64_t generation)
{
    std::lock_guard lock(m_mutex);
    // A connection to an earlier host would only fail the next request.
    if (m_role == Role::Client && m_generation == generation && !m_stopping)
        m_idle.push_back(fd);
    else
        ::close(fd);
}

void ServiceLink::closeConnections()
{
    std::lock_guard lock(m_mutex);
    for (int fd : m_idle)
        ::close(fd);
    m_idle.clear();
}

std::optional<std::string> ServiceLink::forward(const wire::Writer &request,
                                                const std::function<void()> *checkInterrupt)
{
    int64_t generation = 0;
    {
        std::unique_lock lock(m_mutex);
        m_settled.wait_for(lock, kSettleTime, [&] { return m_role != Role::Connecting || m_stopping; });
        if (m_stopping)
            raise(1089);
        if (m_role == Role::Host)
            return std::nullopt;
        if (m_role == Role::Connecting)
            unavailable();
        generation = m_generation;
    }
    const int fd = takeConnection();
    if (fd >= 0 && wire::writeFrame(fd, request.bytes())) {
        std::string reply;
        for (;;) {
            const wire::ReadResult result = wire::readFrame(fd, reply, checkInterrupt ? kInterruptSliceMs : -1);
            if (result == wire::ReadResult::Frame) {
                returnConnection(fd, generation);
                return reply;
            }
            if (result == wire::ReadResult::Closed)
                break;
            try {
                (*checkInterrupt)();
            } catch (...) {
                ::close(fd);  // the host sees the hang-up and ends the wait there
                throw;
            }
        }
    }
    if (fd >= 0)
        ::close(fd);
    // The host went away: ask again once the next one is there.
    std::unique_lock lock(m_mutex);
    if (!m_settled.wait_for(lock, kSettleTime, [&] { return m_generation != generation || m_stopping; }))
        unavailable();
    return std::nullopt;
}

template <class Local, class Remote>
auto ServiceLink::routed(const wire::Writer &request, Local &&local, Remote &&remote)
{
    for (;;) {
        if (isHost())
            return local();
        if (std::optional<std::string> reply = forward(request)) {
            wire::Reader reader = checkedReply(std::move(*reply));
            return remote(reader);
        }
    }
}

int ServiceLink::allocateSid()
{
    wire::Writer request = message(Kind::AllocateSid);
    {
        std::lock_guard lock(m_mutex);
        request.integer(m_peerId);
    }
    return routed(
        request, [&] { return hostAllocateSid(0); }, [](wire::Reader &reply) { return static_cast<int>(reply.integer()); });
}

void ServiceLink::sessionEnded(int sid)
{
    if (isHost())
        return;
    wire::Writer note = message(Kind::SessionEnded);
    note.integer(sid);
    std::lock_guard lock(m_mutex);
    if (m_controlFd >= 0)
        wire::writeFrame(m_controlFd, note.bytes());
}

std::vector<SessionInfo> ServiceLink::sessions()
{
    return routed(
        message(Kind::ListSessions), [&] { return hostSessions(); }, [](wire::Reader &reply) { return readSessions(reply); });
}

bool ServiceLink::kill(int sid, int serial)
{
    wire::Writer request = message(Kind::Kill);
    request.integer(sid).integer(serial);
    return routed(
        request, [&] { return hostKill(sid, serial); }, [](wire::Reader &reply) { return reply.integer() != 0; });
}

void ServiceLink::publishState()
{
    wire::Writer request = message(Kind::SetState);
    writeState(request, m_instance.system());
    routed(request, [&] { broadcastState(); }, [](wire::Reader &) {});
}

void ServiceLink::advanceClock(double seconds)
{
    wire::Writer request = message(Kind::AdvanceClock);
    request.integer(std::bit_cast<int64_t>(seconds));
    routed(
        request,
        [&] {
            advanceInstanceClock(m_instance, seconds);
            broadcastState();
        },
        [&](wire::Reader &reply) { readState(reply, m_instance.system()); });
}

void ServiceLink::createPipe(const std::string &name, const PipeCaller &caller, int64_t maxSize, bool isPrivate)
{
    wire::Writer request = message(Kind::PipeCreate);
    request.text(name);
    writeCaller(request, caller);
    request.integer(maxSize).integer(isPrivate ? 1 : 0);
    routed(request, [&] { m_services.pipes.create(name, caller, maxSize, isPrivate); }, [](wire::Reader &) {});
}

void ServiceLink::removePipe(const std::string &name, const PipeCaller &caller)
{
    wire::Writer request = message(Kind::PipeRemove);
    request.text(name);
    writeCaller(request, caller);
    routed(request, [&] { m_services.pipes.remove(name, caller); }, [](wire::Reader &) {});
}

void ServiceLink::purgePipe(const std::string &name, const PipeCaller &caller)
{
    wire::Writer request = message(Kind::PipePurge);
    request.text(name);
    writeCaller(request, caller);
    routed(request, [&] { m_services.pipes.purge(name, caller); }, [](wire::Reader &) {});
}

int ServiceLink::sendPipe(const std::string &name, const PipeCaller &caller, const PipeMessage &items,
                          double timeoutSeconds, std::optional<int64_t> maxSize,
                          const std::function<void()> &checkInterrupt)
{
    for (;;) {
        if (isHost())
            return m_services.pipes.send(name, caller, items, timeoutSeconds, maxSize, checkInterrupt);
        wire::Writer request = message(Kind::PipeSend);
        request.text(name);
        writeCaller(request, caller);
        writeMessage(request, items);
        request.integer(std::bit_cast<int64_t>(timeoutSeconds)).integer(maxSize ? 1 : 0).integer(maxSize.value_or(0));
        if (std::optional<std::string> reply = forward(request, &checkInterrupt))
            return static_cast<int>(checkedReply(std::move(*reply)).integer());
    }
}

int ServiceLink::receivePipe(const std::string &name, const PipeCaller &caller, PipeMessage &items,
                             double timeoutSeconds, const std::function<void()> &checkInterrupt)
{
    for (;;) {
        if (isHost())
            return m_services.pipes.receive(name, caller, items, timeoutSeconds, checkInterrupt);
        wire::Writer request = message(Kind::PipeReceive);
        request.text(name);
        writeCaller(request, caller);
        request.integer(std::bit_cast<int64_t>(timeoutSeconds));
        if (std::optional<std::string> reply = forward(request, &checkInterrupt)) {
            wire::Reader reader = checkedReply(std::move(*reply));
            const int status = static_cast<int>(reader.integer());
            items = readMessage(reader);
            return status;
        }
    }
}

std::vector<PipeInfo> ServiceLink::pipes()
{
    return routed(
        message(Kind::PipeList), [&] { return m_services.pipes.list(); }, [](wire::Reader &reply) { return readPipes(reply); });
}

namespace {

std::shared_ptr<JobQueue> queueOf(InstanceServices &services)
{
    std::lock_guard lock(services.mutex);
    return services.jobs;
}

}  // namespace

std::vector<RunningJob> ServiceLink::runningJobs()
{
    return routed(
        message(Kind::RunningJobs),
        [&] {
            std::shared_ptr<JobQueue> queue = queueOf(m_services);
            return queue ? queue->runningSessions() : std::vector<RunningJob>();
        },
        [](wire::Reader &reply) { return readJobs(reply); });
}

std::shared_ptr<JobQueue> ServiceLink::hostQueue()
{
    m_startJobs();
    return queueOf(m_services);
}

void ServiceLink::wakeJobs()
{
    routed(
        message(Kind::WakeJobs),
        [&] {
            if (std::shared_ptr<JobQueue> queue = hostQueue())
                queue->wake();
        },
        [](wire::Reader &) {});
}

bool ServiceLink::runSchedulerJobNow(const std::string &key, const std::string &owner, int64_t now)
{
    wire::Writer request = message(Kind::RunJobNow);
    request.text(key).text(owner).integer(now);
    return routed(
        request,
        [&] {
            std::shared_ptr<JobQueue> queue = hostQueue();
            return queue && queue->runSchedulerJobNow(key, owner, now);
        },
        [](wire::Reader &reply) { return reply.integer() != 0; });
}

bool ServiceLink::isJobRunning(const std::string &key)
{
    wire::Writer request = message(Kind::JobRunning);
    request.text(key);
    return routed(
        request,
        [&] {
            std::shared_ptr<JobQueue> queue = queueOf(m_services);
            return queue && queue->isRunning(key);
        },
        [](wire::Reader &reply) { return reply.integer() != 0; });
}

bool ServiceLink::breakSchedulerJob(const std::string &key)
{
    wire::Writer request = message(Kind::BreakJob);
    request.text(key);
    return routed(
        request,
        [&] {
            std::shared_ptr<JobQueue> queue = queueOf(m_services);
            return queue && queue->breakSchedulerJob(key);
        },
        [](wire::Reader &reply) { return reply.integer() != 0; });
}

// --- for an operator

InstanceStatus instanceStatus(const std::string &folder)
{
    InstanceStatus status;
    const std::string lockPath = (std::filesystem::path(folder) / kLockFile).string();
    const int lockFd = ::open(lockPath.c_str(), O_RDONLY | O_CLOEXEC);
    if (lockFd < 0)
        return status;
    const bool free = ::flock(lockFd, LOCK_SH | LOCK_NB) == 0;
    ::close(lockFd);
    if (free)
        return status;
    const int fd = connectToHost(folder);
    if (fd < 0)
        return status;
    auto ask = [fd](Kind kind) {
        std::string reply;
        if (!wire::writeFrame(fd, message(kind).bytes()) || wire::readFrame(fd, reply, 10000) != wire::ReadResult::Frame)
            unavailable();
        return checkedReply(std::move(reply));
    };
    try {
        status.hostPid = static_cast<pid_t>(ask(Kind::HostPid).integer());
        wire::Reader sessions = ask(Kind::ListSessions);
        status.sessions = readSessions(sessions);
        wire::Reader jobs = ask(Kind::RunningJobs);
        status.runningJobs = readJobs(jobs);
        wire::Reader pipes = ask(Kind::PipeList);
        status.pipes = readPipes(pipes);
    } catch (...) {
        ::close(fd);
        throw;
    }
    ::close(fd);
    return status;
}

}  // namespace localdb
