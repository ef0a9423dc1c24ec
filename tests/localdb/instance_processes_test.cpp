// One instance, several processes: the test process and helper processes (localdb_peer) on
// the same instance share one job queue, one set of pipes and one list of sessions, and a
// client takes the services over when the host process dies.
#include "engine_fixture.h"

#include <csignal>
#include <cstdio>
#include <deque>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace localdb::test {
namespace {

// Waits for process `pid` to end by itself, then kills it: a process that hangs must not
// hang the test. Returns how it ended (waitpid's status).
int endWithin(pid_t pid, std::chrono::seconds limit)
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return status;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return status;
}

// "exit 0", "exit 1", "signal 11": how a process ended.
std::string howItEnded(int status)
{
    if (WIFSIGNALED(status))
        return "signal " + std::to_string(WTERMSIG(status));
    return "exit " + std::to_string(WEXITSTATUS(status));
}

// A localdb_peer process on the instance, spoken to line by line.
class Peer {
public:
    explicit Peer(const std::string &folder)
    {
        int input[2];
        int output[2];
        if (::pipe2(input, O_CLOEXEC) != 0 || ::pipe2(output, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            ::dup2(output[1], 1);
            ::execl(LOCALDB_PEER_BINARY, "localdb_peer", folder.c_str(), static_cast<char *>(nullptr));
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_in = input[1];
        m_out = output[0];
    }
    Peer(const Peer &) = delete;
    Peer &operator=(const Peer &) = delete;

    ~Peer()
    {
        if (m_pid > 0) {
            send("quit");
            ::close(m_in);
            endWithin(m_pid, std::chrono::seconds(30));
        }
        ::close(m_out);
    }

    void send(const std::string &line)
    {
        const std::string text = line + "\n";
        [[maybe_unused]] const ssize_t written = ::write(m_in, text.data(), text.size());
    }

    // The next line of session `n`, without its number; "" when none came in time.
    std::string reply(int n, double seconds = 30)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(int(seconds * 1000));
        while (m_lines[n].empty()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd waiting{m_out, POLLIN, 0};
            if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0)
                return "";
            char buffer[4096];
            const ssize_t got = ::read(m_out, buffer, sizeof buffer);
            if (got <= 0)
                return "";
            m_pending.append(buffer, static_cast<size_t>(got));
            for (size_t end; (end = m_pending.find('\n')) != std::string::npos; m_pending.erase(0, end + 1)) {
                const std::string line = m_pending.substr(0, end);
                const size_t space = line.find(' ');
                m_lines[std::stoi(line.substr(0, space))].push_back(line.substr(space + 1));
            }
        }
        std::string line = m_lines[n].front();
        m_lines[n].pop_front();
        return line;
    }

    std::string call(int n, const std::string &command, const std::string &text)
    {
        send(command + " " + std::to_string(n) + " " + text);
        return reply(n);
    }
    // What the block set :V to, or "error CODE".
    std::string value(int n, const std::string &block) { return withoutValueWord(call(n, "value", block)); }
    static std::string withoutValueWord(const std::string &answer)
    {
        return answer.rfind("value ", 0) == 0 ? answer.substr(6) : answer;
    }
    std::string rows(int n, const std::string &query) { return call(n, "rows", query); }
    // The new session's SID, or minus the error's code (0 when the peer said nothing).
    int logon(int n, const std::string &user, const std::string &password)
    {
        const std::string answer = call(n, "logon", user + " " + password);
        if (answer.rfind("sid ", 0) == 0)
            return std::stoi(answer.substr(4));
        return answer.rfind("error ", 0) == 0 ? -std::stoi(answer.substr(6)) : 0;
    }

    void killHard()
    {
        if (m_pid <= 0)
            return;
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
    }

private:
    pid_t m_pid = 0;
    int m_in = -1;
    int m_out = -1;
    std::string m_pending;
    std::map<int, std::deque<std::string>> m_lines;
};

