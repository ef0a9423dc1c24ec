// Inserting 100,000 rows through the front end (prepared statement with binds, one
// transaction) against the same inserts sent straight to SQLite, in one run. Prints the ratio.
#include "benchRounds.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kRows = 100000;
bench::Best g_frontEnd;
bench::Best g_sqlite;

std::string temporaryFolder()
{
    char pattern[] = "/tmp/bench_localdb_XXXXXX";
    return mkdtemp(pattern);
}

void FrontEndInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::string folder = temporaryFolder();
        auto instance = localdb::Instance::create(folder + "/db", "pw");
        auto session = localdb::Session::logon(instance, "SYSTEM", "pw");
        session->execute("CREATE TABLE t (id NUMBER(10), name VARCHAR2(30), amount NUMBER(12,2))");
        auto insert = session->prepare("INSERT INTO t (id, name, amount) VALUES (:id, :name, :amount)");
        state.ResumeTiming();
        const bench::Stopwatch round;
        for (int i = 0; i < kRows; ++i) {
            insert->bind("ID", localdb::Value::integer(i));
            insert->bind("NAME", localdb::Value::text("name " + std::to_string(i)));
            insert->bind("AMOUNT", localdb::Value::real(i * 0.25));
            insert->execute();
        }
        session->commit();
        g_frontEnd.keep(round);
        state.PauseTiming();
        insert.reset();
        session.reset();
        instance->close();
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}

void SqliteInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        std::string folder = temporaryFolder();
        sqlite3 *db = nullptr;
        sqlite3_open((folder + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                         "CREATE TABLE t (id NUMERIC, name TEXT, amount NUMERIC)", nullptr, nullptr, nullptr);
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO t (id, name, amount) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
        state.ResumeTiming();
        const bench::Stopwatch round;
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string name = "name " + std::to_string(i);
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.25);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
        g_sqlite.keep(round);
        state.PauseTiming();
        sqlite3_finalize(insert);
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
        state.ResumeTiming();
    }
}


}  // namespace

int main(int argc, char **argv)
{
    bench::registerInTurns(bench::roundsFromEnvironment(5), {{"SqliteInsert", SqliteInsert}, {"FrontEndInsert", FrontEndInsert}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_sqlite.valid() && g_frontEnd.valid())
        std::printf("insert %d rows: front end %.3f s, SQLite %.3f s of processor time, ratio %.2f (goal <= 1.50); "
                    "by wall-clock time ratio %.2f\n",
                    kRows, g_frontEnd.processor(), g_sqlite.processor(),
                    g_frontEnd.processor() / g_sqlite.processor(),
                    g_frontEnd.wall() / g_sqlite.wall());
    return 0;
}
