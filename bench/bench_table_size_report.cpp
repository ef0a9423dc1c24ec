// The table-size window's summary report, offscreen, over 2,000 tables counted in 100 weekly
// runs, for a period of 31 runs (with the run before it, 32 runs: 64,000 count rows), against
// running the same count query with the same binds straight on localdb and reading its rows:
// goal 1.5x or less. The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5) and each
// side's best round counts.
#include "admin/dolTabel.h"
#include "benchDialogs.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "oracle/oracleQuery.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstdio>


namespace {

constexpr int kTables = 2000;
constexpr int kRuns = 100;
constexpr int kFirstRun = 41;  // the last run before the period
constexpr int kLastRun = 72;
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest, straightBest;

const char kCountsQuery[] =
    "select idxofDT, tableOfDT,recOfDT,to_char(recOfDT,'999,999,999') cRrecOfDT "
    "from quvo_util.quvo_dt_col where idxOfDT between :iZacetek and :iKonec "
    "and (:cVse='*' or instr( :cTabele,tableOfDT)>0 ) order by tableOfDT,idxOfDT";

// Run r was counted on 2 January 2000 + 7 (r - 1) days at 02:00.
QString runDay(int run)
{
    return QDate(2000, 1, 2).addDays(7 * (run - 1)).toString(QStringLiteral("d.M.yyyy"));
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance = bench::createLocalInstance(home);
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
        for (const char *statement : {
                 "create user quvo_util identified by manager",
                 "create table quvo_util.quvo_dt_main (idxofdt number(10) primary key, dateofdt date not null)",
                 "create table quvo_util.quvo_dt_col (idxofdt number(10) not null, tableofdt varchar2(261) not "
                 "null, recofdt number, constraint quvo_dt_col_pk primary key (idxofdt, tableofdt))",
                 "create table quvo_util.ruvu_param (dt_owners varchar2(500), dt_day varchar2(20), dt_timefrom "
                 "number(2), dt_timeto number(2), dt_records number(12), dt_view_tables varchar2(4000))",
                 "insert into quvo_util.ruvu_param values ('BENCH', 'NEDELJA', 2, 5, 1000, 'BENCH.T0001')",
             })
            setup->execute(statement);
        bench::createDigitsTable(*setup);
        setup->execute("create table numbers as select a.n*1000 + b.n*100 + c.n*10 + d.n n "
                       "from digits a, digits b, digits c, digits d");
        setup->execute("insert into quvo_util.quvo_dt_main select n, date '2000-01-02' + 7 * (n - 1) + 2/24 "
                       "from numbers where n between 1 and " + std::to_string(kRuns));
        setup->execute("insert into quvo_util.quvo_dt_col select r.n, 'BENCH.T' || lpad(t.n, 4, '0'), "
                       "1000 * t.n + r.n * mod(t.n, 97) from numbers r, numbers t where r.n between 1 and "
                       + std::to_string(kRuns) + " and t.n < " + std::to_string(kTables));
        setup->commit();
        setup->logoff();
        main = bench::mainLoggedOnAsSystem();
        // As the program's logon sets it: the period's dates are texts in this format.
        oracle::TOracleQuery format;
        format.SetSession(main->osOracle);
        format.SQL.SetText(QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY'"));
        format.Execute();
    }
};

// Made in main and ended there, before the application object.
std::unique_ptr<Fixture> theFixture;

void BM_WindowReport(benchmark::State &state)
{
    auto *window = new quvo::TFmDolTabel(theFixture->main->windowContext());
    window->show();
    window->findChild<QLineEdit *>(QStringLiteral("edOd"))->setText(runDay(kFirstRun + 1));
    window->findChild<QLineEdit *>(QStringLiteral("edDo"))->setText(runDay(kLastRun + 1));
    window->findChild<QLineEdit *>(QStringLiteral("edTabele"))->setText(QStringLiteral("*"));
    auto *report = window->findChild<QTableWidget *>(QStringLiteral("sgReport"));
    for (auto _ : state) {
        const bench::Stopwatch round;
        window->findChild<QPushButton *>(QStringLiteral("btOsvezi"))->click();
        QApplication::processEvents();
        windowBest.keep(round);
        const QTableWidgetItem *runs = report->item(0, 2);
        if (report->rowCount() != kTables || !runs || runs->text() != QString::number(kLastRun - kFirstRun + 1)) {
            std::fprintf(stderr, "window: %d lines, %s runs\n", report->rowCount(),
                         runs ? qPrintable(runs->text()) : "no");
            windowBest.fail();
        }
    }
    delete window;
}

void BM_StraightRows(benchmark::State &state)
{
    bench::readStraightFromLocalDb(state, theFixture->instance, kCountsQuery, straightBest,
                                   {{"IZACETEK", localdb::Value::number(localdb::Number::fromInteger(kFirstRun))},
                                    {"IKONEC", localdb::Value::number(localdb::Number::fromInteger(kLastRun))},
                                    {"CVSE", localdb::Value::text("*")},
                                    {"CTABELE", localdb::Value::text("BENCH.T0001")}});
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<bench::PrintedDialogs>());
    theFixture = std::make_unique<Fixture>();
    bench::runInTurns(argc, argv, rounds, {{"BM_WindowReport", BM_WindowReport}, {"BM_StraightRows", BM_StraightRows}});
    if (!windowBest.valid() || !straightBest.valid()) {
        std::printf("table-size report: no ratio (a side did not finish)\n");
    } else {
        std::printf("table-size report, 2,000 tables x 32 runs (64,000 rows), through the window against the "
                    "rows straight: %.3f s against %.3f s of processor time, ratio %.2f (goal: 1.50 or less); "
                    "by wall-clock time %.3f s / %.3f s, ratio %.2f\n",
                    windowBest.processor(), straightBest.processor(),
                    windowBest.processor() / straightBest.processor(), windowBest.wall(), straightBest.wall(),
                    windowBest.wall() / straightBest.wall());
    }
    theFixture.reset();
    return 0;
}