// `quvo_localdb sql DIR USER` on the instance, logged on and waiting for statements until it
// is destroyed.
class SqlProcess {
public:
    SqlProcess(const std::string &folder, const std::string &user, const std::string &password)
    {
        int input[2];
        if (::pipe2(input, O_CLOEXEC) != 0)
            throw std::runtime_error("pipe");
        // Made before the fork: the child of a process with other threads may only call what
        // is safe after a fork, which setenv and malloc are not.
        std::vector<std::string> environment;
        for (char **entry = environ; *entry; ++entry)
            if (!std::string_view(*entry).starts_with("QUVO_LOCALDB_PASSWORD="))
                environment.emplace_back(*entry);
        environment.push_back("QUVO_LOCALDB_PASSWORD=" + password);
        std::vector<char *> envp;
        for (std::string &entry : environment)
            envp.push_back(entry.data());
        envp.push_back(nullptr);
        const char *argv[] = {"quvo_localdb", "sql", folder.c_str(), user.c_str(), nullptr};
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], 0);
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, 1);
            ::execve(QUVO_LOCALDB_BINARY, const_cast<char *const *>(argv), envp.data());
            ::_exit(127);
        }
        ::close(input[0]);
        m_in = input[1];
    }
    // Statements for it to run, as typed at its input.
    void send(const std::string &statements)
    {
        [[maybe_unused]] const ssize_t written = ::write(m_in, statements.data(), statements.size());
    }
    SqlProcess(const SqlProcess &) = delete;
    SqlProcess &operator=(const SqlProcess &) = delete;
    ~SqlProcess() { end(); }

    // Closes its input, so that it logs off and ends; how it ended.
    std::string end()
    {
        if (m_pid <= 0)
            return "";
        ::close(m_in);
        const int status = endWithin(m_pid, std::chrono::seconds(30));
        m_pid = 0;
        return howItEnded(status);
    }

private:
    pid_t m_pid = 0;
    int m_in = -1;
};

std::string commandOutput(const std::string &command)
{
    std::string output;
    if (FILE *pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
            output.append(buffer, got);
        ::pclose(pipe);
    }
    return output;
}

std::string receiveBlock(const std::string &pipe, double timeout)
{
    return "DECLARE s INTEGER; BEGIN s := DBMS_PIPE.RECEIVE_MESSAGE('" + pipe + "', " + std::to_string(timeout) +
           "); IF s = 0 THEN DBMS_PIPE.UNPACK_MESSAGE(:v); ELSE :v := 'status ' || s; END IF; END;";
}

std::string sendBlock(const std::string &pipe, const std::string &text)
{
    return "DECLARE s INTEGER; BEGIN DBMS_PIPE.PACK_MESSAGE('" + text + "'); s := DBMS_PIPE.SEND_MESSAGE('" + pipe +
           "'); :v := 'status ' || s; END;";
}

class InstanceProcesses : public EngineTest {
protected:
    InstanceProcesses() { opening.testHooks = true; }

    void SetUp() override
    {
        EngineTest::SetUp();
        for (const char *user : {"UA", "UB"}) {
            sys->execute(std::string("CREATE USER ") + user + " IDENTIFIED BY pw");
            sys->execute(std::string("GRANT CREATE SESSION, SELECT ANY DICTIONARY TO ") + user);
            sys->execute(std::string("GRANT EXECUTE ON SYS.DBMS_PIPE TO ") + user);
        }
    }

    std::string db() const { return folder + "/db"; }
};

// One end of a pipe: a session of a peer process.
struct End {
    Peer &peer;
    int session;
    int sid;
    std::string value(const std::string &block) const { return peer.value(session, block); }
    // True once session `sid` is inside a call as this end sees it in V$SESSION: a break or
    // kill sent from then on reaches the call, and a message sent finds its receive waiting.
    bool seesInCall(int other) const
    {
        return test::eventually([&] {
            return peer.rows(session, "SELECT status FROM v$session WHERE sid = " + std::to_string(other)) ==
                   "rows ACTIVE";
        });
    }
};

