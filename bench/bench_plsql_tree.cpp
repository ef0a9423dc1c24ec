// The PL/SQL structure browser's tree with a source-text filter over 2,000 stored procedures
// (100,200 source lines; every tenth holds an INSERT INTO), against the same correlated query
// on plain SQLite over the same rows with an index on (owner, name, type, line) (goal: 3x or
// less). The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "sqldev/plsqlStru.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <string>

namespace {

constexpr int unitCount = 2000;
constexpr int bodyLines = 48;  // with the header and END: 50 lines a unit, plus one
constexpr int matchingUnits = unitCount / 10;
const int rounds = bench::roundsFromEnvironment();
bench::Best windowBest;
bench::Best plainBest;

const char *const kTreeQuery =
    "select object_type,object_name,timestamp from objects "
    "where owner = ?1 and object_name like ?2 and "
    " object_type in ('PROCEDURE','FUNCTION','PACKAGE','PACKAGE BODY','TRIGGER') "
    " and ( ?3 = 'ALL' or object_type <> 'TRIGGER' and 0 <> (select count(*) from source "
    "  where owner = ?1 and name = objects.object_name and type = objects.object_type and upper(text) like ?3)) "
    "order by object_type,object_name";

std::string unitText(int number)
{
    std::string text = "create or replace procedure tree_" + std::to_string(number) + " is\n  n number;\nbegin\n";
    for (int line = 0; line < bodyLines - 2; ++line)
        text += "  n := " + std::to_string(line) + ";\n";
    text += number % 10 == 0 ? "  insert into tree_log values (n);\n" : "  n := n + 1;\n";
    return text + "end;";
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;
    sqlite3 *plain = nullptr;

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        auto session = localdb::Session::logon(instance, "SYSTEM", "manager");
        session->execute("create table tree_log (n number)");
        for (int number = 0; number < unitCount; ++number)
            session->execute(unitText(number));
        copyToPlainSqlite(*session);
        main = bench::mainLoggedOnAsSystem();
        main->settings().currOwner = QStringLiteral("SYSTEM");
    }

    ~Fixture() { sqlite3_close(plain); }

    // The same objects and source rows, read from the dictionary.
    void copyToPlainSqlite(localdb::Session &session)
    {
        sqlite3_open((home.path() + QStringLiteral("/plain.db")).toLocal8Bit().constData(), &plain);
        sqlite3_exec(plain,
                     "create table objects (owner text, object_name text, object_type text, timestamp text);"
                     "create table source (owner text, name text, type text, line integer, text text);"
                     "create index source_key on source (owner, name, type, line);"
                     "begin;",
                     nullptr, nullptr, nullptr);
        copyRows(session, "select owner, object_name, object_type, timestamp from dba_objects where owner = 'SYSTEM'",
                 "insert into objects values (?, ?, ?, ?)", 4);
        copyRows(session, "select owner, name, type, to_char(line), text from dba_source where owner = 'SYSTEM'",
                 "insert into source values (?, ?, ?, ?, ?)", 5);
        sqlite3_exec(plain, "commit; analyze;", nullptr, nullptr, nullptr);
    }

    void copyRows(localdb::Session &session, const std::string &query, const char *insert, int columns)
    {
        auto read = session.prepare(query);
        read->execute();
        sqlite3_stmt *write = nullptr;
        sqlite3_prepare_v2(plain, insert, -1, &write, nullptr);
        std::vector<localdb::Value> row;
        while (read->fetch(row)) {
            for (int column = 0; column < columns; ++column) {
                const std::string value = row.at(size_t(column)).asText();
                sqlite3_bind_text(write, column + 1, value.c_str(), int(value.size()), SQLITE_TRANSIENT);
            }
            sqlite3_step(write);
            sqlite3_reset(write);
        }
        sqlite3_finalize(write);
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

int listedUnits(QTreeWidget *tree)
{
    int units = 0;
    for (int top = 0; top < tree->topLevelItemCount(); ++top)
        units += tree->topLevelItem(top)->childCount();
    return units;
}

void BM_FilteredTreeInTheBrowser(benchmark::State &state)
{
    TfmplSQLStru browser(fixture().main->windowContext(), {});
    browser.findChild<QLineEdit *>(QStringLiteral("edObjekt"))->setText(QStringLiteral("TREE"));
    browser.findChild<QLineEdit *>(QStringLiteral("edFilter"))->setText(QStringLiteral("%insert into"));
    for (auto _ : state) {
        const bench::Stopwatch round;
        browser.findChild<QPushButton *>(QStringLiteral("btRefresh"))->click();
        windowBest.keep(round);
    }
    if (listedUnits(browser.findChild<QTreeWidget *>(QStringLiteral("tvSQL"))) != matchingUnits)
        windowBest.fail();
}

void BM_SameQueryOnPlainSqlite(benchmark::State &state)
{
    int rows = 0;
    for (auto _ : state) {
        const bench::Stopwatch round;
        sqlite3_stmt *query = nullptr;
        sqlite3_prepare_v2(fixture().plain, kTreeQuery, -1, &query, nullptr);
        sqlite3_bind_text(query, 1, "SYSTEM", -1, SQLITE_STATIC);
        sqlite3_bind_text(query, 2, "TREE%", -1, SQLITE_STATIC);
        sqlite3_bind_text(query, 3, "%INSERT INTO%", -1, SQLITE_STATIC);
        for (rows = 0; sqlite3_step(query) == SQLITE_ROW; ++rows)
            benchmark::DoNotOptimize(sqlite3_column_text(query, 1));
        sqlite3_finalize(query);
        plainBest.keep(round);
    }
    if (rows != matchingUnits)
        plainBest.fail();
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    fixture();
    bench::runInTurns(argc, argv, rounds, {{"BM_SameQueryOnPlainSqlite", BM_SameQueryOnPlainSqlite},
                                           {"BM_FilteredTreeInTheBrowser", BM_FilteredTreeInTheBrowser}});
    if (!windowBest.valid() || !plainBest.valid()) {
        std::printf("filtered PL/SQL tree over %d units: no ratio (a side did not finish or listed other rows)\n",
                    unitCount);
    } else {
        std::printf("filtered PL/SQL tree over %d units: browser %.3f s against plain SQLite %.3f s by wall-clock "
                    "time, ratio %.2f (goal: 3.00 or less); processor time ratio %.2f\n",
                    unitCount, windowBest.wall(), plainBest.wall(), windowBest.wall() / plainBest.wall(),
                    windowBest.processor() / plainBest.processor());
    }
    fixture().main.reset();
    return 0;
}
