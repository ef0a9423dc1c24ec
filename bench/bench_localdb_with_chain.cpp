// One chain of 30,000 WITH subqueries, each passing on the columns of the one before
// (with a0 as (select 1 x from dual), a1 as (select x from a0), ...), against ten chains of
// 3,000 links: the same number of links, so a time linear in the length of a chain gives a
// ratio of about 1 (goal: 1.50 or less; quadratic work would give 10). Each statement is new
// to the session (its first value differs), so every round parses and binds it. Prints the
// ratio by processor time and by wall-clock time; the sides take turns for QUVO_BENCH_ROUNDS
// rounds (default 5) and the best round of each counts.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kLongChain = 30000;
constexpr int kShortChain = 3000;
constexpr int kShortChains = kLongChain / kShortChain;
bench::Best g_long;
bench::Best g_short;
int g_statements = 0;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;

std::string chain(int links)
{
    const int first = ++g_statements;
    std::string sql = "with a0 as (select " + std::to_string(first) + " x from dual)";
    for (int i = 1; i < links; ++i)
        sql += ", a" + std::to_string(i) + " as (select x from a" + std::to_string(i - 1) + ")";
    return sql + " select x from a" + std::to_string(links - 1);
}

// Runs the chains of `links` links `count` times; false when one gave a wrong value.
bool runChains(localdb::Session &session, int links, int count, bench::Best &best)
{
    std::vector<std::string> statements;
    for (int i = 0; i < count; ++i)
        statements.push_back(chain(links));
    const bench::Stopwatch round;
    for (const std::string &sql : statements) {
        auto query = session.prepare(sql);
        query->execute();
        std::vector<localdb::Value> row;
        const std::string expected = sql.substr(sql.find("select ") + 7, sql.find(" x from dual") - sql.find("select ") - 7);
        if (!query->fetch(row) || row.size() != 1 || row[0].asNumber().integer != std::stoll(expected)) {
            std::fprintf(stderr, "a chain of %d links gave a wrong value\n", links);
            best.fail();
            return false;
        }
    }
    best.keep(round);
    return true;
}

void LongChain(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state)
        runChains(*session, kLongChain, 1, g_long);
}

void ShortChains(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    for (auto _ : state)
        runChains(*session, kShortChain, kShortChains, g_short);
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    g_instance = bench::createScratchInstance("bench_localdb_with_chain", g_folder);
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"ShortChains", ShortChains}, {"LongChain", LongChain}});
    const std::string what = "a chain of " + std::to_string(kLongChain) + " WITH subqueries against " +
                             std::to_string(kShortChains) + " chains of " + std::to_string(kShortChain);
    bench::printBestRatio(what.c_str(), g_long, g_short, "1.50 or less");
    g_instance->close();
    std::filesystem::remove_all(g_folder);
    return 0;
}