// The pipe cases, run by a sender of user UA and a receiver of user UB.
void runPipeCases(const End &a, const End &b, const std::string &tag)
{
    SCOPED_TRACE(tag);
    EXPECT_EQ("status 0", a.value(sendBlock("P_MSG", "hello")));
    EXPECT_EQ("hello", b.value(receiveBlock("P_MSG", 0)));

    // A waiting receive is woken by the send, long before its own timeout.
    b.peer.send("value " + std::to_string(b.session) + " " + receiveBlock("P_WAKE", 60));
    ASSERT_TRUE(a.seesInCall(b.sid));
    EXPECT_EQ("status 0", a.value(sendBlock("P_WAKE", "awake")));
    EXPECT_EQ("awake", Peer::withoutValueWord(b.peer.reply(b.session, 10)));

    EXPECT_EQ("status 1", b.value(receiveBlock("P_EMPTY", 0.3)));

    b.peer.send("value " + std::to_string(b.session) + " " + receiveBlock("P_BREAK", 60));
    ASSERT_TRUE(a.seesInCall(b.sid));
    b.peer.send("break " + std::to_string(b.session));
    EXPECT_EQ("error 1013", b.peer.reply(b.session, 10));

    EXPECT_EQ("0", a.value("BEGIN :v := DBMS_PIPE.CREATE_PIPE('P_PRIV'); END;"));
    EXPECT_EQ("error 23322", b.value(sendBlock("P_PRIV", "intruder")));
    EXPECT_EQ("error 23322", b.value(receiveBlock("P_PRIV", 0)));

    EXPECT_EQ("status 0", a.value(sendBlock("P_PURGE", "one")));
    EXPECT_EQ("status 0", a.value(sendBlock("P_PURGE", "two")));
    EXPECT_EQ("", b.value("BEGIN DBMS_PIPE.PURGE('P_PURGE'); END;"));
    EXPECT_EQ("status 1", b.value(receiveBlock("P_PURGE", 0)));

    EXPECT_EQ("0", a.value("BEGIN :v := DBMS_PIPE.CREATE_PIPE('P_LIST', 8192, FALSE); END;"));
    const std::string listed = "SELECT name || ' ' || type FROM v$db_pipes WHERE name LIKE 'P\\_%' ESCAPE '\\' "
                               "ORDER BY name";
    EXPECT_EQ("rows P_LIST PUBLIC,P_PRIV PRIVATE", b.peer.rows(b.session, listed));
    EXPECT_EQ("0", a.value("BEGIN :v := DBMS_PIPE.REMOVE_PIPE('P_LIST'); END;"));
    EXPECT_EQ("0", a.value("BEGIN :v := DBMS_PIPE.REMOVE_PIPE('P_PRIV'); END;"));
    EXPECT_EQ("rows ", b.peer.rows(b.session, listed));
}

TEST_F(InstanceProcesses, PipeCasesBehaveAlikeAcrossProcessesAndWithinOne)
{
    Peer first(db());
    Peer second(db());
    const int sender = first.logon(1, "UA", "pw");
    const int sameProcess = first.logon(2, "UB", "pw");
    const int otherProcess = second.logon(1, "UB", "pw");
    ASSERT_GT(sender, 0);
    ASSERT_GT(sameProcess, 0);
    ASSERT_GT(otherProcess, 0);
    runPipeCases({first, 1, sender}, {second, 1, otherProcess}, "two processes");
    runPipeCases({first, 1, sender}, {first, 2, sameProcess}, "one process");
}

