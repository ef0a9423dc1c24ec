// Storing and running a 10,000-statement script through the script runner (the window's own
// put and "Execute All", on the user-interface path, the window never shown) against running
// the same statements straight on localdb, each committed as the runner commits every row.
// Every statement costs the runner two commits of its own (the stored row, then its outcome), so
// the goal (1.3 or less) sets the runner beside that work done straight on localdb: its rows
// stored, run and marked, each committed. The ratio against the bare statements is printed too.
// Beside them, the same statement texts on plain SQLite (WAL, synchronous NORMAL, as localdb),
// each committed: the honest floor under all of them.
// The four take turns for QUVO_BENCH_ROUNDS rounds (default 5) and the best round of each
// counts: on a shared machine the minimum is the least disturbed figure.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleSession.h"
#include "sqldev/execScr.h"

#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace {

// QUVO_BENCH_STATEMENTS overrides the count (to see how the cost grows with it).
const int statements = qEnvironmentVariableIsSet("QUVO_BENCH_STATEMENTS")
                           ? qEnvironmentVariableIntValue("QUVO_BENCH_STATEMENTS")
                           : 10000;
const int rounds = bench::roundsFromEnvironment();
bench::Best straightBest;
bench::Best sqliteBest;
bench::Best storeWorkBest;
bench::Best runnerBest;


