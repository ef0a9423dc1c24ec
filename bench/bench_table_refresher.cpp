// Refreshing a 100,000-row table (5 % of the rows inserted, 10 % updated, 5 % deleted) through
// the refresher window's run (its own session, the block on a worker thread, progress read
// through the pipe, then Commit) against MERGE and DELETE ... WHERE NOT EXISTS straight on one
// session, both committed.
#include "base/memoryReuse.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "oracle/localdb/localDbDriver.h"
#include "sqldev/refresh.h"

#include <QApplication>
#include <QComboBox>
#include <QCheckBox>
#include <QLabel>
#include <QTableWidget>

#include <cstdio>

namespace {

// QUVO_BENCH_ROWS reads fewer rows (at most 100,000; a multiple of 20), for a profiler's run.
const int kRows = qEnvironmentVariableIsSet("QUVO_BENCH_ROWS") ? qEnvironmentVariableIntValue("QUVO_BENCH_ROWS") : 100000;
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest;
bench::Best mergeBest;

QTemporaryDir home;
std::shared_ptr<localdb::Instance> instance;
std::unique_ptr<TfmMain> mainWindow;

void execute(const std::string &sql)
{
    auto session = localdb::Session::logon(instance, "SYSTEM", "manager");
    session->execute(sql);
    session->commit();
    session->logoff();
}

// R holds every key; D lacks every 20th, has another price on every 10th and keeps 5,000 rows
// R does not have.
void createTables()
{
    auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
    bench::createDigitsTable(*setup);
    const char *columns = "(id number(10) primary key, code varchar2(20), price number(12,2), datumipl date, "
                          "user_ipl varchar2(30))";
    for (const char *table : {"rf_read", "rf_dest", "rf_start"})
        setup->execute(std::string("create table ") + table + " " + columns);
    setup->execute("insert into rf_read select a.n*10000 + b.n*1000 + c.n*100 + d.n*10 + e.n + 1, "
                   "'C' || a.n || b.n || c.n || d.n || e.n, e.n * 10 + d.n, sysdate, 'HQ' "
                   "from digits a, digits b, digits c, digits d, digits e "
                   "where a.n*10000 + b.n*1000 + c.n*100 + d.n*10 + e.n < " + std::to_string(kRows));
    setup->execute("insert into rf_start select id, code, case when mod(id, 10) = 3 then price + 1 else price end, "
                   "datumipl, 'SHOP' from rf_read where mod(id, 20) <> 0");
    setup->execute("insert into rf_start select id + 200000, code || 'X', price, datumipl, 'SHOP' "
                   "from rf_read where mod(id, 20) = 0");
    setup->execute("grant execute on sys.dbms_pipe to system");  // the routines' owner needs it directly
    for (const char *routine :
         {"create or replace procedure sendtoPipe(p_pipe in varchar2, p_message in varchar2) is "
          "  s integer; begin dbms_pipe.reset_buffer; dbms_pipe.pack_message(p_message); "
          "  s := dbms_pipe.send_message(p_pipe, 10); end;",
          "create or replace procedure readPipe(p_pipe in varchar2, p_wait in number, p_message out varchar2) is "
          "begin p_message := null; if dbms_pipe.receive_message(p_pipe, p_wait) = 0 "
          "  and dbms_pipe.next_item_type <> 0 then dbms_pipe.unpack_message(p_message); end if; end;"})
        setup->execute(routine);
    setup->commit();
    setup->logoff();
}

// D back at its starting rows, and the log copied into the database file: otherwise the copy
// SQLite makes whenever the log has grown long enough falls into whichever side's commit comes
// then, a different one from round to round.
void resetDestination()
{
    execute("delete from rf_dest");
    execute("insert into rf_dest select * from rf_start");
    execute("alter system checkpoint");
}

template <typename T>
T *control(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

bool windowRefreshed(quvo::TfmRefresh &window)
{
    const auto shows = [&](const char *label, int count) {
        return control<QLabel>(&window, label)->text() == QString::number(count);
    };
    return shows("laCounter", kRows + kRows + kRows / 20)  // R, then D in the delete loop
           && shows("laUpdated", kRows / 10) && shows("laInserted", kRows / 20) && shows("laDeleted", kRows / 20);
}

// D back at its starting rows and a window with the refresh chosen, ready to click.
quvo::TfmRefresh *preparedWindow()
{
    resetDestination();
    auto *window = new quvo::TfmRefresh(mainWindow->windowContext());
    control<QComboBox>(window, "cbUserSource")->setEditText(QStringLiteral("SYSTEM"));
    control<QComboBox>(window, "cbTableSource")->setEditText(QStringLiteral("RF_READ"));
    control<QComboBox>(window, "cbUserDest")->setEditText(QStringLiteral("SYSTEM"));
    control<QComboBox>(window, "cbTableDest")->setEditText(QStringLiteral("RF_DEST"));
    window->loadTableColumns();
    control<QTableWidget>(window, "sgSelCol")->item(2, 0)->setText(QStringLiteral(" + "));  // PRICE
    control<QCheckBox>(window, "cbDelete")->setChecked(true);
    return window;
}

// False when the run did not end with the expected counts.
bool refreshAndCommit(quvo::TfmRefresh &window)
{
    window.btRefreshClick();
    const bool refreshed = windowRefreshed(window);
    window.btCommitClick();
    if (!refreshed)
        std::fprintf(stderr, "the window's run did not end with the expected counts\n");
    return refreshed;
}

std::shared_ptr<localdb::Session> preparedMergeSession()
{
    resetDestination();
    return localdb::Session::logon(instance, "SYSTEM", "manager");
}

void mergeAndCommit(localdb::Session &session)
{
    session.execute("lock table rf_dest in exclusive mode nowait");
    session.execute("merge into rf_dest d using rf_read r on (d.id = r.id) "
                    "when matched then update set d.price = r.price "
                    "  where d.price <> r.price or (d.price is null and r.price is not null) "
                    "     or (d.price is not null and r.price is null) "
                    "when not matched then insert (id, code, price, datumipl, user_ipl) "
                    "  values (r.id, r.code, r.price, r.datumipl, r.user_ipl)");
    session.execute("delete from rf_dest d where not exists (select 1 from rf_read r where r.id = d.id)");
    session.commit();
}

void BM_RefresherWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        quvo::TfmRefresh *window = preparedWindow();
        state.ResumeTiming();
        bench::Stopwatch round;
        refreshAndCommit(*window) ? windowBest.keep(round) : windowBest.fail();
        delete window;
    }
}

