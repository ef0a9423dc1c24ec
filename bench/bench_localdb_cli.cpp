// Whole program runs as a user starts them: `quvo_localdb sql` (instance opening, logon,
// parsing, the work and the tool's own output formatting) against the `sqlite3` command-line
// shell on a plain SQLite file with the same rows, both writing to /dev/null. Three jobs:
// - five GROUP BY scans over 100,000 rows (goal: 1.3 or less);
// - a one-line script, ten runs a round: what starting the tool costs (goal: 3 or less);
// - 100,000 INSERTs with distinct literals in one transaction (goal: 2.5 or less).
// Prints each ratio by processor time (the programs' own, from their resource usage) and by
// wall-clock time. The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best
// round of each counts.
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sqlite3.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char **environ;

namespace {

constexpr int kRows = 100000;
constexpr int kInserts = 100000;
constexpr int kStartsPerRound = 10;
const char *const kPassword = "manager";
bench::Best g_tool;
bench::Best g_shell;
bench::Best g_toolStart;
bench::Best g_shellStart;
bench::Best g_toolInserts;
bench::Best g_shellInserts;
std::string g_folder;

// The same five scans in each dialect: Oracle's MOD is SQLite's "%".
struct Scan {
    const char *oracle;
    const char *sqlite;
};
const Scan kScans[] = {
    {"select grp, count(*), sum(amount) from t group by grp order by grp",
     "select grp, count(*), sum(amount) from t group by grp order by grp"},
    {"select mod(id, 7), count(*), min(name), max(name) from t group by mod(id, 7) order by 1",
     "select id % 7, count(*), min(name), max(name) from t group by id % 7 order by 1"},
    {"select substr(name, 1, 7), count(*), avg(amount) from t group by substr(name, 1, 7) order by 1",
     "select substr(name, 1, 7), count(*), avg(amount) from t group by substr(name, 1, 7) order by 1"},
    {"select grp, count(distinct mod(id, 13)) from t group by grp order by grp",
     "select grp, count(distinct id % 13) from t group by grp order by grp"},
    {"select length(name), count(*), sum(id) from t group by length(name) having count(*) > 10 order by 1",
     "select length(name), count(*), sum(id) from t group by length(name) having count(*) > 10 order by 1"},
};

void writeScript(const std::string &path, bool oracle)
{
    std::ofstream script(path);
    for (const Scan &scan : kScans)
        script << (oracle ? scan.oracle : scan.sqlite) << ";\n";
}

// One line, and kInserts INSERTs of distinct rows into an emptied table, in each dialect.
void writeStartAndInsertScripts()
{
    std::ofstream(g_folder + "/one_oracle.sql") << "select 1 from dual;\n";
    std::ofstream(g_folder + "/one_sqlite.sql") << "select 1;\n";
    std::ofstream oracle(g_folder + "/inserts_oracle.sql");
    std::ofstream sqlite(g_folder + "/inserts_sqlite.sql");
    oracle << "truncate table ins;\n";
    sqlite << "delete from ins;\nbegin;\n";
    for (int i = 0; i < kInserts; ++i) {
        const std::string row = "insert into ins values (" + std::to_string(i) + ", 'name " + std::to_string(i) +
                                "', " + std::to_string(i % 977) + ".25);\n";
        oracle << row;
        sqlite << row;
    }
    oracle << "commit;\n";
    sqlite << "commit;\n";
}

// T (ID, GRP, NAME, AMOUNT) in SYSTEM's schema of a new instance, doubled up to kRows rows.
void createInstance()
{
    auto instance = localdb::Instance::create(g_folder + "/db", kPassword);
    auto session = localdb::Session::logon(instance, "SYSTEM", kPassword);
    session->execute("create table t (id number(10), grp number(3), name varchar2(30), amount number(12,2))");
    session->execute("insert into t values (0, 0, 'row 0', 0)");
    for (int rows = 1; rows < kRows; rows *= 2) {
        const std::string next = "id + " + std::to_string(rows);
        session->execute("insert into t select " + next + ", mod(" + next + ", 100), 'row ' || (" + next +
                         "), (" + next + ") * 0.25 from t where " + next + " < " + std::to_string(kRows));
    }
    session->execute("create table ins (id number(10), name varchar2(30), amount number(12,2))");
    session->commit();
    session->logoff();
    instance->close();
}

// The same rows in a plain SQLite file.
void createSqliteFile()
{
    sqlite3 *db = nullptr;
    sqlite3_open((g_folder + "/plain.db").c_str(), &db);
    const std::string fill =
        "create table t (id integer, grp integer, name text, amount real);"
        "with recursive n(i) as (select 0 union all select i + 1 from n where i + 1 < " +
        std::to_string(kRows) +
        ") insert into t select i, i % 100, 'row ' || i, i * 0.25 from n;"
        "create table ins (id integer, name text, amount real);";
    sqlite3_exec(db, fill.c_str(), nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Runs `arguments` with standard input from `input` and output to `output`; false when it
// failed to start or ended other than with 0.
bool runProgram(const std::vector<std::string> &arguments, const std::string &input, const std::string &output,
                bench::Best &best)
{
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    std::vector<char *> argv;
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child)
        return false;
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const auto seconds = [](const timeval &time) { return double(time.tv_sec) + double(time.tv_usec) / 1e6; };
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    best.keep(wall, seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return true;
}

std::vector<std::string> toolArguments()
{
    return {QUVO_LOCALDB_BINARY, "sql", g_folder + "/db", "SYSTEM"};
}

std::vector<std::string> shellArguments()
{
    return {"sqlite3", g_folder + "/plain.db"};
}

// Runs the script `runs` times in a round and keeps the round's sums: one start is a few
// milliseconds, below the clock's grain, so the start job runs ten a round.
void runRound(const std::vector<std::string> &arguments, const std::string &script, int runs, bench::Best &best)
{
    double wall = 0;
    double processor = 0;
    for (int run = 0; run < runs; ++run) {
        bench::Best one;
        if (!runProgram(arguments, g_folder + "/" + script, "/dev/null", one)) {
            best.fail();
            return;
        }
        wall += one.wall();
        processor += one.processor();
    }
    best.keep(wall, processor);
}

void BM_ScansThroughTheTool(benchmark::State &state)
{
    for (auto _ : state)
        runRound(toolArguments(), "oracle.sql", 1, g_tool);
}

void BM_ScansThroughTheSqliteShell(benchmark::State &state)
{
    for (auto _ : state)
        runRound(shellArguments(), "sqlite.sql", 1, g_shell);
}

void BM_OneLineThroughTheTool(benchmark::State &state)
{
    for (auto _ : state)
        runRound(toolArguments(), "one_oracle.sql", kStartsPerRound, g_toolStart);
}

void BM_OneLineThroughTheSqliteShell(benchmark::State &state)
{
    for (auto _ : state)
        runRound(shellArguments(), "one_sqlite.sql", kStartsPerRound, g_shellStart);
}

void BM_InsertsThroughTheTool(benchmark::State &state)
{
    for (auto _ : state)
        runRound(toolArguments(), "inserts_oracle.sql", 1, g_toolInserts);
}

void BM_InsertsThroughTheSqliteShell(benchmark::State &state)
{
    for (auto _ : state)
        runRound(shellArguments(), "inserts_sqlite.sql", 1, g_shellInserts);
}

// Both sides give the same groups: the count of result lines (the tool adds a header and a
// count line per scan).
bool sidesAgree()
{
    bench::Best ignored;
    const auto lines = [](const std::string &path) {
        std::ifstream file(path);
        std::string line;
        int count = 0;
        while (std::getline(file, line))
            count += line.rfind("ORA-", 0) == 0 ? 1000000 : 1;
        return count;
    };
    if (!runProgram(toolArguments(), g_folder + "/oracle.sql", g_folder + "/tool.out", ignored) ||
        !runProgram(shellArguments(), g_folder + "/sqlite.sql", g_folder + "/shell.out", ignored))
        return false;
    const int extraToolLines = 2 * int(std::size(kScans));  // a header and a row count each
    return lines(g_folder + "/tool.out") == lines(g_folder + "/shell.out") + extraToolLines;
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    char pattern[] = "/tmp/bench_localdb_cli_XXXXXX";
    g_folder = mkdtemp(pattern);
    setenv("QUVO_LOCALDB_PASSWORD", kPassword, 1);
    createInstance();
    createSqliteFile();
    writeScript(g_folder + "/oracle.sql", true);
    writeScript(g_folder + "/sqlite.sql", false);
    writeStartAndInsertScripts();
    if (!sidesAgree()) {
        std::printf("the tool and the sqlite3 shell disagree (see %s)\n", g_folder.c_str());
        return 1;
    }
    bench::runInTurns(argc, argv, bench::roundsFromEnvironment(),
                      {{"BM_ScansThroughTheTool", BM_ScansThroughTheTool},
                       {"BM_ScansThroughTheSqliteShell", BM_ScansThroughTheSqliteShell},
                       {"BM_OneLineThroughTheTool", BM_OneLineThroughTheTool},
                       {"BM_OneLineThroughTheSqliteShell", BM_OneLineThroughTheSqliteShell},
                       {"BM_InsertsThroughTheTool", BM_InsertsThroughTheTool},
                       {"BM_InsertsThroughTheSqliteShell", BM_InsertsThroughTheSqliteShell}});
    const std::string scans = "five GROUP BY scans of " + std::to_string(kRows) + " rows";
    bench::printBestRatio((scans + ", quvo_localdb sql against sqlite3").c_str(), g_tool, g_shell, "1.30 or less");
    const std::string starts = "a one-line script, " + std::to_string(kStartsPerRound) + " starts";
    bench::printBestRatio((starts + ", quvo_localdb sql against sqlite3").c_str(), g_toolStart, g_shellStart, "3.00 or less");
    const std::string inserts = std::to_string(kInserts) + " INSERTs with distinct literals";
    bench::printBestRatio((inserts + ", quvo_localdb sql against sqlite3").c_str(), g_toolInserts, g_shellInserts, "2.50 or less");
    std::filesystem::remove_all(g_folder);
    return 0;
}
