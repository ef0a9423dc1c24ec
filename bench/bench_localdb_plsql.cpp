// The PL/SQL interpreter, each loop beside the same loop run without it, the sides taking
// turns (QUVO_BENCH_ROUNDS rounds, default 5; the best round of each counts):
// - a 1,000,000-iteration loop with arithmetic and an IF, against SQLite's own bytecode engine
//   running the same loop as a recursive query (plain SQLite, in memory);
// - a cursor FOR loop over 100,000 rows updating each row by ROWID, against the same loop in
//   C++ over localdb's front end, and against the same loop in C++ over plain SQLite (a file in
//   WAL mode, synchronous NORMAL, as localdb keeps its instance), one transaction each.
// - a loop of 100,000 SELECT ... INTO by primary key, against one SQLite statement doing the
//   same look-ups (a recursive query over the keys with a scalar subquery per key) in a plain
//   SQLite file kept as localdb keeps its instance.
// Prints each ratio with its goal: the interpreter within 3x of SQLite's engine on the same
// loop, its cursor loop within 2x of the C++ loop it stands for (5x of plain SQLite), and its
// SELECT ... INTO loop within 2x of SQLite's look-ups.
#include "benchLocalDb.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "localdb/plsql/session_host.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
constexpr int kIterations = 1000000;
bench::Best g_plsqlLoop;
bench::Best g_sqliteLoop;
bench::Best g_plsql;
bench::Best g_cpp;
bench::Best g_cppSqlite;
bench::Best g_selectInto;
bench::Best g_sqliteLookups;

// What the look-up loops sum: v = 2 * id for every key.
constexpr int64_t kLookupSum = int64_t(kRows) * (kRows + 1);

// A plain SQLite file in a folder of its own, kept as localdb keeps its instance (WAL,
// synchronous NORMAL), filled by `fill`; removed with the object.
struct PlainSqliteFile {
    PlainSqliteFile(const char *pattern, const std::string &fill)
    {
        std::string name = pattern;
        folder = mkdtemp(name.data());
        sqlite3_open((folder + "/plain.db").c_str(), &db);
        sqlite3_exec(db, ("pragma journal_mode = wal; pragma synchronous = normal;" + fill).c_str(), nullptr,
                     nullptr, nullptr);
    }
    ~PlainSqliteFile()
    {
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
    }
    std::string folder;
    sqlite3 *db = nullptr;
};

// SQLite's numbers 1 .. kRows as a WITH clause naming them n(i).
const std::string kNumbersToRows =
    "with recursive n(i) as (select 1 union all select i + 1 from n where i < " + std::to_string(kRows) + ") ";

// The one whole number `query` answers (0 without a row).
int64_t singleInteger(sqlite3 *db, const std::string &query)
{
    sqlite3_stmt *statement = nullptr;
    sqlite3_prepare_v2(db, query.c_str(), -1, &statement, nullptr);
    const int64_t value = sqlite3_step(statement) == SQLITE_ROW ? sqlite3_column_int64(statement, 0) : 0;
    sqlite3_finalize(statement);
    return value;
}

struct Fixture : bench::ScratchSession {
    Fixture() : ScratchSession("bench_plsql") {}
    void fillTable()
    {
        session->execute("CREATE TABLE t (id NUMBER, v NUMBER)");
        auto insert = session->prepare("INSERT INTO t VALUES (:id, :id)");
        for (int i = 1; i <= kRows; ++i) {
            insert->bind("ID", localdb::Value::integer(i));
            insert->execute();
        }
        session->commit();
    }
};

// What the loop computes, to check both sides by.
int64_t expectedLoopSum()
{
    int64_t sum = 0;
    for (int64_t i = 1; i <= kIterations; ++i)
        sum = i % 3 == 0 ? sum + i * 2 : sum - 1;
    return sum;
}

void PlsqlArithmeticLoop(benchmark::State &state)
{
    Fixture fixture;
    localdb::plsql::SessionHost host(fixture.session);
    for (auto _ : state) {
        localdb::plsql::BindMap binds{{"R", localdb::Value()}};
        const bench::Stopwatch round;
        host.run("declare s number := 0; begin for i in 1 .. " + std::to_string(kIterations) +
                     " loop if mod(i, 3) = 0 then s := s + i * 2; else s := s - 1; end if; end loop; :r := s; end;",
                 binds);
        g_plsqlLoop.keep(round);
        const localdb::Value &result = binds["R"];
        if (result.isNull() || result.asNumber().integer != expectedLoopSum())
            g_plsqlLoop.fail();
    }
}

void SqliteArithmeticLoop(benchmark::State &state)
{
    sqlite3 *db = nullptr;
    sqlite3_open(":memory:", &db);
    const std::string loop = "with recursive l(i, s) as (select 1, 0 union all select i + 1, case when i % 3 = 0 "
                             "then s + i * 2 else s - 1 end from l where i <= " +
                             std::to_string(kIterations) + ") select s from l where i = " +
                             std::to_string(kIterations + 1);
    for (auto _ : state) {
        const bench::Stopwatch round;
        const int64_t sum = singleInteger(db, loop);
        g_sqliteLoop.keep(round);
        if (sum != expectedLoopSum())
            g_sqliteLoop.fail();
    }
    sqlite3_close(db);
}