TEST_F(InstanceProcesses, EverySessionIsListedAndKillableFromEveryProcess)
{
    auto mine = Session::logon(instance, "UA", "pw");
    Peer peer(db());
    const int peerSid = peer.logon(1, "UB", "pw");
    ASSERT_GT(peer.logon(2, "SYS", "syspw"), 0);
    const std::vector<std::string> sids = {std::to_string(sys->sid()), std::to_string(mine->sid()),
                                           std::to_string(peerSid)};

    // Only the instance's owner may reach the host.
    struct stat socket {};
    ASSERT_EQ(0, ::stat((db() + "/instance.sock").c_str(), &socket));
    EXPECT_EQ(0600u, socket.st_mode & 0777u);

    const std::string listing = "SELECT count(*) || ' ' || count(DISTINCT sid) FROM v$session";
    EXPECT_EQ("4 4", rows(*sys, listing));
    EXPECT_EQ("rows 4 4", peer.rows(1, listing));
    EXPECT_EQ("4", rows(*sys, "SELECT count(*) FROM v$lock WHERE type = 'AE'"));
    EXPECT_EQ("rows UA,UB", peer.rows(1, "SELECT username FROM gv$session WHERE username LIKE 'U_' ORDER BY 1"));

    // This process kills a session of the peer while it waits on a pipe, and the peer kills
    // one of this process.
    const std::string serial = rows(*sys, "SELECT serial# FROM v$session WHERE sid = " + sids[2]);
    peer.send("value 1 " + receiveBlock("NOBODY_SENDS", 60));
    ASSERT_TRUE(test::eventually([&] { return rows(*sys, "SELECT status FROM v$session WHERE sid = " + sids[2]) == "ACTIVE"; }));
    sys->execute("ALTER SYSTEM KILL SESSION '" + sids[2] + "," + serial + "'");
    EXPECT_EQ("error 28", peer.reply(1, 10));
    EXPECT_EQ(30, [&] {
        try {
            sys->execute("ALTER SYSTEM KILL SESSION '" + sids[2] + "," + serial + "'");
        } catch (const Error &error) {
            return error.code();
        }
        return 0;
    }());
    const std::string mineSerial = rows(*sys, "SELECT serial# FROM v$session WHERE sid = " + sids[1]);
    EXPECT_EQ("", peer.value(2, "BEGIN EXECUTE IMMEDIATE 'ALTER SYSTEM KILL SESSION ''" + sids[1] + "," +
                                           mineSerial + "'''; END;"));
    try {
        mine->execute("SELECT 1 FROM dual");
        ADD_FAILURE() << "the killed session still runs statements";
    } catch (const Error &error) {
        EXPECT_EQ(28, error.code());
    }

    // The operator's view names this process as the host and counts the sessions the kills left.
    const std::string status = commandOutput(std::string(QUVO_LOCALDB_BINARY) + " status " + db());
    EXPECT_NE(std::string::npos, status.find("service host: process " + std::to_string(::getpid()) + "\n"))
        << status;
    EXPECT_NE(std::string::npos, status.find("sessions: 2\n")) << status;

    // A process that dies leaves no session behind.
    peer.killHard();
    EXPECT_TRUE(test::eventually([&] { return rows(*sys, "SELECT count(*) FROM v$session") == "1"; }));
}

TEST_F(InstanceProcesses, RestrictedSessionHoldsForLogonsFromEveryProcess)
{
    Peer peer(db());
    ASSERT_GT(peer.logon(1, "UA", "pw"), 0);
    sys->execute("ALTER SYSTEM ENABLE RESTRICTED SESSION");
    EXPECT_TRUE(test::eventually([&] { return peer.logon(2, "UB", "pw") == -1035; }));
    sys->execute("ALTER SYSTEM DISABLE RESTRICTED SESSION");
    EXPECT_TRUE(test::eventually([&] { return peer.logon(2, "UB", "pw") > 0; }));
}

// A job that runs every minute of the instance clock records each run in TICKS.
class ProcessesJobQueue : public InstanceProcesses {
protected:
    // A test that closed this process's instance may end before it opens it again.
    void TearDown() override
    {
        if (!instance)
            reopen();
        InstanceProcesses::TearDown();
    }

    void SetUp() override
    {
        InstanceProcesses::SetUp();
        sys->execute("GRANT CREATE TABLE, UNLIMITED TABLESPACE TO UA");
        sys->execute("CREATE TABLE ua.ticks (at DATE)");
        sys->execute("BEGIN SYS.LOCALDB_TEST.SET_CLOCK(TO_DATE('2030-01-01 00:00:00', 'YYYY-MM-DD HH24:MI:SS'), "
                     "FALSE); END;");
    }

    void submitJob()
    {
        sys->execute("DECLARE j BINARY_INTEGER; BEGIN DBMS_JOB.SUBMIT(j, 'INSERT INTO ua.ticks VALUES (SYSDATE);', "
                     "SYSDATE, 'SYSDATE + 1/1440'); COMMIT; END;");
    }

