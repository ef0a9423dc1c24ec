// The work sheet, shown offscreen, running its queries as a user does (the Execute button):
// (a) Execute until the first screen of a 1,000,000-row query shows, against a 100-row query
//     (goal: 1.5x or less), with the memory after the first screen beside an empty result's;
// (b) with QueryAllRecords, Execute until all 1,000,000 rows are read, against reading them
//     straight from localdb (goal: 2x or less), with the longest pause of the user-interface
//     thread during the run (goal: under 100 ms).
// The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round of each counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "common/dialogService.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "oracle/oracleSession.h"
#include "sqldev/sqlCodeEditor.h"
#include "sqldev/workSheet.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

constexpr int totalRows = 1000000;
const int rounds = bench::roundsFromEnvironment();
const char *const bigQuery = "select id, name, created from big";
const char *const smallQuery = "select id, name, created from big where id < 100";
const char *const emptyQuery = "select id, name, created from big where id < 0";
bench::Best smallBest;
bench::Best bigBest;
bench::Best straightBest;
bench::Best allRecordsBest;
qint64 longestPauseMs = 0;

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        bench::createBigTable(instance);
        main = bench::mainLoggedOnAsSystem();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

TfmWorkSheet *openSheet(bool allRecords)
{
    WorkSheetHost host;
    host.mainOracleVersion = QStringLiteral("19");
    auto *sheet = new TfmWorkSheet(fixture().main->windowContext(), host);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->resize(900, 650);
    sheet->show();
    if (allRecords)
        sheet->findChild<QAction *>(QStringLiteral("mmQueryAllRecords"))->trigger();
    QApplication::processEvents();
    return sheet;
}

// Execute, then wait until the run ends and the grid has painted its first screen. The
// longest gap between two ticks of a 10 ms timer meanwhile is the longest pause.
int executeAndShow(TfmWorkSheet &sheet, const char *sql, qint64 *longestPause = nullptr)
{
    sheet.findChild<SqlCodeEditor *>(QStringLiteral("meWork"))->setText(QString::fromUtf8(sql));
    QEventLoop waiting;
    QObject::connect(&sheet, &TfmWorkSheet::runFinished, &waiting, &QEventLoop::quit);
    QElapsedTimer sinceTick;
    qint64 pause = 0;
    QTimer ticks;
    ticks.setInterval(10);
    QObject::connect(&ticks, &QTimer::timeout, [&] {
        pause = std::max(pause, sinceTick.restart());
    });
    sinceTick.start();
    ticks.start();
    sheet.findChild<QToolButton *>(QStringLiteral("spExe"))->click();
    if (sheet.running())
        waiting.exec();
    ticks.stop();
    auto *grid = sheet.findChild<QTableView *>(QStringLiteral("dbgSelect"));
    grid->viewport()->repaint();
    if (longestPause)
        *longestPause = std::max(pause, sinceTick.elapsed());
    return grid->model() ? grid->model()->rowCount() : -1;
}

void firstScreen(benchmark::State &state, const char *sql, bench::Best &best, int leastRows)
{
    TfmWorkSheet *sheet = openSheet(false);
    for (auto _ : state) {
        const bench::Stopwatch round;
        const int rows = executeAndShow(*sheet, sql);
        if (rows < leastRows)
            best.fail();
        else
            best.keep(round);
        state.counters["rows shown"] = rows;
    }
    delete sheet;
}

void BM_FirstScreenOf100Rows(benchmark::State &state)
{
    firstScreen(state, smallQuery, smallBest, 100);
}

void BM_FirstScreenOfAMillionRows(benchmark::State &state)
{
    firstScreen(state, bigQuery, bigBest, 100);
}

void BM_ReadStraightFromLocalDb(benchmark::State &state)
{
    bench::readStraightFromLocalDb(state, fixture().instance, bigQuery, straightBest);
}

void BM_QueryAllRecordsThroughTheSheet(benchmark::State &state)
{
    TfmWorkSheet *sheet = openSheet(true);
    for (auto _ : state) {
        const bench::Stopwatch round;
        qint64 pause = 0;
        const int rows = executeAndShow(*sheet, bigQuery, &pause);
        if (rows != totalRows)
            allRecordsBest.fail();
        else
            allRecordsBest.keep(round);
        longestPauseMs = std::max(longestPauseMs, pause);
        state.counters["rows"] = rows;
        // The rows are freed outside the round: closing the result is not part of reading it.
        executeAndShow(*sheet, emptyQuery);
    }
    delete sheet;
}

long firstScreenKilobytes(const char *sql)
{
    TfmWorkSheet *sheet = openSheet(false);
    executeAndShow(*sheet, emptyQuery);
    const long before = bench::residentKilobytes();
    executeAndShow(*sheet, sql);
    const long after = bench::residentKilobytes();
    delete sheet;
    return after - before;
}

void printRatio(const char *what, const bench::Best &side, const bench::Best &baseline, const char *goal)
{
    if (!side.valid() || !baseline.valid()) {
        std::printf("%s: no ratio (a side did not finish)\n", what);
        return;
    }
    std::printf("%s: %.3f s against %.3f s by wall-clock time, ratio %.2f (goal: %s); processor time "
                "%.3f s / %.3f s, ratio %.2f\n",
                what, side.wall(), baseline.wall(), side.wall() / baseline.wall(), goal, side.processor(),
                baseline.processor(), side.processor() / baseline.processor());
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program does at its start: the sheet's reads are measured as users meet them.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    fixture();
    const long empty = firstScreenKilobytes(emptyQuery);
    const long big = firstScreenKilobytes(bigQuery);
    std::printf("memory after the first screen: empty result %ld kB, %d-row result %ld kB\n", empty, totalRows,
                big);
    bench::runInTurns(argc, argv, rounds, {{"BM_FirstScreenOf100Rows", BM_FirstScreenOf100Rows},
                                           {"BM_FirstScreenOfAMillionRows", BM_FirstScreenOfAMillionRows},
                                           {"BM_ReadStraightFromLocalDb", BM_ReadStraightFromLocalDb},
                                           {"BM_QueryAllRecordsThroughTheSheet", BM_QueryAllRecordsThroughTheSheet}});
    // Wall-clock time is what the user waits; the run's work is on another thread, so
    // processor time is printed beside it.
    printRatio("(a) Execute to the first screen, 1,000,000 rows against 100", bigBest, smallBest, "1.50 or less");
    printRatio("(b) QueryAllRecords through the sheet against straight from localdb", allRecordsBest, straightBest,
               "2.00 or less");
    std::printf("(b) longest pause of the user-interface thread: %lld ms (goal: under 100 ms)\n",
                static_cast<long long>(longestPauseMs));
    // The main window goes before the application object does.
    fixture().main.reset();
    return 0;
}
