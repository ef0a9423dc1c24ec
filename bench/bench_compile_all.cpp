// The invalid-objects window's compile-all over 1,000 invalid procedures (window not shown,
// pause 0), against the same ALTER ... COMPILE statements run straight on localdb (goal: 1.5x
// or less). Before each round every procedure is made invalid again, outside the timing.
// The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round of each counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "oracle/oracleSession.h"
#include "sqldev/errors.h"
#include "sqldev/objectList.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int procedureCount = 1000;
const int rounds = bench::roundsFromEnvironment();
bench::Best windowBest;
bench::Best straightBest;

std::string procedureName(int number)
{
    return "P_" + std::to_string(number);
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::shared_ptr<localdb::Session> session;
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        session = localdb::Session::logon(instance, "SYSTEM", "manager");
        session->execute("create table compile_base (a number)");
        for (int number = 0; number < procedureCount; ++number)
            session->execute("create procedure " + procedureName(number) +
                             " is n number; begin select count(*) into n from compile_base; end;");
        main = bench::mainLoggedOnAsSystem();
        main->settings().currOwner = QStringLiteral("SYSTEM");
    }

    // Every procedure depends on the table: recreating it makes them all invalid.
    void invalidateAll()
    {
        session->execute("drop table compile_base");
        session->execute("create table compile_base (a number)");
    }

    int invalidCount()
    {
        return bench::countOf(*session, "select to_char(count(*)) from user_objects where status = 'INVALID'");
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_CompileAllInTheWindow(benchmark::State &state)
{
    fixture().invalidateAll();
    TfmErrors window(fixture().main->windowContext());
    if (window.listedCount() != procedureCount)
        windowBest.fail();
    for (auto _ : state) {
        const bench::Stopwatch round;
        window.tbCompileAllClick();
        windowBest.keep(round);
    }
    if (window.listedCount() != 0 || fixture().invalidCount() != 0)
        windowBest.fail();
}

void BM_SameAltersStraightOnLocalDb(benchmark::State &state)
{
    fixture().invalidateAll();
    for (auto _ : state) {
        const bench::Stopwatch round;
        for (int number = 0; number < procedureCount; ++number) {
            const QString alter = quvo::alterCompileStatement(QStringLiteral("SYSTEM"),
                                                              QString::fromStdString(procedureName(number)),
                                                              QStringLiteral("PROCEDURE"));
            fixture().session->execute(alter.toStdString());
        }
        straightBest.keep(round);
    }
    if (fixture().invalidCount() != 0)
        straightBest.fail();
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
    bench::runInTurns(argc, argv, rounds, {{"BM_SameAltersStraightOnLocalDb", BM_SameAltersStraightOnLocalDb},
                                           {"BM_CompileAllInTheWindow", BM_CompileAllInTheWindow}});
    if (!windowBest.valid() || !straightBest.valid()) {
        std::printf("compile-all over %d procedures: no ratio (a side did not finish)\n", procedureCount);
    } else {
        std::printf("compile-all over %d invalid procedures: window %.3f s against straight ALTERs %.3f s by "
                    "wall-clock time, ratio %.2f (goal: 1.50 or less); processor time ratio %.2f\n",
                    procedureCount, windowBest.wall(), straightBest.wall(), windowBest.wall() / straightBest.wall(),
                    windowBest.processor() / straightBest.processor());
    }
    fixture().main.reset();
    return 0;
}
