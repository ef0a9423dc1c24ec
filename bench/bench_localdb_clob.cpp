// A CLOB built in PL/SQL by `c := c || piece` (100-byte pieces), 10 MB and 100 MB, beside
// SQLite building the same texts with group_concat in one statement (plain SQLite, in
// memory); the sides take turns (QUVO_BENCH_ROUNDS rounds, default 5; the best round of each
// counts). Each round starts with the allocator's free memory handed back to the system
// (malloc_trim), so that every build pays for fresh memory as a first one does: otherwise a 10 MB
// build reuses the heap an earlier round left, while a 100 MB one always gets new pages (glibc
// maps blocks past 32 MB afresh), and the figures would compare a warm heap with a cold one.
// Prints:
// - the 100 MB build against the 10 MB build, goal 12.00 or less: appending costs time in
//   proportion to the length built, not to its square;
// - the 100 MB build against SQLite's, goal 3.00 or less (the interpreter's goal for loops);
// - the peak resident memory the 100 MB build added, goal under 400 MB: the text is never
//   held in more than a few copies at once.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "localdb/plsql/session_host.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <malloc.h>
#include <string>

namespace {

constexpr int kPieceBytes = 100;
constexpr int kSmallPieces = 100000;   // 10 MB
constexpr int kLargePieces = 1000000;  // 100 MB
bench::Best g_plsqlSmall;
bench::Best g_plsqlLarge;
bench::Best g_sqliteSmall;
bench::Best g_sqliteLarge;
long g_largePeakKb = 0;

// A size in kB from /proc/self/status: VmRSS the resident memory now, VmHWM its peak since
// the last resetPeakMemory.
long memoryKb(const std::string &field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

// Sets the peak to the present resident size (Linux: "5" to clear_refs).
void resetPeakMemory()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

void plsqlBuild(benchmark::State &state, int pieces, bench::Best &best, bool measureMemory)
{
    bench::ScratchSession scratch("bench_clob");
    localdb::plsql::SessionHost host(scratch.session);
    const std::string block = "declare c clob; p varchar2(" + std::to_string(kPieceBytes) + ") := rpad('x', " +
                              std::to_string(kPieceBytes) + ", 'x'); begin for i in 1 .. " + std::to_string(pieces) +
                              " loop c := c || p; end loop; :r := length(c); end;";
    for (auto _ : state) {
        localdb::plsql::BindMap binds{{"R", localdb::Value()}};
        malloc_trim(0);
        const long before = memoryKb("VmRSS");
        if (measureMemory)
            resetPeakMemory();
        const bench::Stopwatch round;
        host.run(block, binds);
        best.keep(round);
        if (measureMemory)
            g_largePeakKb = std::max(g_largePeakKb, memoryKb("VmHWM") - before);
        const localdb::Value &result = binds["R"];
        if (result.isNull() || result.asNumber().integer != int64_t(pieces) * kPieceBytes)
            best.fail();
    }
}

void sqliteBuild(benchmark::State &state, int pieces, bench::Best &best)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    const std::string query = "with recursive n(i) as (select 1 union all select i + 1 from n where i < " +
                              std::to_string(pieces) + ") select length(group_concat(?1, '')) from n";
    const std::string piece(kPieceBytes, 'x');
    for (auto _ : state) {
        malloc_trim(0);
        const bench::Stopwatch round;
        sqlite3_stmt *statement = nullptr;
        sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
        sqlite3_bind_text(statement, 1, piece.data(), int(piece.size()), SQLITE_STATIC);
        const int64_t length = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
        sqlite3_finalize(statement);
        best.keep(round);
        if (length != int64_t(pieces) * kPieceBytes)
            best.fail();
    }
    sqlite3_close(db);
}

void PlsqlAppend10MB(benchmark::State &state) { plsqlBuild(state, kSmallPieces, g_plsqlSmall, false); }
void PlsqlAppend100MB(benchmark::State &state) { plsqlBuild(state, kLargePieces, g_plsqlLarge, true); }
void SqliteGroupConcat10MB(benchmark::State &state) { sqliteBuild(state, kSmallPieces, g_sqliteSmall); }
void SqliteGroupConcat100MB(benchmark::State &state) { sqliteBuild(state, kLargePieces, g_sqliteLarge); }

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"PlsqlAppend10MB", PlsqlAppend10MB},
                       {"SqliteGroupConcat10MB", SqliteGroupConcat10MB},
                       {"PlsqlAppend100MB", PlsqlAppend100MB},
                       {"SqliteGroupConcat100MB", SqliteGroupConcat100MB}});
    bench::printBestRatio("CLOB built by 1,000,000 appends (100 MB) against 100,000 appends (10 MB) in PL/SQL",
                          g_plsqlLarge, g_plsqlSmall, "12.00 or less");
    bench::printBestRatio("100 MB CLOB built by appends: PL/SQL against SQLite's group_concat of the same pieces",
                          g_plsqlLarge, g_sqliteLarge, "3.00 or less");
    bench::printBestRatio("10 MB CLOB built by appends: PL/SQL against SQLite's group_concat of the same pieces",
                          g_plsqlSmall, g_sqliteSmall, "3.00 or less");
    std::printf("peak resident memory the 100 MB build added: %ld MB (goal: under 400 MB)\n", g_largePeakKb / 1024);
    return 0;
}