    static std::string advance(Peer &peer) { return peer.value(1, "BEGIN SYS.LOCALDB_TEST.ADVANCE_CLOCK(60); END;"); }

    // No run going and the next one after the (stopped) instance clock: nothing runs again
    // until the clock moves.
    static constexpr const char *kSettled =
        "SELECT (SELECT count(*) FROM dba_jobs_running) || ' ' || "
        "(SELECT count(*) FROM dba_jobs WHERE next_date <= SYSDATE) FROM dual";
    static bool settled(Session &session) { return rows(session, kSettled) == "0 0"; }
};

TEST_F(ProcessesJobQueue, RunsOncePerIntervalWithThreeProcessesOpen)
{
    Peer second(db());
    Peer third(db());
    ASSERT_GT(second.logon(1, "SYS", "syspw"), 0);
    ASSERT_GT(third.logon(1, "SYS", "syspw"), 0);
    submitJob();
    const std::string count = "SELECT count(*) FROM ua.ticks";
    ASSERT_TRUE(test::eventually([&] { return settled(*sys); }));
    ASSERT_EQ("1", rows(*sys, count));
    // Each process moves the instance clock in turn; the one queue follows it.
    for (int minute = 1; minute <= 10; ++minute) {
        Peer &mover = minute % 2 ? second : third;
        ASSERT_EQ("", advance(mover));
        ASSERT_TRUE(test::eventually([&] { return rows(*sys, count) == std::to_string(minute + 1) && settled(*sys); }))
            << minute;
    }
    EXPECT_EQ("11", rows(*sys, count));
    EXPECT_EQ("11", rows(*sys, "SELECT count(DISTINCT at) FROM ua.ticks"));
    EXPECT_EQ("rows 11", third.rows(1, count));
}

// The host opened an instance without jobs and so runs no queue; the job a client submits
// starts it there.
TEST_F(ProcessesJobQueue, JobSubmittedByAClientRunsAtAHostThatHadNone)
{
    Peer client(db());
    ASSERT_GT(client.logon(1, "SYS", "syspw"), 0);
    ASSERT_EQ("", client.value(1, "DECLARE j BINARY_INTEGER; BEGIN DBMS_JOB.SUBMIT(j, 'INSERT INTO ua.ticks "
                                  "VALUES (SYSDATE);', SYSDATE, 'SYSDATE + 1/1440'); COMMIT; END;"));
    const std::string count = "SELECT count(*) FROM ua.ticks";
    ASSERT_TRUE(test::eventually([&] { return rows(*sys, count) == "1" && settled(*sys); }));
    ASSERT_EQ("", advance(client));
    EXPECT_TRUE(test::eventually([&] { return rows(*sys, count) == "2" && settled(*sys); }));
}

TEST_F(ProcessesJobQueue, ClientTakesTheQueueOverWhenTheHostDies)
{
    submitJob();
    ASSERT_TRUE(test::eventually([&] { return rows(*sys, "SELECT count(*) FROM ua.ticks") == "1"; }));
    // This process leaves, so that a peer becomes the host; a second peer is its client.
    sys.reset();
    instance->close();
    instance.reset();
    Peer host(db());
    ASSERT_GT(host.logon(1, "SYS", "syspw"), 0);
    Peer client(db());
    ASSERT_GT(client.logon(1, "SYS", "syspw"), 0);
    // The clock went with the last process that had it.
    ASSERT_EQ("", host.value(1, "BEGIN SYS.LOCALDB_TEST.SET_CLOCK(TO_DATE('2030-01-01 00:00:00', "
                                      "'YYYY-MM-DD HH24:MI:SS'), FALSE); END;"));
    const std::string count = "SELECT count(*) FROM ua.ticks";
    ASSERT_EQ("", advance(client));
    ASSERT_TRUE(test::eventually([&] { return client.rows(1, count) == "rows 2" && client.rows(1, kSettled) == "rows 0 0"; }));

    host.killHard();
    ASSERT_EQ("", advance(client));
    EXPECT_TRUE(test::eventually([&] { return client.rows(1, count) == "rows 3"; }));
    EXPECT_TRUE(test::eventually([&] { return client.rows(1, kSettled) == "rows 0 0"; }));
    EXPECT_EQ("rows 3", client.rows(1, count));
    EXPECT_EQ("rows 1", client.rows(1, "SELECT count(*) FROM dba_jobs"));

    reopen();
    sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
}


