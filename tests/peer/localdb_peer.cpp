// A second process on a local database instance for the tests of its service host. It holds
// numbered sessions and runs what its standard input says, each session's calls in a thread
// of their own so that a waiting call can be broken:
//   logon N USER PASSWORD      -> "N sid SID" or "N error CODE"
//   value N PLSQL              runs a block that sets :V -> "N value TEXT" or "N error CODE"
//   rows N QUERY               -> "N rows A|B,C|D" (rows joined by ',', columns by '|') or "N error CODE"
//   break N                    breaks the session's running call
//   quit                       logs every session off and ends
#include "localdb/localdb.h"

#include <iostream>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace localdb;

std::mutex g_output;

void say(int n, const std::string &text)
{
    std::lock_guard lock(g_output);
    std::cout << n << " " << text << std::endl;
}

std::string cellText(const Value &value)
{
    if (value.isNull())
        return "";
    if (value.type() == OraType::Number) {
        const Number &number = value.asNumber();
        return number.isInteger ? std::to_string(number.integer) : std::to_string(number.real);
    }
    return value.asText();
}

struct Slot {
    std::shared_ptr<Session> session;
    std::thread worker;

    void run(std::function<void()> work)
    {
        if (worker.joinable())
            worker.join();
        worker = std::thread(std::move(work));
    }
};

void value(int n, Session &session, const std::string &block)
{
    try {
        auto statement = session.prepare(block);
        statement->bind("V", Value::null(OraType::Varchar2));
        statement->execute();
        say(n, "value " + cellText(statement->boundValue("V")));
    } catch (const Error &error) {
        say(n, "error " + std::to_string(error.code()));
    }
}

void rows(int n, Session &session, const std::string &query)
{
    try {
        auto statement = session.prepare(query);
        statement->execute();
        std::string text;
        std::vector<Value> row;
        while (statement->fetch(row)) {
            if (!text.empty())
                text += ",";
            for (size_t i = 0; i < row.size(); ++i)
                text += (i ? "|" : "") + cellText(row[i]);
        }
        say(n, "rows " + text);
    } catch (const Error &error) {
        say(n, "error " + std::to_string(error.code()));
    }
}

}  // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::cerr << "usage: localdb_peer DIR\n";
        return 2;
    }
    const ServiceThreads serviceThreads;
    // A test drives the instance's hooks through any of its processes (the clock among them).
    std::shared_ptr<Instance> instance = Instance::open(argv[1], {.testHooks = true});
    std::map<int, Slot> slots;
    std::string line;
    while (std::getline(std::cin, line)) {
        std::istringstream words(line);
        std::string command;
        int n = 0;
        words >> command >> n;
        std::string rest;
        std::getline(words >> std::ws, rest);
        Slot &slot = slots[n];
        if (command == "logon") {
            std::istringstream parts(rest);
            std::string user, password;
            parts >> user >> password;
            try {
                slot.session = Session::logon(instance, user, password,
                                              user == "SYS" ? ConnectMode::SysDba : ConnectMode::Normal);
                say(n, "sid " + std::to_string(slot.session->sid()));
            } catch (const Error &error) {
                say(n, "error " + std::to_string(error.code()));
            }
        } else if (command == "value" && slot.session) {
            slot.run([n, session = slot.session, rest] { value(n, *session, rest); });
        } else if (command == "rows" && slot.session) {
            slot.run([n, session = slot.session, rest] { rows(n, *session, rest); });
        } else if (command == "break" && slot.session) {
            slot.session->breakExecution();
        } else if (command == "quit") {
            break;
        }
    }
    for (auto &[n, slot] : slots)
        if (slot.worker.joinable())
            slot.worker.join();
    return 0;
}
