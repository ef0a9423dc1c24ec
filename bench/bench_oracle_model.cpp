// Scrolling a grid over a 1,000,000-row result through the access layer (data set + table
// model, one read buffer at a time) against reading the same rows straight from localdb.
// Prints the ratio (goal: within 2x) and the memory that opening the big result and showing
// its first screen costs, next to the cost of an empty result. The two sides take turns for
// QUVO_BENCH_ROUNDS rounds (default 5) and the best round of each counts.
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

namespace {

constexpr int totalRows = 1000000;
const int rounds = bench::roundsFromEnvironment();
const char *const bigQuery = "select id, name, created from big";

bench::Best straightBest;
bench::Best modelBest;

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<oracle::TOracleSession> session;

    Fixture()
    {
        qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + QStringLiteral("/localdb/LOCAL");
        QDir().mkpath(folder);
        instance = localdb::Instance::create(folder.toStdString(), "manager");
        bench::createBigTable(instance);
        session = std::make_unique<oracle::TOracleSession>();
        session->SetLogonUsername(QStringLiteral("SYSTEM"));
        session->SetLogonPassword(QStringLiteral("manager"));
        session->SetLogonDatabase(QStringLiteral("LOCAL"));
        session->LogOn();
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_ReadStraightFromLocalDb(benchmark::State &state)
{
    bench::readStraightFromLocalDb(state, fixture().instance, bigQuery, straightBest);
}

void BM_ScrollModelEndToEnd(benchmark::State &state)
{
    for (auto _ : state) {
        const bench::Stopwatch round;
        oracle::TOracleDataSet dataSet;
        dataSet.SetSession(fixture().session.get());
        dataSet.SetQueryAllRecords(false);
        dataSet.SetReadBuffer(100);
        dataSet.SQL.SetText(QString::fromUtf8(bigQuery));
        oracle::TOracleDataSetModel model(&dataSet);
        dataSet.Open();
        int shown = 0;
        // The view asks for the cells of each row it scrolls past, and for more rows at the end.
        for (;;) {
            for (; shown < model.rowCount(); ++shown) {
                for (int column = 0; column < model.columnCount(); ++column)
                    benchmark::DoNotOptimize(model.data(model.index(shown, column)));
            }
            if (!model.canFetchMore(QModelIndex()))
                break;
            model.fetchMore(QModelIndex());
        }
        // Stopped before the rows are freed: leaving the grid is not part of scrolling it.
        modelBest.keep(round);
        state.counters["rows"] = double(shown);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    oracle::registerLocalDbDriver();
    fixture();
    oracle::TOracleSession &session = *fixture().session;
    const long empty = bench::firstScreenKilobytes(session, "select id, name, created from big where id < 0");
    const long big = bench::firstScreenKilobytes(session, bigQuery);
    std::printf("memory after the first screen: empty result %ld kB, %d-row result %ld kB\n", empty,
                totalRows, big);

    bench::runInTurns(argc, argv, rounds, {{"BM_ReadStraightFromLocalDb", BM_ReadStraightFromLocalDb},
                                           {"BM_ScrollModelEndToEnd", BM_ScrollModelEndToEnd}});
    // Processor time leaves out what other programs took of the machine; wall-clock time is
    // printed beside it.
    if (straightBest.valid() && modelBest.valid()) {
        std::printf("model scroll %.3f s, straight read %.3f s of processor time, ratio %.2f (goal: 2.00 or "
                    "less); by wall-clock time %.3f s / %.3f s, ratio %.2f\n",
                    modelBest.processor(), straightBest.processor(), modelBest.processor() / straightBest.processor(),
                    modelBest.wall(), straightBest.wall(), modelBest.wall() / straightBest.wall());
    }
    return 0;
}