// Thirty jobs fall due together, trial after trial, with four command-line processes logged on
// to the instance besides this one (the host) and with none: each job runs exactly once. Half of
// them repeat a day later, so a run that just ended leaves its job in place for a look at the
// queue that read it as due before; the other half run once and go.
// The jobs follow the real clock here, as every process would read the same one even without
// a host to share a test clock.
TEST_F(ProcessesJobQueue, JobsDueTogetherRunOnceWhateverTheProcessesOpen)
{
    sys->execute("BEGIN SYS.LOCALDB_TEST.CLEAR_CLOCK; END;");
    sys->execute("CREATE TABLE ua.runs (trial NUMBER, job NUMBER, at TIMESTAMP)");
    sys->execute("GRANT CREATE JOB TO UA");
    // Each process says it is logged on through a committed row, which needs no service host.
    sys->execute("CREATE TABLE ua.present (n NUMBER)");
    auto owner = Session::logon(instance, "UA", "pw");
    const struct {
        int processes;
        int trials;
    } cases[] = {{4, 15}, {0, 15}};
    int trial = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.processes) + " other processes");
        sys->execute("DELETE FROM ua.present");
        sys->execute("COMMIT");
        std::vector<std::unique_ptr<SqlProcess>> processes;
        for (int i = 0; i < c.processes; ++i) {
            processes.push_back(std::make_unique<SqlProcess>(db(), "UA", "pw"));
            processes.back()->send("insert into ua.present values (" + std::to_string(i) + ");\ncommit;\n");
        }
        ASSERT_TRUE(test::eventually([&] { return rows(*sys, "SELECT count(*) FROM ua.present") == std::to_string(c.processes); }));
        EXPECT_EQ(std::to_string(c.processes + 1), rows(*sys, "SELECT count(*) FROM v$session WHERE username = 'UA'"));
        for (int last = trial + c.trials; trial < last; ++trial) {
            SCOPED_TRACE("trial " + std::to_string(trial));
            owner->execute("DECLARE j BINARY_INTEGER; BEGIN FOR i IN 1 .. 30 LOOP "
                           "DBMS_JOB.SUBMIT(j, 'INSERT INTO ua.runs VALUES (" + std::to_string(trial) +
                           ", job, SYSTIMESTAMP); COMMIT;', SYSDATE, CASE MOD(i, 2) WHEN 0 THEN 'SYSDATE + 1' END); "
                           "END LOOP; COMMIT; END;");
            ASSERT_TRUE(test::eventually([&] {
                return rows(*sys, "SELECT (SELECT count(*) FROM dba_jobs WHERE last_date IS NULL) || ' ' || "
                                  "(SELECT count(*) FROM dba_jobs_running) FROM dual") == "0 0";
            })) << rows(*sys, "SELECT count(*) FROM dba_jobs WHERE last_date IS NULL");
            // A run started again from what a look read before the first run ended has ended too.
            ASSERT_TRUE(queueSettled());
            EXPECT_EQ("30 30", rows(*sys, "SELECT count(*) || ' ' || count(DISTINCT job) FROM ua.runs WHERE trial = " +
                                              std::to_string(trial)));
            EXPECT_EQ("15 0", rows(*sys, "SELECT count(*) || ' ' || count(this_date) FROM dba_jobs"));
            owner->execute("BEGIN FOR j IN (SELECT job FROM user_jobs) LOOP DBMS_JOB.REMOVE(j.job); END LOOP; "
                           "COMMIT; END;");
        }
        for (auto &process : processes)
            EXPECT_EQ("exit 0", process->end());
    }
}

