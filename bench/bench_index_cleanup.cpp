// The index clean-up window, shown offscreen on an instance with a schema BENCH of 2,000
// tables, one index each: "Drop Indexes" over the 2,000 listed indexes (answered Yes), against
// the same DROP statements run straight on a localdb session: goal 1.3x or less.
// The indexes are made again before every round, outside its time. The sides take turns for QUVO_BENCH_ROUNDS rounds
// (default 5) and each side's best round counts.
#include "admin/sqlUtl.h"
#include "app/Main.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "oracle/oracleDataSet.h"

#include <QApplication>
#include <QPushButton>

#include <cstdio>
#include <string>

namespace {

// The one question of the run, "Are you sure", is answered Yes; any other message is printed.
class AnsweringDialogs : public quvo::DialogService {
public:
    quvo::DialogAnswer ask(const quvo::DialogRequest &request) override
    {
        if (request.kind != quvo::DialogKind::Confirmation)
            std::fprintf(stderr, "message: %s\n", qPrintable(request.text));
        return {request.kind == quvo::DialogKind::Confirmation ? quvo::mrYes : quvo::mrOk, {}, {}};
    }
};

constexpr int kIndexes = 2000;
const char *const kPassword = "Demo1pass";
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest, straightBest;

std::string tableName(int index)
{
    char name[16];
    std::snprintf(name, sizeof name, "T%04d", index);
    return name;
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance = bench::createLocalInstance(home);
    std::shared_ptr<localdb::Session> owner;
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        auto system = localdb::Session::logon(instance, "SYSTEM", "manager");
        system->execute("create user bench identified by " + std::string(kPassword));
        system->execute("grant create session, create table to bench");
        system->execute("alter user bench quota unlimited on users");
        system->logoff();
        owner = localdb::Session::logon(instance, "BENCH", kPassword);
        for (int index = 0; index < kIndexes; ++index)
            owner->execute("create table " + tableName(index) + " (id number(10), code varchar2(20))");
        oracle::registerLocalDbDriver();
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(QStringLiteral("BENCH"));
        main->osOracle->SetLogonPassword(QString::fromLatin1(kPassword));
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = QStringLiteral("BENCH");
        main->settings().connServer = QStringLiteral("LOCAL");
    }

    void makeIndexes()
    {
        for (int index = 0; index < kIndexes; ++index) {
            const std::string table = tableName(index);
            owner->execute("create index " + table + "_I on " + table + " (code)");
        }
    }

    int indexCount() { return bench::countOf(*owner, "select to_char(count(*)) from user_indexes"); }
};

// Made in main and ended there, before the application object: windows and sessions must not
// outlive it.
std::unique_ptr<Fixture> theFixture;

void BM_WindowDropIndexes(benchmark::State &state)
{
    for (auto _ : state) {
        theFixture->makeIndexes();
        auto *window = new quvo::TfmSQLUtl(theFixture->main->windowContext());
        window->show();
        window->mmDropIndexesClick();
        window->btRefreshClick();
        window->quDropIndexes->FetchAll();
        const int listed = window->quDropIndexes->RecordCount();
        const bench::Stopwatch round;
        window->findChild<QPushButton *>(QStringLiteral("btDrop"))->click();
        windowBest.keep(round);
        delete window;
        if (const int left = theFixture->indexCount(); listed != kIndexes || left != 0) {
            std::fprintf(stderr, "window: %d listed, %d left\n", listed, left);
            windowBest.fail();
        }
    }
}

void BM_StraightDropIndexes(benchmark::State &state)
{
    for (auto _ : state) {
        theFixture->makeIndexes();
        const bench::Stopwatch round;
        for (int index = 0; index < kIndexes; ++index)
            theFixture->owner->execute("drop index \"BENCH\".\"" + tableName(index) + "_I\"");
        straightBest.keep(round);
        if (theFixture->indexCount() != 0)
            straightBest.fail();
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    quvo::DialogService::install(std::make_unique<AnsweringDialogs>());
    theFixture = std::make_unique<Fixture>();
    bench::runInTurns(argc, argv, rounds, {{"BM_WindowDropIndexes", BM_WindowDropIndexes},
                                           {"BM_StraightDropIndexes", BM_StraightDropIndexes}});
    bench::printBestRatio("Drop Indexes over 2,000 listed indexes against the DROP statements straight", windowBest, straightBest,
               "1.30 or less");
    theFixture.reset();
    return 0;
}
