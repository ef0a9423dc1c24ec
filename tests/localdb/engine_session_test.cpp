#include "engine_fixture.h"

#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <thread>

namespace localdb::test {

TEST_F(EngineTest, LogonChecksPasswordPrivilegeAndMode)
{
    sys->execute("CREATE USER nobody IDENTIFIED BY pw");
    sys->execute("CREATE USER locked IDENTIFIED BY pw ACCOUNT LOCK");
    sys->execute("GRANT CREATE SESSION TO locked");
    struct Case {
        const char *user;
        const char *password;
        ConnectMode mode;
        int code;
    } cases[] = {
        {"SYSTEM", "wrong", ConnectMode::Normal, 1017},
        {"GHOST", "pw", ConnectMode::Normal, 1017},
        {"nobody", "pw", ConnectMode::Normal, 1045},
        {"SYS", "syspw", ConnectMode::Normal, 28009},
        {"system", "syspw", ConnectMode::SysDba, 1031},
        {"system", "syspw", ConnectMode::SysOper, 1031},
        {"SYS", "syspw", ConnectMode::SysOper, 0},
        {"SYS", "wrong", ConnectMode::SysOper, 1017},
        {"system", "syspw", ConnectMode::Normal, 0},
        {"locked", "pw", ConnectMode::Normal, 28000},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.user);
        int code = 0;
        try {
            Session::logon(instance, c.user, c.password, c.mode);
        } catch (const Error &error) {
            code = error.code();
        }
        EXPECT_EQ(code, c.code);
    }
    auto stored = rows(*sys, "SELECT count(*) FROM sys.dba_users WHERE username = 'NOBODY' AND password IS NULL");
    EXPECT_EQ(stored, "1");
}

TEST_F(EngineTest, SysoperSessionActsAsPublic)
{
    sys->execute("CREATE USER op IDENTIFIED BY pw");
    sys->execute("GRANT SYSOPER TO op");
    auto op = Session::logon(instance, "OP", "pw", ConnectMode::SysOper);
    EXPECT_EQ(rows(*op, "SELECT user FROM dual"), "PUBLIC");
    EXPECT_EQ(rows(*op, "SELECT sys_context('USERENV', 'ISDBA') FROM dual"), "FALSE");
}

TEST_F(EngineTest, SessionsAreListedInVSession)
{
    auto zelk = makeUser("ZELK");
    std::string sid = std::to_string(zelk->sid());
    EXPECT_EQ(rows(*sys, "SELECT username, status, schemaname FROM v$session WHERE sid = " + sid), "ZELK|INACTIVE|ZELK");
    EXPECT_EQ(rows(*sys, "SELECT status, last_call_et FROM gv$session WHERE user# = uid"), "ACTIVE|0");
    // LOGON_TIME is a DATE: the session is found again by the time read back as text.
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM v$session s WHERE sid = " + sid +
                             " AND logon_time = (SELECT to_date(to_char(logon_time, 'DD.MM.YYYY HH24:MI:SS'), "
                             "'DD.MM.YYYY HH24:MI:SS') FROM v$session WHERE sid = s.sid)"),
              "1");
    zelk->execute("CREATE TABLE t (id NUMBER)");
    zelk->execute("INSERT INTO t VALUES (1)");
    rows(*zelk, "SELECT * FROM t");
    EXPECT_EQ(rows(*sys, "SELECT block_gets, consistent_gets, block_changes FROM v$sess_io WHERE sid = " + sid), "3|1|1");
    zelk->logoff();
    EXPECT_EQ(rows(*sys, "SELECT count(*) FROM v$session WHERE sid = " + sid), "0");
}

TEST_F(EngineTest, ReaderSeesOnlyCommittedRows)
{
    auto writer = makeUser("W");
    writer->execute("CREATE TABLE t (id NUMBER)");
    writer->execute("GRANT SELECT ON t TO PUBLIC");
    auto reader = makeUser("R");
    writer->execute("INSERT INTO t VALUES (1)");
    EXPECT_TRUE(writer->inTransaction());
    EXPECT_EQ(rows(*reader, "SELECT count(*) FROM w.t"), "0");
    EXPECT_EQ(rows(*writer, "SELECT count(*) FROM t"), "1");
    writer->commit();
    EXPECT_FALSE(writer->inTransaction());
    EXPECT_EQ(rows(*reader, "SELECT count(*) FROM w.t"), "1");
}

