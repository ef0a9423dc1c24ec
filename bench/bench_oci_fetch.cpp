// Fetching 1,000,000 rows through the Oracle client's driver from the test double of the client
// library, against the double's own straight read of the same rows (its client calls with
// arrays of 100 rows and no conversion). Prints the ratio (goal: 1.30 or less) and the memory
// that opening the big result in a data set and showing its first screen costs, next to the cost
// of an empty result. The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5).
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "localdb/localdb.h"
#include "oracle/oci/ociDriver.h"
#include "oracle/oci/ociFormats.h"
#include "oracle/oci/ociLibrary.h"
#include "oracle/oci/ociSession.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleDataSetModel.h"
#include "oracle/oracleSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <fstream>
#include <string>

namespace {

using namespace oracle::oci_driver;

constexpr int totalRows = 1000000;
constexpr int batchRows = 100;
const int rounds = bench::roundsFromEnvironment();
const char *const bigQuery = "select id, name, created from big";

bench::Best straightBest;
bench::Best driverBest;

struct Fixture {
    QTemporaryDir home;

    Fixture()
    {
        qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
        const QString folder = home.path() + QStringLiteral("/localdb/BIG");
        QDir().mkpath(folder);
        auto instance = localdb::Instance::create(folder.toStdString(), "manager");
        bench::createBigTable(instance);
        instance->close();
        // The client as a user sets it up: the library's place and the alias in tnsnames.ora.
        QFile names(home.filePath("tnsnames.ora"));
        names.open(QIODevice::WriteOnly);
        names.write("CUSTOMER = (DESCRIPTION = (CONNECT_DATA = (SERVICE_NAME = BIG)))\n");
        names.close();
        qputenv("TNS_ADMIN", home.path().toLocal8Bit());
        qputenv("QUVO_OCI_DOUBLE_ROOT", (home.path() + QStringLiteral("/localdb")).toLocal8Bit());
        OciLibrary::setConfiguredLocation(QStringLiteral(QUVO_OCI_DOUBLE_LIBRARY));
    }
};

// The client's calls alone: one array define per column, fetch until OCI_NO_DATA.
void BM_StraightReadThroughTheDouble(benchmark::State &state)
{
    auto session = std::make_shared<OciSession>(OciLibrary::load(), QByteArray("localhost/BIG"),
                                                QStringLiteral("SYSTEM"), QStringLiteral("manager"), oci::Default);
    const OciFunctions &f = session->api();
    for (auto _ : state) {
        const bench::Stopwatch round;
        OCIStmt *statement = nullptr;
        session->check(f.stmtPrepare2(session->service(), &statement, session->error(),
                                      reinterpret_cast<const OraText *>(bigQuery), ub4(std::strlen(bigQuery)),
                                      nullptr, 0, oci::NativeSyntax, oci::Default));
        session->check(f.stmtExecute(session->service(), statement, session->error(), 0, 0, nullptr, nullptr,
                                     oci::Default));
        std::vector<unsigned char> ids(batchRows * oci::numberBufferSize), dates(batchRows * oci::dateSize);
        std::vector<char> names(batchRows * 160);
        std::vector<sb2> indicators(3 * batchRows);
        std::vector<ub4> lengths(3 * batchRows);
        OCIDefine *defines[3] = {nullptr, nullptr, nullptr};
        f.defineByPos2(statement, &defines[0], session->error(), 1, ids.data(), oci::numberBufferSize, oci::SqltVnu,
                       indicators.data(), lengths.data(), nullptr, oci::Default);
        f.defineByPos2(statement, &defines[1], session->error(), 2, names.data(), 160, oci::SqltChr,
                       indicators.data() + batchRows, lengths.data() + batchRows, nullptr, oci::Default);
        f.defineByPos2(statement, &defines[2], session->error(), 3, dates.data(), oci::dateSize, oci::SqltDat,
                       indicators.data() + 2 * batchRows, lengths.data() + 2 * batchRows, nullptr, oci::Default);
        int64_t rows = 0;
        for (sword status = oci::Success; status == oci::Success;) {
            status = f.stmtFetch2(statement, session->error(), batchRows, oci::FetchNext, 0, oci::Default);
            ub4 fetched = 0;
            f.attrGet(statement, oci::HtypeStmt, &fetched, nullptr, oci::AttrRowsFetched, session->error());
            rows += fetched;
            benchmark::DoNotOptimize(lengths.data());
        }
        f.stmtRelease(statement, session->error(), nullptr, 0, oci::Default);
        straightBest.keep(round);
        state.counters["rows"] = double(rows);
    }
}

// The driver: its array fetch and its conversion into the rows a data set keeps, a batch of
// 100 rows handed on at a time.
void BM_FetchThroughTheDriver(benchmark::State &state)
{
    oracle::OciDriver driver;
    auto connection = driver.connect(QStringLiteral("SYSTEM"), QStringLiteral("manager"), QStringLiteral("CUSTOMER"),
                                     oracle::caNormal);
    for (auto _ : state) {
        const bench::Stopwatch round;
        auto statement = connection->prepare(QString::fromUtf8(bigQuery));
        statement->execute();
        auto cursor = statement->cursor();
        oracle::FetchedRows batch(3, {false, false, false});
        int64_t rows = 0;
        while (cursor->fetchInto(batch)) {
            if (batch.rowCount() == batchRows) {
                rows += batch.rowCount();
                batch.clear();
            }
        }
        rows += batch.rowCount();
        driverBest.keep(round);
        state.counters["rows"] = double(rows);
    }
    connection->logoff();
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    oracle::registerOciDriver();
    const Fixture fixture;
    {
        oracle::TOracleSession session;
        session.SetLogonUsername(QStringLiteral("SYSTEM"));
        session.SetLogonPassword(QStringLiteral("manager"));
        session.SetLogonDatabase(QStringLiteral("CUSTOMER"));
        session.LogOn();
        bench::firstScreenKilobytes(session, "select id from big where id < 0");  // the first use loads the client
        const long empty = bench::firstScreenKilobytes(session, "select id, name, created from big where id < 0");
        const long big = bench::firstScreenKilobytes(session, bigQuery);
        std::printf("memory after the first screen through the Oracle client: empty result %ld kB, %d-row result "
                    "%ld kB\n",
                    empty, totalRows, big);
    }

    bench::runInTurns(argc, argv, rounds, {{"BM_StraightReadThroughTheDouble", BM_StraightReadThroughTheDouble},
                                           {"BM_FetchThroughTheDriver", BM_FetchThroughTheDriver}});
    if (straightBest.valid() && driverBest.valid()) {
        std::printf("driver fetch %.3f s, straight read %.3f s of processor time, ratio %.2f (goal: 1.30 or less); "
                    "by wall-clock time %.3f s / %.3f s, ratio %.2f\n",
                    driverBest.processor(), straightBest.processor(), driverBest.processor() / straightBest.processor(),
                    driverBest.wall(), straightBest.wall(), driverBest.wall() / straightBest.wall());
    }
    return 0;
}