// A command-line run that ends while a job of its own is running: the run ends normally, not
// by a signal, with the job stopped first and recorded as failed; it is retried as any failed
// job is, a minute after the cut-off run began.
class JobsAtProcessEnd : public ProcessesJobQueue {
protected:
    void SetUp() override
    {
        ProcessesJobQueue::SetUp();
        sys->execute("CREATE TABLE ua.starts (at TIMESTAMP)");
        sys->execute("CREATE TABLE ua.notes (n NUMBER)");
        sys->execute("GRANT CREATE JOB TO UA");
        sys->execute("GRANT EXECUTE ON SYS.DBMS_LOCK TO UA");
        // This process leaves, so that the command-line runs host the queue themselves.
        sys.reset();
        instance->close();
        instance.reset();
    }

    void reopen()
    {
        instance = Instance::open(db(), opening);
        sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    }

    // Runs `script` in a new `quvo_localdb sql` process as UA; how the process ended.
    std::string runScript(const std::string &script)
    {
        SqlProcess process(db(), "UA", "pw");
        process.send(script);
        return process.end();
    }

    // A job's text: one word of `what` in quotes doubled for DBMS_JOB.SUBMIT.
    static std::string submitScript(const std::string &what, const std::string &interval)
    {
        return "declare j binary_integer; begin dbms_job.submit(j, '" + what + "', sysdate, " + interval +
               "); commit; end;\n/\n";
    }
};

TEST_F(JobsAtProcessEnd, LongJobRunningAtExitIsRecordedFailedAndRunsAgain)
{
    // The first run records its start and then goes on calling built-in functions for ever;
    // a later run only records its start.
    const std::string what =
        "insert into ua.starts values (systimestamp); commit; "
        "declare n number; begin select count(*) into n from ua.starts; "
        "if n = 1 then loop select count(*) into n from (select level l from dual connect by level <= 20000) "
        "where upper(to_char(l)) like ''%7%'' and length(rpad(''x'', mod(l, 9) + 1)) > 0; end loop; end if; end;";
    const std::string waitForStart = "declare n number; begin for i in 1 .. 600 loop "
                                     "select count(*) into n from ua.starts; exit when n > 0; "
                                     "dbms_lock.sleep(0.05); end loop; end;\n/\n";
    EXPECT_EQ("exit 0", runScript(submitScript(what, "'sysdate + 1'") + waitForStart));

    reopen();
    EXPECT_EQ("1", rows(*sys, "SELECT count(*) FROM ua.starts"));
    // Failed once, not running, retried a minute after the cut-off run began.
    EXPECT_EQ("N|1|none|60", rows(*sys, "SELECT j.broken, j.failures, NVL(TO_CHAR(j.this_date), 'none'), "
                                       "ROUND((j.next_date - CAST(s.at AS DATE)) * 86400 / 10) * 10 "
                                       "FROM dba_jobs j, ua.starts s"));
    sys->execute("BEGIN SYS.LOCALDB_TEST.ADVANCE_CLOCK(61); END;");
    ASSERT_TRUE(eventually(*sys, "SELECT count(*) FROM dba_jobs WHERE last_date IS NOT NULL", "1"));
    EXPECT_EQ("2", rows(*sys, "SELECT count(*) FROM ua.starts"));
    EXPECT_EQ("N|0", rows(*sys, "SELECT broken, failures FROM dba_jobs"));
}

