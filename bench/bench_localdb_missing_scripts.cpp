// The hosted-installations window's list of installations that miss a script (an EXISTS over
// the MINUS of two GROUP BYs, the second correlated), 200 installations x 50 scripts x 20 rows,
// through the front end against plain SQLite with the same rows and index and the
// uncorrelated branch computed once, in one run. Prints the ratio.
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace {

constexpr int kInstallations = 200;
constexpr int kScripts = 50;
constexpr int kRowsPerScript = 20;
constexpr int kRows = kInstallations * kScripts * kRowsPerScript;
// Installation 7 lacks one script: the list has one row.
constexpr int kExpectedRows = 1;

bench::Best g_frontEnd;
bench::Best g_sqlite;

std::string g_folder;
std::shared_ptr<localdb::Instance> g_instance;
sqlite3 *g_plain = nullptr;

const char *kMissingScripts =
    "select userindex,userName from quvo_util.quvo_instalations inst \n"
    " where exists\n(\n"
    "select script_name from quvo_util.quvo_exs where Script_Date>=:datum \n"
    "   and script_owner is not null and script_name like :skripte\ngroup by script_name\n\nminus\n\n"
    "select script_name from quvo_util.quvo_exs where Script_Date>=:datum  \n"
    "  and script_owner=inst.userName and script_name like :skripte\ngroup by script_name\n\n)\n"
    "order by userIndex";

const char *kPlainMissingScripts =
    "WITH ran AS MATERIALIZED (SELECT script_name FROM exs WHERE script_date >= ?1 "
    "AND script_owner IS NOT NULL AND script_name LIKE ?2 GROUP BY script_name) "
    "SELECT userindex, username FROM inst WHERE EXISTS (SELECT * FROM ran EXCEPT "
    "SELECT script_name FROM exs WHERE script_date >= ?1 AND script_owner = inst.username "
    "AND script_name LIKE ?2 GROUP BY script_name) ORDER BY userindex";

void prepareFrontEnd()
{
    g_instance = localdb::Instance::create(g_folder + "/db", "pw");
    auto session = localdb::Session::logon(g_instance, "SYS", "pw", localdb::ConnectMode::SysDba);
    for (const char *statement :
         {"CREATE USER QUVO_UTIL IDENTIFIED BY pw",
          "CREATE TABLE QUVO_UTIL.QUVO_INSTALATIONS (USERINDEX NUMBER(10) NOT NULL, USERNAME VARCHAR2(40))",
          "CREATE TABLE QUVO_UTIL.QUVO_EXS (SCRIPT_NAME VARCHAR2(30) NOT NULL, SCRIPT_COUNTER NUMBER(10) NOT NULL, "
          "SCRIPT_STAT CHAR(1), SCRIPT_CONT LONG, SCRIPT_ERR VARCHAR2(2000), SCRIPT_OWNER VARCHAR2(128), "
          "SCRIPT_DATE DATE)",
          "CREATE INDEX QUVO_UTIL.QUVO_EX1 ON QUVO_UTIL.QUVO_EXS (SCRIPT_NAME, SCRIPT_OWNER, SCRIPT_COUNTER)"})
        session->execute(statement);
    session->execute("INSERT INTO QUVO_UTIL.QUVO_INSTALATIONS SELECT level, 'DUDA' || level FROM dual "
                     "CONNECT BY level <= " + std::to_string(kInstallations));
    session->execute("INSERT INTO QUVO_UTIL.QUVO_EXS (SCRIPT_NAME, SCRIPT_COUNTER, SCRIPT_STAT, SCRIPT_OWNER, "
                     "SCRIPT_DATE) SELECT 'S' || lpad(mod(trunc((level - 1) / " + std::to_string(kRowsPerScript) +
                     "), " + std::to_string(kScripts) + "), 3, '0'), mod(level - 1, " + std::to_string(kRowsPerScript) +
                     ") + 1, 'X', 'DUDA' || (trunc((level - 1) / " + std::to_string(kScripts * kRowsPerScript) +
                     ") + 1), to_date('10.12.2026', 'DD.MM.YYYY') FROM dual CONNECT BY level <= " + std::to_string(kRows));
    session->execute("DELETE QUVO_UTIL.QUVO_EXS WHERE SCRIPT_OWNER = 'DUDA7' AND SCRIPT_NAME = 'S010'");
    session->commit();
}

void preparePlain()
{
    sqlite3_open((g_folder + "/plain.db").c_str(), &g_plain);
    const std::string rows = std::to_string(kRows);
    // The settings the embedded database gives its connections (LIKE is case-sensitive, as in
    // Oracle).
    const std::string script =
        "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; PRAGMA case_sensitive_like = ON; "
        "PRAGMA cache_size = -16000;"
        "CREATE TABLE inst (userindex INTEGER, username TEXT);"
        "CREATE TABLE exs (script_name TEXT, script_counter INTEGER, script_stat TEXT, script_cont TEXT, "
        "script_err TEXT, script_owner TEXT, script_date REAL);"
        "CREATE INDEX ex1 ON exs (script_name, script_owner, script_counter);"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + std::to_string(kInstallations) +
        ") INSERT INTO inst SELECT i, 'DUDA' || i FROM n;"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " + rows +
        ") INSERT INTO exs (script_name, script_counter, script_stat, script_owner, script_date) "
        "SELECT 'S' || printf('%03d', ((i - 1) / " + std::to_string(kRowsPerScript) + ") % " + std::to_string(kScripts) +
        "), (i - 1) % " + std::to_string(kRowsPerScript) + " + 1, 'X', 'DUDA' || ((i - 1) / " +
        std::to_string(kScripts * kRowsPerScript) + " + 1), julianday('2026-12-10') FROM n;"
        "DELETE FROM exs WHERE script_owner = 'DUDA7' AND script_name = 'S010';";
    sqlite3_exec(g_plain, script.c_str(), nullptr, nullptr, nullptr);
}

void FrontEnd(benchmark::State &state)
{
    auto session = localdb::Session::logon(g_instance, "SYSTEM", "pw");
    session->execute("ALTER SESSION SET NLS_DATE_FORMAT = 'DD.MM.YYYY'");
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto query = session->prepare(kMissingScripts);
        query->bind("DATUM", localdb::Value::text("01.12.2026"));
        query->bind("SKRIPTE", localdb::Value::text("%"));
        query->execute();
        std::vector<localdb::Value> row;
        int count = 0;
        while (query->fetch(row))
            ++count;
        if (count != kExpectedRows)
            g_frontEnd.fail();
        g_frontEnd.keep(round);
    }
}

