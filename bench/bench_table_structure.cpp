// The table-structure window, shown offscreen on a demo instance with a schema BENCH of 2,000
// tables (key, index, check, each referencing the one before it):
//   (a) open the window, search BENCH, pick the last table of the chain and load every page
//       (its References walk the whole chain), against the same statements and binds run straight
//       on a localdb session: goal 1.5x or less; and the VIEWS page for BENCH against ZELK's:
//       goal 2x or less;
//   (b) the DATA page over a 1,000,000-row table, each cell asked once as the view pages,
//       against reading the rows straight: goal 2.5x or less.
// The instance is built once by quvo_localdb (beside the bench folder); the sides take turns for
// QUVO_BENCH_ROUNDS rounds (default 5) and each side's best round counts.
#include "admin/tabStru.h"
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kTables = 2000;
const char *const kPassword = "Demo1pass";
const int rounds = bench::roundsFromEnvironment();

bench::Best windowPagesBest, straightPagesBest, benchViewsBest, zelkViewsBest, dataPageBest, straightDataBest;

QString tableName(int index)
{
    return QStringLiteral("T%1").arg(index, 4, 10, QLatin1Char('0'));
}

bool runTool(const QStringList &arguments, const QByteArray &input = {})
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QUVO_LOCALDB_PASSWORD"), QString::fromLatin1(kPassword));
    tool.setProcessEnvironment(environment);
    tool.start(QCoreApplication::applicationDirPath() + QStringLiteral("/../quvo_localdb"), arguments);
    tool.write(input);
    tool.closeWriteChannel();
    return tool.waitForFinished(600000) && tool.exitCode() == 0;
}

struct Fixture {
    QTemporaryDir home;
    QString folder = home.path() + QStringLiteral("/localdb/LOCAL");
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
        QDir().mkpath(folder);
        if (!runTool({QStringLiteral("init"), folder, QStringLiteral("--demo")}))
            std::fprintf(stderr, "the demo instance could not be built\n");
        QByteArray user = "create user bench identified by " + QByteArray(kPassword)
                        + ";\ngrant create session, create table to bench;\nalter user bench quota unlimited on users;\n";
        runTool({QStringLiteral("sql"), folder, QStringLiteral("SYSTEM")}, user);
        QByteArray tables;
        for (int index = 0; index < kTables; ++index) {
            const QByteArray name = tableName(index).toLatin1();
            tables += "create table " + name + " (id number(10) constraint " + name
                    + "_pk primary key, code varchar2(20), parent_id number(10), amount number(12,2) constraint "
                    + name + "_ck check (amount >= 0)";
            if (index > 0)
                tables += ", constraint " + name + "_fk foreign key (parent_id) references "
                        + tableName(index - 1).toLatin1() + " (id)";
            tables += ");\ncreate index " + name + "_i on " + name + " (code);\n";
        }
        tables += "create table digits (n number(1));\n";
        for (int digit = 0; digit < 10; ++digit)
            tables += "insert into digits values (" + QByteArray::number(digit) + ");\n";
        tables += "create table big (id number(10), name varchar2(40), created date);\n"
                  "insert into big select a.n*100000 + b.n*10000 + c.n*1000 + d.n*100 + e.n*10 + f.n, "
                  "'row ' || a.n || b.n || c.n || d.n || e.n || f.n, sysdate "
                  "from digits a, digits b, digits c, digits d, digits e, digits f;\ncommit;\n";
        runTool({QStringLiteral("sql"), folder, QStringLiteral("BENCH")}, tables);
        instance = localdb::Instance::open(folder.toStdString());
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
        main->osOracle->SetLogonPassword(QString::fromLatin1(kPassword));
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = QStringLiteral("ZELK");
        main->settings().connServer = QStringLiteral("LOCAL");
        main->settings().CurrStructureSelected = QStringLiteral("N");
    }
};

// Made in main and ended there, before the application object: windows and sessions must not
// outlive it.
std::unique_ptr<Fixture> theFixture;

Fixture &fixture()
{
    return *theFixture;
}

template <typename T>
T *control(QWidget *window, const char *name)
{
    return window->findChild<T *>(QString::fromLatin1(name));
}

void showPage(QWidget *window, const char *page)
{
    control<QTabWidget>(window, "pcTable")->setCurrentWidget(control<QWidget>(window, page));
    QApplication::processEvents();
}

// ---- (a) the pages through the window and straight -------------------------------------------

const char *const kPages[] = {"TabColumns", "tabIndexs", "tabConstr", "tabTrigg", "tabRef", "tabDep", "tabData"};

