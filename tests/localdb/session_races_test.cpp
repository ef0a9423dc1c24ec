// Four sessions of one instance at work in threads while another thread breaks their calls,
// closes their open cursors and kills them: every call ends in a row, a commit or one of the
// errors those actions cause, and the instance stays whole.
#include "engine_fixture.h"

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

namespace localdb::test {
namespace {

// What another thread may do to a call: break it (ORA-01013), close its cursor (ORA-01001),
// kill its session (ORA-00028, then ORA-01012), or hold the write lock a moment (ORA-00054
// after the session's busy wait, kept short here).
const std::set<int> expectedCodes = {1013, 1001, 28, 1012, 54};

// One worker's session and the cursor it is reading, which the racer may close.
struct Worker {
    std::mutex mutex;
    std::shared_ptr<Session> session;
    std::shared_ptr<Cursor> cursor;
    int commits = 0;          // inserts whose commit returned
    int failedCommits = 0;    // inserts whose commit failed: each may or may not be in the table
    std::atomic<int> round{0};  // the round the worker is in
    std::vector<std::string> unexpected;

    std::shared_ptr<Session> current()
    {
        std::lock_guard lock(mutex);
        return session;
    }
    void publish(std::shared_ptr<Cursor> open)
    {
        std::lock_guard lock(mutex);
        cursor = std::move(open);
    }
    std::shared_ptr<Cursor> takeCursor()
    {
        std::lock_guard lock(mutex);
        return std::exchange(cursor, nullptr);
    }
};

class SessionRaces : public EngineTest {
protected:
    static constexpr int rounds = 150;

    void SetUp() override
    {
        EngineTest::SetUp();
        auto owner = makeUser("ZELK");
        owner->execute("CREATE TABLE t (id NUMBER, pad VARCHAR2(20))");
        owner->execute("INSERT INTO t VALUES (1, 'x')");
        for (int i = 0; i < 14; ++i)
            owner->execute("INSERT INTO t SELECT id + (SELECT count(*) FROM t), pad FROM t");
        owner->commit();
        owner->execute("CREATE TABLE log (worker NUMBER, round NUMBER)");
    }

    std::shared_ptr<Session> logOn()
    {
        auto session = Session::logon(instance, "ZELK", "pw");
        session->setBusyTimeoutMs(2000);
        return session;
    }

    void work(Worker &worker, int number)
    {
        for (int round = 0; round < rounds; ++round) {
            worker.round = round;
            const int code = errorOf([&] {
                std::shared_ptr<Session> session = worker.current();
                readSome(worker, *session);
                insertAndCommit(worker, *session, number, round);
            });
            if (code != 0 && !expectedCodes.count(code))
                worker.unexpected.push_back("round: ORA-" + std::to_string(code));
            // The killed session still holds its object here: logging on again must not
            // wait for anything it had begun.
            if (code == 28 || code == 1012) {
                std::shared_ptr<Session> again;
                if (const int failed = errorOf([&] { again = logOn(); }))
                    worker.unexpected.push_back("logon: ORA-" + std::to_string(failed));
                std::lock_guard lock(worker.mutex);
                if (again)
                    worker.session = std::move(again);
            }
        }
        worker.publish(nullptr);
    }

    static int errorOf(const std::function<void()> &action)
    {
        try {
            action();
        } catch (const Error &error) {
            return error.code();
        }
        return 0;
    }
    using EngineTest::errorOf;

    static void readSome(Worker &worker, Session &session)
    {
        auto query = session.prepare("SELECT id, pad FROM t WHERE id > :low ORDER BY pad DESC, id");
        query->bind("LOW", Value::integer(0));
        query->execute();
        worker.publish(query->cursor());
        std::vector<Value> row;
        for (int i = 0; i < 300 && query->fetch(row); ++i) {
        }
    }

    static void insertAndCommit(Worker &worker, Session &session, int number, int round)
    {
        auto insert = session.prepare("INSERT INTO log VALUES (:w, :r)");
        insert->bind("W", Value::integer(number));
        insert->bind("R", Value::integer(round));
        insert->execute();
        try {
            session.commit();
        } catch (const Error &) {
            ++worker.failedCommits;
            throw;
        }
        ++worker.commits;
    }

    // Breaks, closes a cursor or kills, in turn over the workers, until they are done. A
    // worker's odd rounds are raced and its even ones left alone: raced every round, a fast
    // racer interrupts every one of them and no work is ever done.
    void race(std::vector<Worker> &workers, const std::atomic<int> &running)
    {
        for (unsigned turn = 0; running > 0; ++turn) {
            Worker &worker = workers[turn % workers.size()];
            if (worker.round % 2 == 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(50));
                continue;
            }
            switch (turn % 7) {
            case 0:
            case 3:
                worker.current()->breakExecution();
                break;
            case 6:
                kill(*worker.current());
                break;
            default:
                if (std::shared_ptr<Cursor> cursor = worker.takeCursor())
                    cursor->close();
            }
            std::this_thread::sleep_for(std::chrono::microseconds(50));
        }
    }

    void kill(Session &victim)
    {
        const std::string id = "'" + std::to_string(victim.sid()) + "," + std::to_string(victim.serial()) + "'";
        // ORA-00030: the victim has just logged off or been killed.
        const int code = errorOf(*sys, "ALTER SYSTEM KILL SESSION " + id + " IMMEDIATE");
        EXPECT_TRUE(code == 0 || code == 30) << code;
    }
};

TEST_F(SessionRaces, BreakKillAndCursorCloseRaceWithFourSessions)
{
    std::vector<Worker> workers(4);
    for (Worker &worker : workers)
        worker.session = logOn();
    std::atomic<int> running{static_cast<int>(workers.size())};
    std::vector<std::thread> threads;
    for (size_t i = 0; i < workers.size(); ++i) {
        threads.emplace_back([&, i] {
            work(workers[i], static_cast<int>(i));
            --running;
        });
    }
    race(workers, running);
    for (std::thread &thread : threads)
        thread.join();

    int commits = 0;
    int failedCommits = 0;
    for (Worker &worker : workers) {
        EXPECT_TRUE(worker.unexpected.empty()) << worker.unexpected.front();
        commits += worker.commits;
        failedCommits += worker.failedCommits;
        // Usable after a break or a closed cursor; a session killed at the very end says so.
        const int code = errorOf(*worker.current(), "SELECT count(*) FROM t");
        EXPECT_TRUE(code == 0 || code == 28) << code;
    }
    const int logged = std::stoi(rows(*sys, "SELECT count(*) FROM zelk.log"));
    EXPECT_GE(logged, commits);
    EXPECT_LE(logged, commits + failedCommits);
    EXPECT_GT(commits, 0);
}

}  // namespace
}  // namespace localdb::test