void PlainSqlite(benchmark::State &state)
{
    for (auto _ : state) {
        const bench::Stopwatch round;
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(g_plain, kPlainMissingScripts, -1, &query, nullptr);
        sqlite3_bind_double(query, 1, 2461375.5);  // 01.12.2026
        sqlite3_bind_text(query, 2, "%", -1, SQLITE_STATIC);
        int count = 0;
        while (sqlite3_step(query) == SQLITE_ROW)
            ++count;
        sqlite3_finalize(query);
        if (count != kExpectedRows)
            g_sqlite.fail();
        g_sqlite.keep(round);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    char pattern[] = "/tmp/bench_localdb_missing_scripts_XXXXXX";
    g_folder = mkdtemp(pattern);
    prepareFrontEnd();
    preparePlain();
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"PlainSqlite", PlainSqlite}, {"FrontEnd", FrontEnd}});
    if (g_frontEnd.valid() && g_sqlite.valid())
        std::printf("installations missing a script (%d installations, %d rows): front end %.3f s, plain SQLite "
                    "%.3f s of processor time, ratio %.2f (goal <= 1.50); by wall-clock time ratio %.2f\n",
                    kInstallations, kRows, g_frontEnd.processor(), g_sqlite.processor(),
                    g_frontEnd.processor() / g_sqlite.processor(), g_frontEnd.wall() / g_sqlite.wall());
    else
        std::printf("installations missing a script: a side gave a wrong result\n");
    g_instance->close();
    sqlite3_close(g_plain);
    std::filesystem::remove_all(g_folder);
    return 0;
}
