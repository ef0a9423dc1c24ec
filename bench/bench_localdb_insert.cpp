// Inserting 100,000 rows through the front end against the same inserts sent straight to
// SQLite, the sides taking turns in one run, two ways:
// - one prepared statement with binds, one transaction (the front end's best case);
// - 100,000 different statement texts with literals, each parsed once, one transaction, as
//   scripts and work sheets send them: parse, bind, translate, prepare and run against SQLite
//   preparing and running the same texts with the same durability settings.
// Prints each ratio beside its goal.
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kRows = 100000;
bench::Best g_frontEnd;
bench::Best g_sqlite;
bench::Best g_frontEndDistinct;
bench::Best g_sqliteDistinct;

std::string temporaryFolder()
{
    char pattern[] = "/tmp/bench_localdb_XXXXXX";
    return mkdtemp(pattern);
}

// A new instance with the empty table T and SYSTEM logged on; gone with the object.
struct FreshInstance {
    std::string folder = temporaryFolder();
    std::shared_ptr<localdb::Instance> instance = localdb::Instance::create(folder + "/db", "pw");
    std::shared_ptr<localdb::Session> session = localdb::Session::logon(instance, "SYSTEM", "pw");

    FreshInstance() { session->execute("CREATE TABLE t (id NUMBER(10), name VARCHAR2(30), amount NUMBER(12,2))"); }
    ~FreshInstance()
    {
        session.reset();
        instance->close();
        std::filesystem::remove_all(folder);
    }
};

// A plain SQLite file with localdb's durability settings (WAL, synchronous NORMAL) and T.
struct PlainDatabase {
    std::string folder = temporaryFolder();
    sqlite3 *db = nullptr;

    PlainDatabase()
    {
        sqlite3_open((folder + "/plain.db").c_str(), &db);
        sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                         "CREATE TABLE t (id NUMERIC, name TEXT, amount NUMERIC)", nullptr, nullptr, nullptr);
    }
    ~PlainDatabase()
    {
        sqlite3_close(db);
        std::filesystem::remove_all(folder);
    }
};

const std::vector<std::string> &distinctTexts()
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        made.reserve(kRows);
        for (int i = 0; i < kRows; ++i)
            made.push_back("INSERT INTO t (id, name, amount) VALUES (" + std::to_string(i) + ", 'name " +
                           std::to_string(i) + "', " + std::to_string(i) + ".25)");
        return made;
    }();
    return texts;
}

void FrontEndInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshInstance>();
        auto insert = fresh->session->prepare("INSERT INTO t (id, name, amount) VALUES (:id, :name, :amount)");
        state.ResumeTiming();
        const bench::Stopwatch round;
        for (int i = 0; i < kRows; ++i) {
            insert->bind("ID", localdb::Value::integer(i));
            insert->bind("NAME", localdb::Value::text("name " + std::to_string(i)));
            insert->bind("AMOUNT", localdb::Value::real(i * 0.25));
            insert->execute();
        }
        fresh->session->commit();
        g_frontEnd.keep(round);
        state.PauseTiming();
        insert.reset();
        fresh.reset();
        state.ResumeTiming();
    }
}

void SqliteInsert(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto plain = std::make_unique<PlainDatabase>();
        sqlite3_stmt *insert = nullptr;
        sqlite3_prepare_v2(plain->db, "INSERT INTO t (id, name, amount) VALUES (?1, ?2, ?3)", -1, &insert, nullptr);
        state.ResumeTiming();
        const bench::Stopwatch round;
        sqlite3_exec(plain->db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            std::string name = "name " + std::to_string(i);
            sqlite3_bind_int64(insert, 1, i);
            sqlite3_bind_text(insert, 2, name.c_str(), static_cast<int>(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(insert, 3, i * 0.25);
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr);
        g_sqlite.keep(round);
        state.PauseTiming();
        sqlite3_finalize(insert);
        plain.reset();
        state.ResumeTiming();
    }
}

void FrontEndDistinct(benchmark::State &state)
{
    const auto &texts = distinctTexts();
    for (auto _ : state) {
        state.PauseTiming();
        auto fresh = std::make_unique<FreshInstance>();
        state.ResumeTiming();
        const bench::Stopwatch round;
        for (const std::string &text : texts)
            fresh->session->execute(text);
        fresh->session->commit();
        g_frontEndDistinct.keep(round);
        state.PauseTiming();
        fresh.reset();
        state.ResumeTiming();
    }
}

void SqliteDistinct(benchmark::State &state)
{
    const auto &texts = distinctTexts();
    for (auto _ : state) {
        state.PauseTiming();
        auto plain = std::make_unique<PlainDatabase>();
        state.ResumeTiming();
        const bench::Stopwatch round;
        bool failed = sqlite3_exec(plain->db, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK;
        for (const std::string &text : texts) {
            sqlite3_stmt *insert = nullptr;
            failed |= sqlite3_prepare_v2(plain->db, text.c_str(), static_cast<int>(text.size()), &insert, nullptr) != SQLITE_OK;
            failed |= sqlite3_step(insert) != SQLITE_DONE;
            sqlite3_finalize(insert);
        }
        failed |= sqlite3_exec(plain->db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK;
        if (failed)
            g_sqliteDistinct.fail();
        g_sqliteDistinct.keep(round);
        state.PauseTiming();
        plain.reset();
        state.ResumeTiming();
    }
}

void printRatio(const char *what, const bench::Best &frontEnd, const bench::Best &sqlite, const char *goal)
{
    if (sqlite.valid() && frontEnd.valid())
        std::printf("%s: front end %.3f s, SQLite %.3f s of processor time, ratio %.2f (goal %s); "
                    "by wall-clock time ratio %.2f\n",
                    what, frontEnd.processor(), sqlite.processor(), frontEnd.processor() / sqlite.processor(), goal,
                    frontEnd.wall() / sqlite.wall());
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(), {{"SqliteInsert", SqliteInsert},
                                                                    {"FrontEndInsert", FrontEndInsert},
                                                                    {"SqliteDistinct", SqliteDistinct},
                                                                    {"FrontEndDistinct", FrontEndDistinct}});
    printRatio("insert 100000 rows, one prepared statement with binds", g_frontEnd, g_sqlite, "<= 1.50");
    printRatio("insert 100000 rows, a different statement text each", g_frontEndDistinct, g_sqliteDistinct,
               "<= 2.50, aim 1.50");
    return 0;
}