// A result its client promised to read to the end before the next call reads on the
// session's own connection; a call that comes first all the same finds the connection free
// and leaves the result its rows of the moment it opened.
TEST_F(EngineTest, AResultReadToTheEndKeepsItsRowsWhenACallComesFirst)
{
    auto owner = makeUser("W");
    owner->execute("CREATE TABLE t (id NUMBER)");
    owner->execute("GRANT ALL ON t TO PUBLIC");
    for (int id = 1; id <= 5; ++id)
        owner->execute("INSERT INTO t VALUES (" + std::to_string(id) + ")");
    owner->commit();
    auto other = makeUser("O");
    // The rows in the order they come: without ORDER BY, so that SQLite steps the table
    // itself instead of sorting it all at the first fetch.
    const auto fetchRest = [](Statement &query) {
        std::string out;
        std::vector<Value> row;
        while (query.fetch(row))
            out += displayText(row[0], FunctionContext()) + " ";
        return out;
    };
    struct Case {
        const char *name;
        std::function<void()> meanwhile;
    } cases[] = {
        {"the same session changes and commits",
         [&] {
             EXPECT_EQ(owner->execute("DELETE FROM t WHERE id > 2"), 3);
             owner->commit();
         }},
        {"the same session rolls back", [&] { owner->rollback(); }},
        {"another session commits", [&] {
             other->execute("UPDATE w.t SET id = id * 10");
             other->commit();
         }},
        {"the same session reads another result", [&] { EXPECT_EQ(rows(*owner, "SELECT count(*) FROM t"), "5"); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        owner->execute("DELETE FROM t");
        for (int id = 1; id <= 5; ++id)
            owner->execute("INSERT INTO t VALUES (" + std::to_string(id) + ")");
        owner->commit();
        auto query = owner->prepare("SELECT id FROM t");
        query->setReadToEndBeforeNextCall(true);
        query->execute();
        std::vector<Value> row;
        ASSERT_TRUE(query->fetch(row));
        EXPECT_EQ(displayText(row[0], FunctionContext()), "1");
        c.meanwhile();
        EXPECT_EQ(fetchRest(*query), "2 3 4 5 ");
    }
    // A row that fails while the rest are read for the call that came first fails its own
    // fetch, after the rows before it.
    auto failing = owner->prepare("SELECT 10 / (id - 3) FROM t");
    failing->setReadToEndBeforeNextCall(true);
    failing->execute();
    std::vector<Value> first;
    ASSERT_TRUE(failing->fetch(first));
    EXPECT_EQ(displayText(first[0], FunctionContext()), "-5");
    owner->commit();
    ASSERT_TRUE(failing->fetch(first));
    EXPECT_EQ(displayText(first[0], FunctionContext()), "-10");
    int code = 0;
    try {
        failing->fetch(first);
    } catch (const Error &error) {
        code = error.code();
    }
    EXPECT_EQ(code, 1476);
    failing.reset();
    // Read to its end first, the result leaves nothing behind for the next call.
    owner->execute("DELETE FROM t WHERE id > 2");
    owner->commit();
    auto query = owner->prepare("SELECT id FROM t");
    query->setReadToEndBeforeNextCall(true);
    query->execute();
    EXPECT_EQ(fetchRest(*query), "1 2 ");
    EXPECT_EQ(owner->execute("INSERT INTO t VALUES (3)"), 1);
    owner->commit();
    EXPECT_EQ(rows(*other, "SELECT count(*) FROM w.t"), "3");
}

TEST_F(EngineTest, SecondWriterWaitsThenFailsAndNowaitFailsAtOnce)
{
    auto first = makeUser("A");
    first->execute("CREATE TABLE t (id NUMBER)");
    first->execute("GRANT ALL ON t TO PUBLIC");
    auto second = makeUser("B");
    first->execute("INSERT INTO t VALUES (1)");
    second->setBusyTimeoutMs(300);
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf(*second, "INSERT INTO a.t VALUES (2)"), 54);
    auto waited = std::chrono::steady_clock::now() - started;
    EXPECT_GE(waited, std::chrono::milliseconds(250));
    // NOWAIT fails at once: far sooner than the busy timeout, however loaded the machine.
    second->setBusyTimeoutMs(600000);
    started = std::chrono::steady_clock::now();
    EXPECT_EQ(errorOf(*second, "LOCK TABLE a.t IN EXCLUSIVE MODE NOWAIT"), 54);
    EXPECT_EQ(errorOf(*second, "SELECT * FROM a.t FOR UPDATE NOWAIT"), 54);
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
    // A break ends the wait for the lock at once.
    std::thread breaker([&] {
        EXPECT_TRUE(isRunningCall(*second));
        second->breakExecution();
    });
    EXPECT_EQ(errorOf(*second, "INSERT INTO a.t VALUES (2)"), 1013);
    breaker.join();
    first->rollback();
    EXPECT_EQ(second->execute("INSERT INTO a.t VALUES (2)"), 1);
}

TEST_F(EngineTest, SessionsRunInParallelThreads)
{
    auto owner = makeUser("ZELK");
    owner->execute("CREATE TABLE t (worker NUMBER, n NUMBER)");
    owner->execute("GRANT SELECT, INSERT ON t TO PUBLIC");
    std::vector<std::thread> workers;
    std::atomic<int> failures{0};
    std::mutex errorMutex;
    std::string firstError;
    std::vector<std::shared_ptr<Session>> sessions;
    for (int w = 0; w < 4; ++w)
        sessions.push_back(Session::logon(instance, "ZELK", "pw"));
    for (int w = 0; w < 4; ++w) {
        auto session = sessions[w];
        workers.emplace_back([session, w, &failures, &errorMutex, &firstError] {
            try {
                auto insert = session->prepare("INSERT INTO t VALUES (:w, :n)");
                for (int i = 0; i < 50; ++i) {
                    insert->bind("W", Value::integer(w));
                    insert->bind("N", Value::integer(i));
                    insert->execute();
                    session->commit();
                    rows(*session, "SELECT count(*) FROM t");
                }
            } catch (const Error &error) {
                ++failures;
                std::lock_guard lock(errorMutex);
                if (firstError.empty())
                    firstError = error.what();
            }
        });
    }
    for (std::thread &worker : workers)
        worker.join();
    EXPECT_EQ(failures.load(), 0) << firstError;
    EXPECT_EQ(rows(*owner, "SELECT count(*), count(DISTINCT worker) FROM t"), "200|4");
}

// Commits go to the write-ahead log frame by frame; what a commit wrote must be whole on disk
// when it returns: a copy of the files taken then (as a crash would leave them, the log not
// yet copied back) opens with every committed row and none of the open transaction's.
TEST_F(EngineTest, CommittedRowsSurviveACrashCopyOfTheFiles)
{
    auto owner = makeUser("ZELK");
    owner->execute("CREATE TABLE t (n NUMBER, text VARCHAR2(4000))");
    auto insert = owner->prepare("INSERT INTO t VALUES (:n, :text)");
    for (int i = 1; i <= 300; ++i) {
        insert->bind("N", Value::integer(i));
        insert->bind("TEXT", Value::text(std::string(size_t(i * 13 % 3000), char('a' + i % 26))));
        insert->execute();
        owner->commit();
    }
    owner->execute("INSERT INTO t VALUES (-1, 'not committed')");

    const std::filesystem::path copy = folder + "/copy";
    std::filesystem::create_directories(copy);
    for (const auto &entry : std::filesystem::directory_iterator(folder + "/db")) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("instance.db", 0) == 0 && name.find("-shm") == std::string::npos)
            std::filesystem::copy_file(entry.path(), copy / name);
    }
    ASSERT_TRUE(std::filesystem::exists(copy / "instance.db-wal")) << "the log was not copied back yet";
    auto reopened = Instance::open(copy.string());
    auto reader = Session::logon(reopened, "ZELK", "pw");
    EXPECT_EQ(rows(*reader, "SELECT count(*), sum(n), sum(length(text)) FROM t"),
              rows(*owner, "SELECT count(*), sum(n), sum(length(text)) FROM t WHERE n > 0"));
    reader.reset();
    reopened->close();
}

