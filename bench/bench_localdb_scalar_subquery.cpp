// A correlated scalar subquery per row (a look-up in the select list) through the front end,
// which checks that each subquery gives at most one row, against the same query straight from
// SQLite, which takes the first row unchecked. Two look-ups: by a primary key (one row at most
// by construction, so nothing to check) and by a column with a plain index (checked per row).
// Prints the ratios.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 200000;
bench::Best g_frontEndKey, g_sqliteKey, g_frontEndIndexed, g_sqliteIndexed;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;

void prepareData()
{
    g_instance = bench::createScratchInstance("bench_localdb_scalar_subquery", g_folder);
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    session->execute("CREATE TABLE p (id NUMBER(10), amount NUMBER(12,2))");
    session->execute("CREATE TABLE c (id NUMBER(10) PRIMARY KEY, label VARCHAR2(30))");
    session->execute("CREATE TABLE d (id NUMBER(10), label VARCHAR2(30))");
    session->execute("CREATE INDEX d_id ON d (id)");
    const std::string numbers = "(SELECT level i FROM dual CONNECT BY level <= " + std::to_string(kRows) + ")";
    session->execute("INSERT INTO p SELECT i, i / 4 FROM " + numbers);
    session->execute("INSERT INTO c SELECT i, 'label ' || i FROM " + numbers);
    session->execute("INSERT INTO d SELECT i, 'label ' || i FROM " + numbers);
    session->commit();
}

void frontEnd(const char *table, bench::Best &best)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    const bench::Stopwatch round;
    auto query = session->prepare(std::string("SELECT p.id, (SELECT x.label FROM ") + table +
                                  " x WHERE x.id = p.id) FROM p");
    query->execute();
    std::vector<localdb::Value> row;
    int64_t count = 0;
    while (query->fetch(row))
        ++count;
    benchmark::DoNotOptimize(count);
    best.keep(round);
    if (count != kRows)
        best.fail();
}

void plainSqlite(const char *table, bench::Best &best)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2((g_folder + "/db/instance.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    const bench::Stopwatch round;
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db,
                       (std::string("SELECT p.id, (SELECT x.label FROM \"SYSTEM.") + table +
                        "\" AS x WHERE x.id = p.id) FROM \"SYSTEM.P\" AS p")
                           .c_str(),
                       -1, &query, nullptr);
    int64_t count = 0;
    while (sqlite3_step(query) == SQLITE_ROW) {
        benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
        benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
        ++count;
    }
    sqlite3_finalize(query);
    benchmark::DoNotOptimize(count);
    best.keep(round);
    sqlite3_close(db);
}

void FrontEndKey(benchmark::State &state)
{
    for (auto _ : state)
        frontEnd("c", g_frontEndKey);
}

void SqliteKey(benchmark::State &state)
{
    for (auto _ : state)
        plainSqlite("C", g_sqliteKey);
}

void FrontEndIndexed(benchmark::State &state)
{
    for (auto _ : state)
        frontEnd("d", g_frontEndIndexed);
}

void SqliteIndexed(benchmark::State &state)
{
    for (auto _ : state)
        plainSqlite("D", g_sqliteIndexed);
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    prepareData();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"SqliteKey", SqliteKey},
                       {"FrontEndKey", FrontEndKey},
                       {"SqliteIndexed", SqliteIndexed},
                       {"FrontEndIndexed", FrontEndIndexed}});
    const std::string rows = std::to_string(kRows) + " rows";
    bench::printBestRatio(("scalar subquery by primary key, " + rows).c_str(), g_frontEndKey, g_sqliteKey, "<= 1.60");
    bench::printBestRatio(("scalar subquery by a plain index, checked, " + rows).c_str(), g_frontEndIndexed,
                          g_sqliteIndexed, "<= 2.50");
    g_instance->close();
    std::filesystem::remove_all(g_folder);
    return 0;
}
