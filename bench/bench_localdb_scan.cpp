// Scanning 1,000,000 rows through the front end (typed values per row) against reading the
// same table straight from SQLite, in one run. Prints the ratio.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 1000000;
bench::Best g_frontEnd;
bench::Best g_sqlite;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;

void prepareData()
{
    g_instance = bench::createScratchInstance("bench_localdb_scan", g_folder);
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    session->execute("CREATE TABLE t (id NUMBER(10), name VARCHAR2(30), amount NUMBER(12,2))");
    session->execute("INSERT INTO t VALUES (0, 'name 0', 0)");
    while (true) {
        auto count = session->prepare("SELECT count(*) FROM t");
        count->execute();
        std::vector<localdb::Value> row;
        count->fetch(row);
        int64_t rows = row[0].asNumber().integer;
        if (rows >= kRows)
            break;
        session->execute("INSERT INTO t SELECT id + " + std::to_string(rows) + ", 'name ' || (id + " +
                         std::to_string(rows) + "), amount + 0.25 FROM t WHERE id + " + std::to_string(rows) + " < " +
                         std::to_string(kRows));
    }
    session->commit();
}

void FrontEndScan(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto query = session->prepare("SELECT id, name, amount FROM t");
        query->execute();
        std::vector<localdb::Value> row;
        int64_t count = 0;
        while (query->fetch(row))
            ++count;
        benchmark::DoNotOptimize(count);
        g_frontEnd.keep(round);
    }
}

void SqliteScan(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2((g_folder + "/db/instance.db").c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    for (auto _ : state) {
        const bench::Stopwatch round;
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(db, "SELECT id, name, amount FROM \"SYSTEM.T\"", -1, &query, nullptr);
        int64_t count = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            benchmark::DoNotOptimize(sqlite3_column_int64(query, 0));
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
            benchmark::DoNotOptimize(sqlite3_column_double(query, 2));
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
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    prepareData();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"SqliteScan", SqliteScan}, {"FrontEndScan", FrontEndScan}});
    if (g_sqlite.valid() && g_frontEnd.valid())
        std::printf("scan %d rows: front end %.3f s, SQLite %.3f s of processor time, ratio %.2f (goal <= 1.50); "
                    "by wall-clock time ratio %.2f\n",
                    kRows, g_frontEnd.processor(), g_sqlite.processor(),
                    g_frontEnd.processor() / g_sqlite.processor(),
                    g_frontEnd.wall() / g_sqlite.wall());
    g_instance->close();
    std::filesystem::remove_all(g_folder);
    return 0;
}