void BM_WindowPages(benchmark::State &state)
{
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto *window = new quvo::TfmTableStru(fixture().main->windowContext());
        window->show();
        control<QComboBox>(window, "cbUser")->setEditText(QStringLiteral("BENCH"));
        control<QPushButton>(window, "btStru")->click();
        window->chooseTable(tableName(kTables - 1));
        for (const char *page : kPages)
            showPage(window, page);
        const int tables = control<QTableView>(window, "dbgTables")->model()->rowCount();
        int references = 0;
        for (QTreeWidgetItem *node = control<QTreeWidget>(window, "tvRef")->topLevelItem(0); node;
             node = node->child(0))
            ++references;
        delete window;
        if (tables != kTables + 2 || references != kTables - 1) {
            std::fprintf(stderr, "window: %d tables, %d references\n", tables, references);
            windowPagesBest.fail();
        }
        windowPagesBest.keep(round);
    }
}

using Binds = std::map<std::string, std::string>;

// Runs a statement with string binds and reads every value of every row.
std::vector<std::vector<localdb::Value>> rows(localdb::Session &session, const std::string &sql, const Binds &binds = {})
{
    auto statement = session.prepare(sql);
    for (const auto &[name, value] : binds)
        statement->bind(name, localdb::Value::text(value));
    statement->execute();
    std::vector<std::vector<localdb::Value>> result;
    std::vector<localdb::Value> row;
    while (statement->fetch(row))
        result.push_back(row);
    return result;
}

std::string text(const localdb::Value &value)
{
    return value.isNull() ? std::string() : value.asText();
}

// Returns how many references it followed.
int straightReferences(localdb::Session &session, const std::string &owner, const std::string &table)
{
    int followed = 0;
    const auto keys = rows(session, "select * from all_constraints\n  where owner= :upor and table_name= :tabela and "
                                    "constraint_type='R'",
                           {{"UPOR", owner}, {"TABELA", table}});
    for (const auto &key : keys) {
        // R_OWNER and R_CONSTRAINT_NAME are the 6th and 7th columns of ALL_CONSTRAINTS.
        const std::string refOwner = text(key.at(5));
        const std::string refName = text(key.at(6));
        const auto target = rows(session, "select owner,table_name from all_constraints\n    where owner= :upor and "
                                          "constraint_name= :cons",
                                 {{"UPOR", refOwner}, {"CONS", refName}});
        rows(session, "select column_name from all_cons_columns\n    where owner= :upor and constraint_name= :cons\n"
                      "order by position",
             {{"UPOR", refOwner}, {"CONS", refName}});
        ++followed;
        if (!target.empty())
            followed += straightReferences(session, text(target.front().at(0)), text(target.front().at(1)));
    }
    return followed;
}

void BM_StraightPages(benchmark::State &state)
{
    auto session = localdb::Session::logon(fixture().instance, "ZELK", kPassword);
    const std::string table = tableName(kTables - 1).toStdString();
    const Binds binds{{"UPOR", "BENCH"}, {"TABELA", table}};
    for (auto _ : state) {
        const bench::Stopwatch round;
        rows(*session, "SELECT USERNAME FROM ALL_USERS\norder by USERNAME");
        rows(*session, "select db_link,userName from ALL_db_links");
        rows(*session, "SELECT owner,table_name,tablespace_name FROM  ALL_TABLES WHERE OWNER like :upor AND TABLE_NAME "
                       "like :tabela  order by owner,table_name",
             {{"UPOR", "BENCH%"}, {"TABELA", "%"}});
        rows(*session, "SELECT tabCol.* , tabCom.Comments FROM  ALL_TAB_COLUMNS tabCol, ALL_COL_COMMENTS tabCom  WHERE "
                       "tabCol.OWNER=:upor AND tabCol.TABLE_NAME= :tabela and        tabCom.OWNER=:upor AND "
                       "tabCom.TABLE_NAME= :tabela and        tabCom.COLUMN_NAME=tabCol.COLUMN_NAME  order by "
                       "tabCol.Column_id",
             binds);
        for (const auto &index : rows(*session, "SELECT * from all_indexes   where table_owner=:upor and table_name=:tabela",
                                      binds))
            rows(*session, "SELECT * from all_ind_columns  where index_owner=:owner and index_name=:index_name  order by "
                           "column_position",
                 {{"OWNER", text(index.at(0))}, {"INDEX_NAME", text(index.at(1))}});
        rows(*session, "SELECT con.constraint_name,con.validated,con.constraint_type, con.r_constraint_name,"
                       "con.search_condition,con.status,col.column_name,col.position FROM  ALL_CONSTRAINTS con,    "
                       "(select constraint_name,column_name,position from all_cons_columns        where  owner=:UPOR and "
                       "table_name=:TABELA ) col  WHERE con.OWNER=:UPOR  AND  con.TABLE_NAME=:TABELA  and        "
                       "col.constraint_name(+)=con.constraint_name",
             binds);
        rows(*session, "select trigger_name,status,trigger_type,triggering_event,referencing_names,       when_clause,"
                       "description,trigger_body from all_triggers  where owner=:upor and table_name=:tabela",
             binds);
        if (straightReferences(*session, "BENCH", table) != kTables - 1)
            straightPagesBest.fail();
        for (const auto &key : rows(*session, "select owner,constraint_name  from all_constraints\n  where owner= :upor "
                                              "and table_name= :tabela and constraint_type='P'",
                                    binds)) {
            rows(*session, "select column_name from all_cons_columns\n    where owner= :upor and constraint_name= :cons\n"
                           "order by position",
                 {{"UPOR", text(key.at(0))}, {"CONS", text(key.at(1))}});
            rows(*session, "select owner,table_name from all_constraints\n   where r_owner= :upor and r_constraint_name= :pk",
                 {{"UPOR", text(key.at(0))}, {"PK", text(key.at(1))}});
        }
        rows(*session, "SELECT XX.*,ROWID FROM BENCH." + table + " XX");
        straightPagesBest.keep(round);
    }
    session->logoff();
}

