// Analyze all over 2,000 tables: the validation window's walk (the table list, one ANALYZE
// ... VALIDATE STRUCTURE per table with the window kept live between tables, the damaged-row
// list read at the end) against the same ANALYZE statements straight on one session.
#include "admin/valiStru.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"

#include <QApplication>
#include <QLineEdit>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kTables = 2000;
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest;
bench::Best straightBest;

QTemporaryDir home;
std::shared_ptr<localdb::Instance> instance;
std::unique_ptr<TfmMain> mainWindow;

std::string tableName(int index)
{
    return "BV_" + std::to_string(10000 + index);
}

void createTables()
{
    auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
    for (int i = 0; i < kTables; ++i) {
        setup->execute("create table " + tableName(i) + " (id number primary key, name varchar2(20))");
        setup->execute("insert into " + tableName(i) + " values (1, 'one')");
    }
    setup->commit();
    setup->logoff();
}

void BM_ValidationWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *window = new quvo::TfmValiStru(mainWindow->windowContext());
        window->findChild<QLineEdit *>(QStringLiteral("edTabFilter"))->setText(QStringLiteral("BV_"));
        bool clean = false;
        QObject::connect(window, &quvo::TfmValiStru::walkFinished, [&clean](bool walkClean) { clean = walkClean; });
        state.ResumeTiming();
        bench::Stopwatch round;
        window->btRefreshClick();
        window->btAnalAllClick();
        clean ? windowBest.keep(round) : windowBest.fail();
        if (!clean)
            std::fprintf(stderr, "the window's walk did not end clean\n");
        delete window;
    }
}

void BM_AnalyzeStraight(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto session = localdb::Session::logon(instance, "SYSTEM", "manager");
        state.ResumeTiming();
        bench::Stopwatch round;
        for (int i = 0; i < kTables; ++i)
            session->execute("ANALYZE TABLE SYSTEM.\"" + tableName(i) + "\" VALIDATE STRUCTURE ");
        straightBest.keep(round);
        session->logoff();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    instance = bench::createLocalInstance(home);
    createTables();
    mainWindow = bench::mainLoggedOnAsSystem();
    mainWindow->settings().currOwner = QStringLiteral("SYSTEM");
    bench::runInTurns(argc, argv, rounds, {{"BM_ValidationWindow", BM_ValidationWindow}, {"BM_AnalyzeStraight", BM_AnalyzeStraight}});
    bench::printBestRatio(("analyze all over " + std::to_string(kTables) + " tables through the window against the statements "
                          "straight").c_str(),
                          windowBest, straightBest, "1.30 or less");
    mainWindow.reset();
    instance->close();
    return 0;
}