TEST_F(EngineTest, SavepointsUndoPartOfTheTransaction)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER)");
    zelk->execute("INSERT INTO t VALUES (1)");
    zelk->execute("SAVEPOINT one");
    zelk->execute("INSERT INTO t VALUES (2)");
    zelk->rollbackTo("ONE");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM t"), "1");
    EXPECT_EQ(errorOf(*zelk, "ROLLBACK TO nowhere"), 1086);
    zelk->execute("ROLLBACK");
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM t"), "0");
    // DDL commits what went before it.
    zelk->execute("INSERT INTO t VALUES (3)");
    zelk->execute("CREATE TABLE u (id NUMBER)");
    zelk->rollback();
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM t"), "1");
}

TEST_F(EngineTest, OpenCursorKeepsItsRowsWhileTheSessionUpdatesAndCommits)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER, v NUMBER)");
    for (int i = 1; i <= 3; ++i)
        zelk->execute("INSERT INTO t VALUES (" + std::to_string(i) + ", 0)");
    zelk->commit();
    auto query = zelk->prepare("SELECT id, v FROM t ORDER BY id");
    query->execute();
    std::vector<Value> row;
    std::string seen;
    while (query->fetch(row)) {
        seen += std::to_string(row[1].asNumber().integer);
        zelk->execute("UPDATE t SET v = v + 10");
        zelk->execute("DELETE FROM t WHERE id = 3");
        zelk->commit();
    }
    EXPECT_EQ(seen, "000");
    EXPECT_EQ(rows(*zelk, "SELECT sum(v) FROM t"), "60");
}