void BM_MergeAndDelete(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto session = preparedMergeSession();
        state.ResumeTiming();
        bench::Stopwatch round;
        mergeAndCommit(*session);
        mergeBest.keep(round);
        session->logoff();
    }
}

// The first rounds of either side run slower, the allocator still mapping fresh memory for the
// large blocks that later rounds reuse: both sides run a few times untimed first.
void warmUp()
{
    for (int i = 0; i < 3; ++i) {
        std::unique_ptr<quvo::TfmRefresh> window(preparedWindow());
        refreshAndCommit(*window);
        auto session = preparedMergeSession();
        mergeAndCommit(*session);
        session->logoff();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program does at its start: the worker's rows are read into memory kept for reuse.
    quvo::keepFreedMemoryForReuse();
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    oracle::registerLocalDbDriver();
    instance = bench::createLocalInstance(home);
    createTables();
    mainWindow = bench::mainLoggedOnAsSystem();
    warmUp();
    bench::runInTurns(argc, argv, rounds, {{"BM_RefresherWindow", BM_RefresherWindow}, {"BM_MergeAndDelete", BM_MergeAndDelete}});
    bench::printBestRatio(("refresh of " + std::to_string(kRows) + " rows through the window against MERGE and DELETE").c_str(),
                          windowBest, mergeBest, "6.00 or less");
    mainWindow.reset();
    instance->close();
    return 0;
}