// Many short runs, four at a time, each submitting a job that is still starting, running or
// recording its end when the run's script ends, and each finding older jobs due as it opens
// the instance: no run ends by a signal, and every job left is due again. Whichever run holds
// the instance longest hosts the queue, and the others hand it on as they end.
TEST_F(JobsAtProcessEnd, ShortRunsEndingWhileJobsRunAllEndNormally)
{
    const std::string what = "declare n number; begin select count(*) into n from "
                             "(select level l from dual connect by level <= 3000) "
                             "where upper(to_char(l)) like ''%7%''; insert into ua.notes values (n); end;";
    const std::string script = submitScript(what, "null") + "select count(*) from ua.notes;\n";
    constexpr int kStreams = 4;
    constexpr int kRunsEach = 60;
    std::vector<std::map<std::string, int>> endings(kStreams);
    std::vector<std::thread> streams;
    for (int stream = 0; stream < kStreams; ++stream)
        streams.emplace_back([&, stream] {
            for (int run = 0; run < kRunsEach; ++run)
                ++endings[stream][runScript(script)];
        });
    for (std::thread &stream : streams)
        stream.join();
    for (const auto &ended : endings)
        EXPECT_EQ((std::map<std::string, int>{{"exit 0", kRunsEach}}), ended);

    reopen();
    // The clock stops, so that once the jobs due now have run none falls due meanwhile.
    sys->execute("BEGIN SYS.LOCALDB_TEST.SET_CLOCK(SYSDATE, FALSE); END;");
    ASSERT_TRUE(test::eventually([&] { return settled(*sys); }));
    ASSERT_TRUE(queueSettled());
    // A run cut off was recorded as failed; one cut off before it began is simply due again.
    EXPECT_EQ("0", rows(*sys, "SELECT count(*) FROM dba_jobs WHERE broken = 'Y' OR failures > 1 "
                              "OR this_date IS NOT NULL"));
    EXPECT_EQ(std::to_string(kStreams * kRunsEach),
              rows(*sys, "SELECT (SELECT count(*) FROM ua.notes) + (SELECT count(*) FROM dba_jobs) FROM dual"));
}

// A repeating scheduler job is running when another process logs on: the newcomer is a client
// of the host, so it neither takes the run for one an instance start left open nor starts
// the job a second time.
TEST_F(ProcessesJobQueue, RunningSchedulerJobIsNotStartedAgainWhenAProcessLogsOn)
{
    sys->execute("CREATE TABLE ua.starts (at DATE)");
    sys->execute("GRANT CREATE JOB TO UA");
    auto owner = Session::logon(instance, "UA", "pw");
    // Each run records its start, then waits for a message before it ends.
    owner->execute("BEGIN DBMS_SCHEDULER.CREATE_JOB(job_name => 'HOLD', job_type => 'PLSQL_BLOCK', "
                   "job_action => 'DECLARE s INTEGER; BEGIN INSERT INTO ua.starts VALUES (SYSDATE); COMMIT; "
                   "s := DBMS_PIPE.RECEIVE_MESSAGE(''HOLD_GO'', 120); END;', "
                   "start_date => SYSTIMESTAMP, repeat_interval => 'FREQ=MINUTELY', enabled => TRUE); END;");
    const std::string job = "SELECT state || ' ' || run_count FROM user_scheduler_jobs WHERE job_name = 'HOLD'";
    ASSERT_TRUE(test::eventually([&] { return rows(*owner, "SELECT count(*) FROM ua.starts") == "1"; }));
    ASSERT_EQ("RUNNING 0", rows(*owner, job));

    Peer peer(db());
    ASSERT_GT(peer.logon(1, "UA", "pw"), 0);
    ASSERT_GT(peer.logon(2, "SYS", "syspw"), 0);
    // What a second queue would have done by now: taken the open run as left over by a
    // stopped instance and started it again.
    const std::string jobSessions = "SELECT count(*) FROM v$session WHERE module = 'DBMS_SCHEDULER'";
    EXPECT_EQ("rows RUNNING 0", peer.rows(1, job));
    EXPECT_EQ("rows 1", peer.rows(2, jobSessions));

    // The run ends on the message; the next one is due a minute later on the stopped clock.
    owner->execute("DECLARE s INTEGER; BEGIN DBMS_PIPE.PACK_MESSAGE('go'); s := DBMS_PIPE.SEND_MESSAGE('HOLD_GO'); END;");
    ASSERT_TRUE(test::eventually([&] { return rows(*owner, job) == "SCHEDULED 1"; })) << rows(*owner, job);
    EXPECT_TRUE(test::eventually([&] { return peer.rows(2, jobSessions) == "rows 0"; }));
    EXPECT_EQ("1", rows(*owner, "SELECT count(*) FROM ua.starts"));
    owner->execute("BEGIN DBMS_SCHEDULER.DROP_JOB('HOLD', TRUE); END;");
}

}  // namespace
}  // namespace localdb::test