void PlsqlCursorUpdate(benchmark::State &state)
{
    Fixture fixture;
    fixture.fillTable();
    localdb::plsql::SessionHost host(fixture.session);
    for (auto _ : state) {
        localdb::plsql::BindMap binds;
        const bench::Stopwatch round;
        host.run("begin for r in (select rowid rid, v from t) loop"
                 " update t set v = r.v + 1 where rowid = r.rid; end loop; commit; end;",
                 binds);
        g_plsql.keep(round);
    }
}

void CppCursorUpdate(benchmark::State &state)
{
    Fixture fixture;
    fixture.fillTable();
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto query = fixture.session->prepare("select rowid rid, v from t");
        auto update = fixture.session->prepare("update t set v = :v + 1 where rowid = :rid");
        query->execute();
        std::vector<localdb::Value> row;
        while (query->fetch(row)) {
            update->bind("V", row[1]);
            update->bind("RID", row[0]);
            update->execute();
        }
        fixture.session->commit();
        g_cpp.keep(round);
    }
}

void PlsqlSelectIntoLoop(benchmark::State &state)
{
    Fixture fixture;
    fixture.session->execute("CREATE TABLE k (id NUMBER PRIMARY KEY, v NUMBER)");
    fixture.session->execute("INSERT INTO k SELECT level, 2 * level FROM dual CONNECT BY level <= " +
                             std::to_string(kRows));
    fixture.session->commit();
    // Through the session, as a window or the command-line tool runs a block.
    auto block = fixture.session->prepare("declare x number; s number := 0; begin for i in 1 .. " +
                                          std::to_string(kRows) +
                                          " loop select v into x from k where id = i; s := s + x; end loop; "
                                          ":r := s; end;");
    for (auto _ : state) {
        block->bind("R", localdb::Value::null(localdb::OraType::Number));
        const bench::Stopwatch round;
        block->execute();
        g_selectInto.keep(round);
        const localdb::Value &result = block->boundValue("R");
        if (result.isNull() || result.asNumber().integer != kLookupSum)
            g_selectInto.fail();
    }
}

void SqliteLookups(benchmark::State &state)
{
    // "int primary key" is a key beside the rowid, as localdb keeps a NUMBER primary key.
    const PlainSqliteFile plain("/tmp/bench_plsql_lookups_XXXXXX",
                                "create table k (id int primary key, v integer);" + kNumbersToRows +
                                    "insert into k select i, 2 * i from n;");
    const std::string lookups = kNumbersToRows + "select sum((select v from k where id = n.i)) from n";
    for (auto _ : state) {
        const bench::Stopwatch round;
        const int64_t sum = singleInteger(plain.db, lookups);
        g_sqliteLookups.keep(round);
        if (sum != kLookupSum)
            g_sqliteLookups.fail();
    }
}

// The same table and rows in a plain SQLite file, kept as localdb keeps its instance.
void CppOverSqliteCursorUpdate(benchmark::State &state)
{
    const PlainSqliteFile plain("/tmp/bench_plsql_sqlite_XXXXXX",
                                "create table t (id integer, v integer);" + kNumbersToRows +
                                    "insert into t select i, i from n;");
    sqlite3 *db = plain.db;
    for (auto _ : state) {
        const bench::Stopwatch round;
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt *query = nullptr;
        sqlite3_stmt *update = nullptr;
        sqlite3_prepare_v2(db, "select rowid, v from t", -1, &query, nullptr);
        sqlite3_prepare_v2(db, "update t set v = ?1 + 1 where rowid = ?2", -1, &update, nullptr);
        int updated = 0;
        while (sqlite3_step(query) == SQLITE_ROW) {
            sqlite3_bind_int64(update, 1, sqlite3_column_int64(query, 1));
            sqlite3_bind_int64(update, 2, sqlite3_column_int64(query, 0));
            updated += sqlite3_step(update) == SQLITE_DONE ? 1 : 0;
            sqlite3_reset(update);
        }
        sqlite3_finalize(query);
        sqlite3_finalize(update);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        g_cppSqlite.keep(round);
        if (updated != kRows)
            g_cppSqlite.fail();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    bench::registerInTurns(bench::roundsFromEnvironment(),
                           {{"PlsqlArithmeticLoop", PlsqlArithmeticLoop},
                            {"SqliteArithmeticLoop", SqliteArithmeticLoop},
                            {"PlsqlCursorUpdate", PlsqlCursorUpdate},
                            {"CppCursorUpdate", CppCursorUpdate},
                            {"CppOverSqliteCursorUpdate", CppOverSqliteCursorUpdate},
                            {"PlsqlSelectIntoLoop", PlsqlSelectIntoLoop},
                            {"SqliteLookups", SqliteLookups}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    bench::printBestRatio("1,000,000-iteration arithmetic loop: PL/SQL against SQLite's engine running it as a recursive query",
               g_plsqlLoop, g_sqliteLoop, "3.00 or less");
    bench::printBestRatio("cursor FOR loop update by ROWID: PL/SQL against the loop in C++ over localdb", g_plsql, g_cpp,
               "2.00 or less");
    bench::printBestRatio("cursor FOR loop update by ROWID: PL/SQL against the loop in C++ over plain SQLite", g_plsql,
               g_cppSqlite, "5.00 or less");
    bench::printBestRatio("100,000 SELECT ... INTO by primary key: PL/SQL loop against one SQLite statement doing "
                          "the same look-ups",
                          g_selectInto, g_sqliteLookups, "2.00 or less");
    return 0;
}