std::string statementText(const char *table, int i)
{
    return "insert into " + std::string(table) + " (id, name, created) values (" + std::to_string(i)
           + ", 'row " + std::to_string(i) + "', sysdate)";
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;

    Fixture()
    {
        qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + QStringLiteral("/localdb/LOCAL");
        QDir().mkpath(folder);
        instance = localdb::Instance::create(folder.toStdString(), "manager");
        auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
        setup->execute("create user quvo_util identified by util");
        setup->execute("CREATE TABLE QUVO_UTIL.QUVO_EXS (SCRIPT_NAME VARCHAR2(30) NOT NULL, SCRIPT_COUNTER "
                       "NUMBER(10) NOT NULL, SCRIPT_STAT CHAR(1), SCRIPT_CONT LONG, SCRIPT_ERR VARCHAR2(2000), "
                       "SCRIPT_OWNER VARCHAR2(128), SCRIPT_DATE DATE)");
        setup->commit();
        setup->logoff();
        // The script store's index, as the demo installation has it.
        auto sys = localdb::Session::logon(instance, "SYS", "manager", localdb::ConnectMode::SysDba);
        sys->execute("CREATE INDEX QUVO_UTIL.QUVO_EX1 ON QUVO_UTIL.QUVO_EXS (SCRIPT_NAME, SCRIPT_OWNER, SCRIPT_COUNTER)");
        sys->logoff();
        setup = localdb::Session::logon(instance, "SYSTEM", "manager");
        setup->execute("create table bench_direct (id number(10), name varchar2(40), created date)");
        setup->execute("create table bench_runner (id number(10), name varchar2(40), created date)");
        setup->execute("create table bench_store (id number(10), name varchar2(40), created date)");
        setup->commit();
        setup->logoff();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// Read on a session of its own, so only committed rows count.
int64_t committedCount(const std::string &sql)
{
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    auto query = session->prepare(sql);
    query->execute();
    std::vector<localdb::Value> row;
    const int64_t count = query->fetch(row) ? row[0].asNumber().integer : -1;
    session->logoff();
    return count;
}

// A ratio means something only when both sides did the whole work: every statement's row
// committed, and in the runner every statement stored and marked run.
void requireCommitted(benchmark::State &state, const std::string &sql, const char *what, bench::Best &best)
{
    const int64_t count = committedCount(sql);
    if (count != statements) {
        const std::string message = std::string(what) + ": " + std::to_string(count) + " of "
                                    + std::to_string(statements) + " committed";
        state.SkipWithError(message.c_str());
        best.fail();  // no ratio from an incomplete run
    }
}

// Each round starts from empty tables and a store without the round's script.
void clearTables(const std::vector<std::string> &statementsToRun)
{
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    for (const std::string &sql : statementsToRun)
        session->execute(sql);
    session->commit();
    session->logoff();
}

void BM_StatementsStraightOnLocalDb(benchmark::State &state)
{
    clearTables({"truncate table bench_direct"});
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    for (auto _ : state) {
        const bench::Stopwatch round;
        for (int i = 1; i <= statements; ++i) {
            session->execute(statementText("bench_direct", i));
            session->commit();
        }
        straightBest.keep(round);
    }
    session->logoff();
    requireCommitted(state, "select count(*) from bench_direct", "straight rows", straightBest);
}

// SQLite has no SYSDATE: its own current time stands in, the rest of each text is the same.
void BM_StatementsStraightOnSqlite(benchmark::State &state)
{
    QTemporaryDir folder;
    sqlite3 *db = nullptr;
    sqlite3_open((folder.path() + QStringLiteral("/plain.db")).toLocal8Bit().constData(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL; "
                     "CREATE TABLE bench_plain (id NUMERIC, name TEXT, created TEXT)", nullptr, nullptr, nullptr);
    for (auto _ : state) {
        const bench::Stopwatch round;
        bool failed = false;
        for (int i = 1; i <= statements; ++i) {
            std::string text = statementText("bench_plain", i);
            text.replace(text.rfind("sysdate"), 7, "CURRENT_TIMESTAMP");
            sqlite3_stmt *insert = nullptr;
            failed |= sqlite3_prepare_v2(db, text.c_str(), static_cast<int>(text.size()), &insert, nullptr) != SQLITE_OK;
            failed |= sqlite3_step(insert) != SQLITE_DONE;  // autocommit: each statement committed
            sqlite3_finalize(insert);
        }
        if (failed)
            sqliteBest.fail();
        sqliteBest.keep(round);
    }
    sqlite3_close(db);
}

// What the runner must do in the database by its rules, with nothing of the window or the
// access layer: each statement's row inserted and committed, then each statement run and its
// status written in the same commit. The runner cannot be cheaper than this.
void BM_RunnersOwnWorkStraightOnLocalDb(benchmark::State &state)
{
    clearTables({"truncate table bench_store", "delete quvo_util.quvo_exs where script_name = 'STORE'"});
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    auto insert = session->prepare(
        "insert into quvo_util.quvo_exs (script_name,script_counter,script_stat,script_cont,script_err,"
        "script_owner,script_date) values (:script_name,:script_counter,'N',:script_cont,null,"
        ":script_owner,sysdate)");
    auto update = session->prepare(
        "update quvo_util.quvo_exs set script_stat=:stat, script_err=:err "
        "where script_name=:skripta and script_counter=:stevec and script_owner=:lastnik");
    for (auto _ : state) {
        const bench::Stopwatch round;
        insert->bind("script_name", localdb::Value::text("STORE"));
        insert->bind("script_owner", localdb::Value::text("SYSTEM"));
        for (int i = 1; i <= statements; ++i) {
            insert->bind("script_counter", localdb::Value::integer(i));
            insert->bind("script_cont", localdb::Value::text(statementText("bench_store", i), localdb::OraType::Long));
            insert->execute();
            session->commit();
        }
        update->bind("skripta", localdb::Value::text("STORE"));
        update->bind("lastnik", localdb::Value::text("SYSTEM"));
        update->bind("stat", localdb::Value::text("X"));
        update->bind("err", localdb::Value::null());
        for (int i = 1; i <= statements; ++i) {
            session->execute(statementText("bench_store", i) + "\r\n");
            update->bind("stevec", localdb::Value::integer(i));
            update->execute();
            session->commit();
        }
        storeWorkBest.keep(round);
    }
    insert.reset();
    update.reset();
    session->logoff();
    requireCommitted(state, "select count(*) from bench_store", "rows", storeWorkBest);
    requireCommitted(state,
                     "select count(*) from quvo_util.quvo_exs where script_name = 'STORE' and script_stat = 'X'",
                     "statuses", storeWorkBest);
}

void BM_PutAndRunThroughTheRunner(benchmark::State &state)
{
    clearTables({"truncate table bench_runner", "delete quvo_util.quvo_exs where script_name = 'BENCH'"});
    TfmMain main{QStringList()};
    main.osOracle->SetLogonUsername(QStringLiteral("SYSTEM"));
    main.osOracle->SetLogonPassword(QStringLiteral("manager"));
    main.osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
    main.osOracle->LogOn();
    main.settings().connUser = QStringLiteral("SYSTEM");
    main.settings().connServer = QStringLiteral("LOCAL");
    main.settings().currentScript.clear();

    QString script;
    for (int i = 1; i <= statements; ++i)
        script += QString::fromStdString(statementText("bench_runner", i)) + QStringLiteral("\n/\n");

    for (auto _ : state) {
        auto *runner = new TfmScript(main.windowContext());
        runner->findChild<QPlainTextEdit *>(QStringLiteral("meVse"))->setPlainText(script);
        runner->findChild<QLineEdit *>(QStringLiteral("edSkripta"))->setText(QStringLiteral("BENCH"));
        const bench::Stopwatch round;
        runner->putScript();
        runner->spExecAllScriptClick();
        runnerBest.keep(round);
        delete runner;
    }
    requireCommitted(state, "select count(*) from bench_runner", "runner rows", runnerBest);
    requireCommitted(state,
                     "select count(*) from quvo_util.quvo_exs where script_name = 'BENCH' and script_stat = 'X'",
                     "runner statuses", runnerBest);
    state.counters["statements"] = statements;
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    oracle::registerLocalDbDriver();
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    fixture();
    bench::runInTurns(argc, argv, rounds, {{"BM_StatementsStraightOnSqlite", BM_StatementsStraightOnSqlite},
                                           {"BM_StatementsStraightOnLocalDb", BM_StatementsStraightOnLocalDb},
                                           {"BM_RunnersOwnWorkStraightOnLocalDb", BM_RunnersOwnWorkStraightOnLocalDb},
                                           {"BM_PutAndRunThroughTheRunner", BM_PutAndRunThroughTheRunner}});
    // Processor time leaves out what other programs took of the machine; wall-clock time is
    // printed beside it.
    if (straightBest.valid() && runnerBest.valid()) {
        std::printf("runner put + run %.3f s, straight %.3f s of processor time, ratio %.2f; "
                    "by wall-clock time %.3f s / %.3f s, ratio %.2f\n",
                    runnerBest.processor(), straightBest.processor(), runnerBest.processor() / straightBest.processor(),
                    runnerBest.wall(), straightBest.wall(), runnerBest.wall() / straightBest.wall());
    }
    if (sqliteBest.valid() && runnerBest.valid() && straightBest.valid()) {
        std::printf("against plain SQLite running the same texts, each committed (%.3f s of processor time): "
                    "runner ratio %.2f, straight on localdb ratio %.2f; by wall-clock time %.2f and %.2f\n",
                    sqliteBest.processor(), runnerBest.processor() / sqliteBest.processor(),
                    straightBest.processor() / sqliteBest.processor(), runnerBest.wall() / sqliteBest.wall(),
                    straightBest.wall() / sqliteBest.wall());
    }
    // How much of the ratio the runner's own rows cost, and how much is left above them.
    if (straightBest.valid() && storeWorkBest.valid()) {
        std::printf("its rows and statements straight %.3f s, ratio %.2f; runner over that %.2f "
                    "(goal: 1.30 or less)\n",
                    storeWorkBest.processor(), storeWorkBest.processor() / straightBest.processor(),
                    runnerBest.valid() ? runnerBest.processor() / storeWorkBest.processor() : 0.0);
    }
    return 0;
}
