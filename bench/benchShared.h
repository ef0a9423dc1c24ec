#pragma once
// What several benchmarks set up alike: the 1,000,000-row table BIG (ID, NAME, CREATED) and
// the resident memory of the program.
#include "app/Main.h"
#include "benchRounds.h"
#include "localdb/localdb.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleSession.h"

#include <QDir>
#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace bench {

// The instance LOCAL (SYSTEM's password "manager") in the settings folder `home`, which the
// program is pointed at.
inline std::shared_ptr<localdb::Instance> createLocalInstance(const QTemporaryDir &home)
{
    qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
    const QString folder = home.path() + QStringLiteral("/localdb/LOCAL");
    QDir().mkpath(folder);
    return localdb::Instance::create(folder.toStdString(), "manager");
}

// A main window whose session is logged on to LOCAL as SYSTEM (through the embedded
// instances' driver, which program start registers).
inline std::unique_ptr<TfmMain> mainLoggedOnAsSystem()
{
    oracle::registerLocalDbDriver();
    auto main = std::make_unique<TfmMain>(QStringList());
    main->osOracle->SetLogonUsername(QStringLiteral("SYSTEM"));
    main->osOracle->SetLogonPassword(QStringLiteral("manager"));
    main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
    main->osOracle->LogOn();
    main->settings().connUser = QStringLiteral("SYSTEM");
    main->settings().connServer = QStringLiteral("LOCAL");
    return main;
}

// DIGITS (N) with 0 to 9, whose cross joins make tables of any power of ten.
inline void createDigitsTable(localdb::Session &session)
{
    session.execute("create table digits (n number(1))");
    for (int i = 0; i < 10; ++i)
        session.execute("insert into digits values (" + std::to_string(i) + ")");
}

// The number a "select to_char(count(*)) ..." query gives; -1 when it gives no row.
inline int countOf(localdb::Session &session, const std::string &countQuery)
{
    auto statement = session.prepare(countQuery);
    statement->execute();
    std::vector<localdb::Value> row;
    return statement->fetch(row) ? std::stoi(row.at(0).asText()) : -1;
}

// Creates and fills BIG in SYSTEM's schema of `instance` (password "manager").
inline void createBigTable(const std::shared_ptr<localdb::Instance> &instance)
{
    auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
    createDigitsTable(*setup);
    setup->execute("create table big (id number(10), name varchar2(40), created date)");
    setup->execute("insert into big select a.n*100000 + b.n*10000 + c.n*1000 + d.n*100 + e.n*10 + f.n, "
                   "'row ' || a.n || b.n || c.n || d.n || e.n || f.n, sysdate "
                   "from digits a, digits b, digits c, digits d, digits e, digits f");
    setup->commit();
    setup->logoff();
}

inline long residentKilobytes()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        long value = 0;
        if (key == "VmRSS:" && status >> value)
            return value;
    }
    return 0;
}

// Opens `sql` in a data set (100 rows a read) and lets a model give the cells of the first 40
// rows, as a grid showing its first screen does; the memory that took, in kilobytes.
inline long firstScreenKilobytes(oracle::TOracleSession &session, const char *sql)
{
    constexpr int screenRows = 40;
    const long before = residentKilobytes();
    oracle::TOracleDataSet dataSet;
    dataSet.SetSession(&session);
    dataSet.SetQueryAllRecords(false);
    dataSet.SetReadBuffer(100);
    dataSet.SQL.SetText(QString::fromUtf8(sql));
    oracle::TOracleDataSetModel model(&dataSet);
    dataSet.Open();
    for (int row = 0; row < qMin(screenRows, model.rowCount()); ++row) {
        for (int column = 0; column < model.columnCount(); ++column)
            benchmark::DoNotOptimize(model.data(model.index(row, column)));
    }
    const long after = residentKilobytes();
    dataSet.Close();
    return after - before;
}

// Reads every row of `sql` straight from localdb as SYSTEM, each round on the stopwatch
// kept in `best`: the baseline of the benchmarks that read a result through the program.
// `binds` by name, as the program binds them.
inline void readStraightFromLocalDb(benchmark::State &state, const std::shared_ptr<localdb::Instance> &instance,
                                    const char *sql, Best &best,
                                    const std::vector<std::pair<std::string, localdb::Value>> &binds = {})
{
    auto session = localdb::Session::logon(instance, "SYSTEM", "manager");
    for (auto _ : state) {
        const Stopwatch round;
        auto statement = session->prepare(sql);
        for (const auto &[name, value] : binds)
            statement->bind(name, value);
        statement->execute();
        std::vector<localdb::Value> row;
        int64_t rows = 0;
        size_t values = 0;
        while (statement->fetch(row)) {
            ++rows;
            for (const localdb::Value &value : row)
                values += value.isNull() ? 0 : 1;
        }
        benchmark::DoNotOptimize(values);
        best.keep(round);
        state.counters["rows"] = double(rows);
    }
    session->logoff();
}

}  // namespace bench
