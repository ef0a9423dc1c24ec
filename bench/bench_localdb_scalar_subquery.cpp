// A correlated scalar subquery per row (a look-up by key in the select list) through the front
// end, which checks that each subquery gives at most one row, against the same query straight
// from SQLite, which takes the first row unchecked. Prints the ratio.
#include "benchRounds.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 200000;
bench::Best g_frontEnd;
bench::Best g_sqlite;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;

void prepareData()
{
    char pattern[] = "/tmp/bench_localdb_scalar_subquery_XXXXXX";
    g_folder = mkdtemp(pattern);
    g_instance = localdb::Instance::create(g_folder + "/db", "pw");
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    session->execute("CREATE TABLE p (id NUMBER(10), amount NUMBER(12,2))");
    session->execute("CREATE TABLE c (id NUMBER(10) PRIMARY KEY, label VARCHAR2(30))");
    const std::string numbers = "(SELECT level i FROM dual CONNECT BY level <= " + std::to_string(kRows) + ")";
    session->execute("INSERT INTO p SELECT i, i / 4 FROM " + numbers);
    session->execute("INSERT INTO c SELECT i, 'label ' || i FROM " + numbers);
    session->commit();
}

void FrontEnd(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto query = session->prepare("SELECT p.id, (SELECT c.label FROM c WHERE c.id = p.id) FROM p");
        query->execute();
        std::vector<localdb::Value> row;
        int64_t count = 0;
        while (query->fetch(row))
            ++count;
        benchmark::DoNotOptimize(count);
        if (count != kRows)
            g_frontEnd.fail();
        g_frontEnd.keep(round);
    }
}

void Sqlite(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2((g_folder + "/db/instance.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        const bench::Stopwatch round;
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(db,
                           "SELECT p.id, (SELECT c.label FROM \"SYSTEM.C\" AS c WHERE c.id = p.id) "
                           "FROM \"SYSTEM.P\" AS p",
                           -1, &query, nullptr);
        int64_t count = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
            ++count;
        }
        sqlite3_finalize(query);
        benchmark::DoNotOptimize(count);
        g_sqlite.keep(round);
    }
    sqlite3_close(db);
}

}  // namespace

int main(int argc, char **argv)
{
    prepareData();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(5), {{"Sqlite", Sqlite}, {"FrontEnd", FrontEnd}});
    bench::printBestRatio(("correlated scalar subquery, " + std::to_string(kRows) + " rows").c_str(), g_frontEnd,
                          g_sqlite, "<= 2.50");
    g_instance->close();
    std::filesystem::remove_all(g_folder);
    return 0;
}
