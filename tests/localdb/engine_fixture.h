#pragma once
// A fresh instance in a temporary folder per test, with helpers that run SQL and show
// results as text the way the command-line tool prints them.
#include "localdb/functions/functions.h"
#include "localdb/instance/test_hooks.h"
#include "localdb/localdb.h"
#include "support/eventually.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace localdb::test {

using suite::eventually;

class EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/localdb_engine_XXXXXX";
        folder = mkdtemp(pattern);
        instance = Instance::create(folder + "/db", "syspw", {.open = opening});
        sys = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
    }

    void TearDown() override
    {
        sys.reset();
        instance->close();
        instance.reset();
        std::filesystem::remove_all(folder);
    }

    // The instance again, as the fixture opened it, after a test closed it.
    void reopen() { instance = Instance::open(folder + "/db", opening); }

    // Creates a user with CONNECT and RESOURCE (and what an application schema is usually
    // given besides) and logs on as that user.
    std::shared_ptr<Session> makeUser(const std::string &name, const std::string &password = "pw")
    {
        sys->execute("CREATE USER " + name + " IDENTIFIED BY " + password);
        sys->execute("GRANT CONNECT, RESOURCE, CREATE VIEW, CREATE SYNONYM, CREATE JOB TO " + name);
        return Session::logon(instance, name, password);
    }

    // All rows of a query, values joined by "|", rows by "\n".
    static std::string rows(Session &session, const std::string &sql, const std::vector<std::pair<std::string, Value>> &binds = {})
    {
        auto statement = session.prepare(sql);
        for (const auto &[name, value] : binds)
            statement->bind(name, value);
        statement->execute();
        FunctionContext context;
        context.nlsDateFormat = session.nlsDateFormat();
        std::string out;
        std::vector<Value> row;
        while (statement->fetch(row)) {
            if (!out.empty())
                out += "\n";
            for (size_t i = 0; i < row.size(); ++i)
                out += (i ? "|" : "") + displayText(row[i], context);
        }
        return out;
    }

    // DBMS_OUTPUT's lines of a block, joined by "\n".
    static std::string blockOutput(Session &session, const std::string &block)
    {
        session.execute("begin dbms_output.enable(null); end;");
        session.execute(block);
        std::string out;
        for (const std::string &line : session.takeServerOutput())
            out += (out.empty() ? "" : "\n") + line;
        return out;
    }

    // Polls `query` until it gives `expected`.
    static bool eventually(Session &session, const std::string &query, const std::string &expected)
    {
        return test::eventually([&] { return rows(session, query) == expected; });
    }

    // Waits until `session` is inside a call (ACTIVE in V$SESSION), watched from a session of
    // its own since the busy one cannot answer. A break sent before the call starts is
    // cleared by that start, so a test breaks a call only once this has returned true.
    bool isRunningCall(Session &session)
    {
        auto watcher = Session::logon(instance, "SYS", "syspw", ConnectMode::SysDba);
        return eventually(*watcher, "SELECT status FROM v$session WHERE sid = " + std::to_string(session.sid()),
                          "ACTIVE");
    }

    // Returns once the job queue has looked for due jobs after this call and the jobs it started
    // have ended: a job that has not run by then was not going to.
    bool queueSettled() { return test_hooks::settleJobQueue(*instance); }

    // The Oracle error code a statement fails with (0 when it succeeds).
    static int errorOf(Session &session, const std::string &sql)
    {
        try {
            auto statement = session.prepare(sql);
            statement->execute();
            if (statement->kind() == StatementKind::Query) {
                std::vector<Value> row;
                while (statement->fetch(row)) {
                }
            }
        } catch (const Error &error) {
            return error.code();
        }
        return 0;
    }

    // The message a statement fails with ("" when it succeeds).
    static std::string failure(Session &session, const std::string &sql)
    {
        try {
            session.execute(sql);
        } catch (const Error &error) {
            return error.message();
        }
        return "";
    }

    // How the instance is opened: a fixture whose tests drive SYS.LOCALDB_TEST asks for the
    // test hooks in its constructor.
    OpenOptions opening;
    std::string folder;
    std::shared_ptr<Instance> instance;
    std::shared_ptr<Session> sys;
};

}  // namespace localdb::test