// ---- (a) the VIEWS page for BENCH and for ZELK ------------------------------------------------

void viewsPage(const char *owner, const char *table, bench::Best &best)
{
    auto *window = new quvo::TfmTableStru(fixture().main->windowContext());
    window->show();
    control<QComboBox>(window, "cbUser")->setEditText(QString::fromLatin1(owner));
    control<QLineEdit>(window, "edTabela")->setText(QString::fromLatin1(table));
    window->currOwner = QString::fromLatin1(owner);
    window->currTableName = QString::fromLatin1(table);
    const bench::Stopwatch round;
    showPage(window, "tabView");
    best.keep(round);
    delete window;
}

void BM_ViewsBench(benchmark::State &state)
{
    for (auto _ : state)
        viewsPage("BENCH", "T1000", benchViewsBest);
}

void BM_ViewsZelk(benchmark::State &state)
{
    for (auto _ : state)
        viewsPage("ZELK", "ARTICLES", zelkViewsBest);
}

// ---- (b) the DATA page over BIG --------------------------------------------------------------

void BM_DataPage(benchmark::State &state)
{
    for (auto _ : state) {
        auto *window = new quvo::TfmTableStru(fixture().main->windowContext());
        window->show();
        control<QComboBox>(window, "cbUser")->setEditText(QStringLiteral("BENCH"));
        window->currOwner = QStringLiteral("BENCH");
        const bench::Stopwatch round;
        window->currTableName = QStringLiteral("BIG");
        window->loadDataPage();
        auto *model = control<QTableView>(window, "dbgData")->model();
        int shown = 0;
        for (;;) {
            for (; shown < model->rowCount(); ++shown) {
                for (int column = 0; column < model->columnCount(); ++column)
                    benchmark::DoNotOptimize(model->data(model->index(shown, column)));
            }
            if (!model->canFetchMore(QModelIndex()))
                break;
            model->fetchMore(QModelIndex());
        }
        dataPageBest.keep(round);
        if (shown != 1000000)
            dataPageBest.fail();
        state.counters["rows"] = double(shown);
        delete window;
    }
}

void BM_StraightData(benchmark::State &state)
{
    auto session = localdb::Session::logon(fixture().instance, "ZELK", kPassword);
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto statement = session->prepare("SELECT XX.*,ROWID FROM BENCH.BIG XX");
        statement->execute();
        std::vector<localdb::Value> row;
        size_t values = 0;
        while (statement->fetch(row)) {
            for (const localdb::Value &value : row)
                values += value.isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(values);
        straightDataBest.keep(round);
    }
    session->logoff();
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    oracle::registerLocalDbDriver();
    quvo::DialogService::install(std::make_unique<bench::PrintedDialogs>());
    theFixture = std::make_unique<Fixture>();
    bench::runInTurns(argc, argv, rounds, {{"BM_WindowPages", BM_WindowPages},
                                           {"BM_StraightPages", BM_StraightPages},
                                           {"BM_ViewsBench", BM_ViewsBench},
                                           {"BM_ViewsZelk", BM_ViewsZelk},
                                           {"BM_DataPage", BM_DataPage},
                                           {"BM_StraightData", BM_StraightData}});
    bench::printBestRatio("(a) window: search, pick, every page, against the statements straight", windowPagesBest,
               straightPagesBest, "1.50 or less");
    bench::printBestRatio("(a) VIEWS page for BENCH (2,000 tables) against ZELK", benchViewsBest, zelkViewsBest, "2.00 or less");
    bench::printBestRatio("(b) DATA page over 1,000,000 rows against reading them straight", dataPageBest, straightDataBest,
               "2.50 or less");
    theFixture.reset();
    return 0;
}
