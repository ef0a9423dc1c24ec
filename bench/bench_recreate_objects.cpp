// Re-creating an installation user's 500 invalid procedures as the hosted-installations
// window does (the invalid list read on the installation's session, each source read from
// the dictionary and run there), against running the same 500 statements straight.
#include "admin/moreUsersLogic.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QApplication>

#include <cstdio>
#include <functional>

namespace {

constexpr int kObjects = 500;
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest;
bench::Best straightBest;

QTemporaryDir home;
std::shared_ptr<localdb::Instance> instance;
std::unique_ptr<TfmMain> mainWindow;
std::unique_ptr<oracle::TOracleSession> installation;  // logged on as the installation user
QStringList straightStatements;

void execute(oracle::TOracleSession &session, const QString &sql)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(sql);
    query.Execute();
}

QList<quvo::NamedObject> invalidObjects()
{
    oracle::TOracleQuery query;
    query.SetSession(installation.get());
    query.SQL.SetText(quvo::invalidObjectsSql());
    query.DeclareVariable(QStringLiteral("lastnik"), oracle::otString);
    query.SetVariable(QStringLiteral("lastnik"), QStringLiteral("DUDA1"));
    query.Execute();
    QList<quvo::NamedObject> objects;
    for (; !query.Eof(); query.Next())
        objects.append({query.FieldAsString(0).trimmed(), query.FieldAsString(1)});
    return objects;
}

// The table the procedures read is dropped and made again: every procedure is invalid.
void invalidate()
{
    execute(*mainWindow->osOracle, QStringLiteral("drop table duda1.base"));
    execute(*mainWindow->osOracle, QStringLiteral("create table duda1.base (a number)"));
}

void createObjects()
{
    auto setup = localdb::Session::logon(instance, "SYS", "manager", localdb::ConnectMode::SysDba);
    for (const char *sql : {"create user duda1 identified by pw", "grant connect, resource to duda1",
                            "create table duda1.base (a number)"})
        setup->execute(sql);
    for (int i = 0; i < kObjects; ++i) {
        setup->execute("create or replace procedure duda1.p" + std::to_string(i)
                       + " is\n  v number;\nbegin\n  select count(*) into v from duda1.base where a = "
                       + std::to_string(i) + ";\nend;");
    }
    setup->commit();
    setup->logoff();
}

// Each round starts from 500 invalid procedures and counts only when none is left invalid.
void timeRecreation(benchmark::State &state, bench::Best &best, const std::function<void()> &recreate)
{
    for (auto _ : state) {
        state.PauseTiming();
        invalidate();
        const bool ready = invalidObjects().size() == kObjects;
        state.ResumeTiming();
        bench::Stopwatch round;
        recreate();
        ready && invalidObjects().isEmpty() ? best.keep(round) : best.fail();
    }
}

void BM_RecreateLikeTheWindow(benchmark::State &state)
{
    timeRecreation(state, windowBest, [] {
        quvo::recreateObjects(*mainWindow->osOracle, *installation, QStringLiteral("DUDA1"), invalidObjects(), {},
                              [] { QApplication::processEvents(); });
    });
}

void BM_RunStraight(benchmark::State &state)
{
    timeRecreation(state, straightBest, [] {
        for (const QString &statement : std::as_const(straightStatements))
            execute(*installation, statement);
    });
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
    oracle::registerLocalDbDriver();
    instance = bench::createLocalInstance(home);
    createObjects();
    mainWindow = bench::mainLoggedOnAsSystem();
    installation = std::make_unique<oracle::TOracleSession>();
    installation->SetLogonUsername(QStringLiteral("DUDA1"));
    installation->SetLogonPassword(QStringLiteral("pw"));
    installation->SetLogonDatabase(QStringLiteral("LOCAL"));
    installation->LogOn();
    invalidate();
    for (const quvo::NamedObject &object : invalidObjects())
        straightStatements.append(quvo::objectSourceDDL(*mainWindow->osOracle, object.name, object.type, "DUDA1"));
    if (straightStatements.size() != kObjects)
        std::fprintf(stderr, "%lld invalid objects instead of %d\n", qlonglong(straightStatements.size()), kObjects);
    bench::runInTurns(argc, argv, rounds, {{"BM_RecreateLikeTheWindow", BM_RecreateLikeTheWindow},
                                           {"BM_RunStraight", BM_RunStraight}});
    bench::printBestRatio("re-creating 500 invalid procedures as the hosted-installations window does, against the "
                          "same statements run straight",
                          windowBest, straightBest, "1.30 or less");
    installation->LogOff();
    installation.reset();
    mainWindow.reset();
    instance->close();
    return 0;
}
