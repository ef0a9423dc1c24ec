// The locking window's history page over a request log of 100,000 rows: the refresh, the
// listing and the open-lock report run one after the other through the window, against
// reading the same rows straight with the same statement.
#include "admin/LOCK.h"
#include "admin/lockHistory.h"
#include "base/memoryReuse.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleQuery.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>

#include <cstdio>

namespace {

constexpr int kRows = 100000;
const int rounds = bench::roundsFromEnvironment();
const QDate day = QDate::currentDate().addDays(-1);

bench::Best windowBest;
bench::Best straightBest;

QTemporaryDir home;
std::shared_ptr<localdb::Instance> instance;
std::unique_ptr<TfmMain> mainWindow;

// A request every 0.8 s: locks and their unlocks by 50 connections over 1,000 values.
void createLog()
{
    auto setup = localdb::Session::logon(instance, "SYS", "manager", localdb::ConnectMode::SysDba);
    for (const char *sql :
         {"create user quvo_util identified by pw", "create user zelk identified by pw",
          "create table quvo_util.quvo_lock (lockdate timestamp(6), lockmess varchar2(4000), "
          "lockresp varchar2(4000), lockrespdate timestamp(6), lockhash number, lockuser varchar2(128), "
          "lockseja number, lockconn varchar2(30), lockseri number)",
          "create index quvo_util.quvo_lock_date_i on quvo_util.quvo_lock (lockdate)",
          "create or replace package zelk.pcksemaphorserver is function get_version return varchar2; end;",
          "create or replace package body zelk.pcksemaphorserver is function get_version return varchar2 is "
          "begin return '3.2.1'; end; end;"})
        setup->execute(sql);
    bench::createDigitsTable(*setup);
    const std::string start = "timestamp '" + day.toString("yyyy-MM-dd").toStdString() + " 00:00:00'";
    setup->execute("insert into quvo_util.quvo_lock (lockdate, lockmess, lockresp, lockrespdate, lockuser, "
                   "lockseja, lockconn) select " + start + " + numtodsinterval(k * 0.8, 'SECOND'), "
                   "decode(mod(k, 2), 0, 'Z', 'O') || '#LOCK' || mod(trunc(k / 2), 50) || '#U' || mod(trunc(k / 2), 50) "
                   "|| '#x#ORDERS#' || mod(trunc(k / 100), 1000) || '#', 'OK', " + start
                   + " + numtodsinterval(k * 0.8 + 0.2, 'SECOND'), 'U', 1, to_char(mod(trunc(k / 2), 50)) from "
                   "(select a.n*10000 + b.n*1000 + c.n*100 + d.n*10 + e.n k from digits a, digits b, digits c, "
                   "digits d, digits e)");
    setup->commit();
    setup->logoff();
}

void BM_HistoryWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *window = new quvo::TfmLock(mainWindow->windowContext());
        window->findChild<QLineEdit *>("edLDate")->setText(day.toString("dd.MM.yyyy"));
        window->findChild<QLineEdit *>("edTimeFrom")->setText("00:00");
        state.ResumeTiming();
        bench::Stopwatch round;
        window->btLRefreshClick();
        window->spPrintClick();
        const int listed = window->findChild<QPlainTextEdit *>("meResults")->blockCount();
        window->btListOpenClick();
        const bool complete = listed == kRows + 2 && window->quLog->RecordCount() == kRows;
        complete ? windowBest.keep(round) : windowBest.fail();
        if (!complete)
            std::fprintf(stderr, "the window listed %d lines of %d rows\n", listed, window->quLog->RecordCount());
        delete window;
    }
}

void BM_ReadStraight(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        quvo::LockHistoryFilter filter;
        filter.kinds = "Z#O#D#";
        filter.date = day.toString("dd.MM.yyyy");
        filter.timeFrom = "00:00";
        const quvo::BoundStatement statement = quvo::LockHistory::historyStatement(filter, true, QDate::currentDate());
        state.ResumeTiming();
        bench::Stopwatch round;
        oracle::TOracleQuery query;
        query.SetSession(mainWindow->osOracle);
        query.SQL.SetText(statement.sql);
        for (const auto &[name, value] : statement.binds) {
            query.DeclareVariable(name, value.metaType().id() == QMetaType::QString ? oracle::otString : oracle::otInteger);
            query.SetVariable(name, value);
        }
        query.Execute();
        qsizetype characters = 0;
        int count = 0;
        for (; !query.Eof(); query.Next(), ++count)
            characters += query.FieldAsString(0).size() + query.FieldAsString(1).size() + query.FieldAsString(2).size();
        benchmark::DoNotOptimize(characters);
        count == kRows ? straightBest.keep(round) : straightBest.fail();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program does at its start: a report's pages are measured as users meet them.
    quvo::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    oracle::registerLocalDbDriver();
    instance = bench::createLocalInstance(home);
    createLog();
    mainWindow = bench::mainLoggedOnAsSystem();
    bench::runInTurns(argc, argv, rounds, {{"BM_HistoryWindow", BM_HistoryWindow}, {"BM_ReadStraight", BM_ReadStraight}});
    bench::printBestRatio((std::to_string(kRows) + " rows of lock history, refresh, listing and open locks through the window "
                          "against reading the rows straight").c_str(),
                          windowBest, straightBest, "1.50 or less");
    mainWindow.reset();
    instance->close();
    return 0;
}