// Whatever the transaction holds when a cursor opens (nothing, only the write lock, changes of
// its own), the cursor shows the rows of that moment: not the session's later changes, its
// commit or rollback, nor what another session commits afterwards.
TEST_F(EngineTest, CursorShowsTheRowsOfItsOpenWhateverTheTransactionHeld)
{
    struct Case {
        const char *name;
        std::vector<std::string> before;
        const char *query;
        const char *expected;
        bool commits;
    };
    const std::vector<Case> cases = {
        {"no transaction", {}, "SELECT id, v FROM t", "1:0 2:0 3:0", true},
        {"only the write lock", {"LOCK TABLE t IN EXCLUSIVE MODE NOWAIT"}, "SELECT id, v FROM t",
         "1:0 2:0 3:0", true},
        {"only the write lock, rolled back", {"LOCK TABLE t IN EXCLUSIVE MODE"}, "SELECT id, v FROM t",
         "1:0 2:0 3:0", false},
        {"a change of its own", {"UPDATE t SET v = 5 WHERE id = 2"}, "SELECT id, v FROM t",
         "1:0 2:5 3:0", true},
        {"a change in another table", {"INSERT INTO other VALUES (1)"}, "SELECT id, v FROM t",
         "1:0 2:0 3:0", false},
        {"a change undone to a savepoint", {"SAVEPOINT s", "DELETE FROM t WHERE id = 1", "ROLLBACK TO s"},
         "SELECT id, v FROM t", "1:0 2:0 3:0", true},
        {"FOR UPDATE", {"LOCK TABLE t IN EXCLUSIVE MODE"}, "SELECT id, v FROM t FOR UPDATE",
         "1:0 2:0 3:0", true},
    };
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE other (id NUMBER)");
    zelk->execute("CREATE TABLE t (id NUMBER, v NUMBER)");
    zelk->execute("GRANT INSERT ON t TO PUBLIC");
    auto other = makeUser("OTHER");
    // The queries have no ORDER BY, whose sort would read every row at the first fetch anyway.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        zelk->execute("DELETE FROM t");
        for (int i = 1; i <= 3; ++i)
            zelk->execute("INSERT INTO t VALUES (" + std::to_string(i) + ", 0)");
        zelk->commit();
        for (const std::string &statement : c.before)
            zelk->execute(statement);
        auto query = zelk->prepare(c.query);
        query->execute();
        std::vector<Value> row;
        std::string seen;
        const auto show = [&] {
            seen += (seen.empty() ? "" : " ") + std::to_string(row[0].asNumber().integer) + ":" +
                    std::to_string(row[1].asNumber().integer);
        };
        ASSERT_TRUE(query->fetch(row));
        show();
        zelk->execute("UPDATE t SET v = v + 10");
        zelk->execute("INSERT INTO t VALUES (4, 0)");
        zelk->execute("DELETE FROM t WHERE id = 3");
        c.commits ? zelk->commit() : zelk->rollback();
        other->execute("INSERT INTO zelk.t VALUES (5, 0)");
        other->commit();
        while (query->fetch(row))
            show();
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(rows(*zelk, "SELECT id FROM t ORDER BY id"), c.commits ? "1\n2\n4\n5" : "1\n2\n3\n5");
    }
}

