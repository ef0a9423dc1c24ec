// CONNECT BY LEVEL <= 100,000 (the row generator of scripts and fixtures) against reading
// 100,000 rows of a table through the same front end, in one run. Prints the ratio.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
bench::Best g_connectBy;
bench::Best g_tableScan;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;

void prepareData()
{
    g_instance = bench::createScratchInstance("bench_localdb_connectby", g_folder);
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    session->execute("CREATE TABLE t (n NUMBER(10))");
    session->execute("INSERT INTO t SELECT level FROM dual CONNECT BY level <= " + std::to_string(kRows));
    session->commit();
}

void readAll(localdb::Session &session, const std::string &sql, bench::Best &best)
{
    const bench::Stopwatch round;
    auto query = session.prepare(sql);
    query->execute();
    std::vector<localdb::Value> row;
    int64_t count = 0;
    while (query->fetch(row))
        ++count;
    if (count != kRows)
        std::fprintf(stderr, "%s gave %lld rows\n", sql.c_str(), static_cast<long long>(count));
    benchmark::DoNotOptimize(count);
    best.keep(round);
}

void ConnectBy(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state)
        readAll(*session, "SELECT level FROM dual CONNECT BY level <= " + std::to_string(kRows), g_connectBy);
}

void TableScan(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state)
        readAll(*session, "SELECT n FROM t", g_tableScan);
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    prepareData();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"TableScan", TableScan}, {"ConnectBy", ConnectBy}});
    if (g_connectBy.valid() && g_tableScan.valid())
        std::printf("connect by level <= %d: %.3f s, reading %d rows of a table %.3f s of processor time, "
                    "ratio %.2f (goal <= 3.00); by wall-clock time ratio %.2f\n",
                    kRows, g_connectBy.processor(), kRows, g_tableScan.processor(),
                    g_connectBy.processor() / g_tableScan.processor(), g_connectBy.wall() / g_tableScan.wall());
    g_instance->close();
    std::filesystem::remove_all(g_folder);
    return 0;
}