// The refresher's pattern: the block locks the table, then a cursor over it runs while the
// loop inserts into the same table; the loop sees only the rows of the cursor's open, and a
// cursor opened after the inserts sees them.
TEST_F(EngineTest, CursorInALockedTransactionDoesNotSeeTheRowsItsLoopInserts)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE t (id NUMBER)");
    for (int i = 1; i <= 3; ++i)
        zelk->execute("INSERT INTO t VALUES (" + std::to_string(i) + ")");
    zelk->commit();
    zelk->execute("CREATE TABLE seen (n NUMBER, after_inserts NUMBER)");
    zelk->execute(
        "DECLARE\n"
        "  CURSOR c IS SELECT id FROM t;\n"
        "  n INTEGER := 0;\n"
        "BEGIN\n"
        "  LOCK TABLE t IN EXCLUSIVE MODE NOWAIT;\n"
        "  FOR r IN c LOOP\n"
        "    EXIT WHEN r.id > 1000;\n"
        "    INSERT INTO t VALUES (r.id + 100);\n"
        "    n := n + 1;\n"
        "  END LOOP;\n"
        "  INSERT INTO seen SELECT n, count(*) FROM t;\n"
        "END;");
    EXPECT_EQ(rows(*zelk, "SELECT n, after_inserts FROM seen"), "3|6");
    zelk->rollback();
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM t"), "3");
}

TEST_F(EngineTest, LargeQueryReturnsFirstRowLazilyAndBreakStopsIt)
{
    auto zelk = makeUser("ZELK");
    zelk->execute("CREATE TABLE big (id NUMBER, pad VARCHAR2(20))");
    zelk->execute("INSERT INTO big VALUES (1, 'x')");
    // Double the table up to 2^20 rows.
    for (int i = 0; i < 20; ++i)
        zelk->execute("INSERT INTO big SELECT id + (SELECT count(*) FROM big), pad FROM big");
    zelk->commit();
    // The first row comes from a scan that has not read the rest: far sooner than a scan of
    // every row. The best of three tries of each counts, so that a pause of a busy machine
    // does not decide.
    std::vector<Value> row;
    auto firstRow = std::chrono::steady_clock::duration::max();
    auto fullScan = std::chrono::steady_clock::duration::max();
    for (int i = 0; i < 3; ++i) {
        auto started = std::chrono::steady_clock::now();
        auto query = zelk->prepare("SELECT id, pad FROM big");
        query->execute();
        ASSERT_TRUE(query->fetch(row));
        firstRow = std::min(firstRow, std::chrono::steady_clock::now() - started);
        query->cursor()->close();
        started = std::chrono::steady_clock::now();
        EXPECT_EQ(rows(*zelk, "SELECT count(pad) FROM big"), "1048576");
        fullScan = std::min(fullScan, std::chrono::steady_clock::now() - started);
    }
    EXPECT_LT(firstRow * 10, fullScan);

    auto slow = zelk->prepare("SELECT count(*) FROM big a, big b WHERE a.id = b.id + 0.5");
    std::thread breaker([&] {
        EXPECT_TRUE(isRunningCall(*zelk));
        zelk->breakExecution();
    });
    int code = 0;
    try {
        slow->execute();
        slow->fetch(row);
    } catch (const Error &error) {
        code = error.code();
    }
    breaker.join();
    EXPECT_EQ(code, 1013);
    // The session stays usable after the break.
    EXPECT_EQ(rows(*zelk, "SELECT count(*) FROM big WHERE id <= 10"), "10");
}

}  // namespace localdb::test
