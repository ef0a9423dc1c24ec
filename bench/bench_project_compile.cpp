// The project window's compile-all over 500 files (450 functions, 50 files of a package and its
// body), window not shown, against the same blocks run straight on localdb with a commit after
// each file (goal: 1.3x or less). The files are read and cut before the straight side's timing;
// before each round the units are dropped, so that both sides create them, and the log is
// copied into the database file.
// The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round of each counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "common/textFile.h"
#include "localdb/localdb.h"
#include "sqldev/editplLogic.h"
#include "sqldev/project.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int fileCount = 500;
constexpr int packageFiles = 50;
const int rounds = bench::roundsFromEnvironment();
bench::Best windowBest;
bench::Best straightBest;

QStringList fileLines(int number)
{
    const QString name = QStringLiteral("UNIT_%1").arg(number);
    if (number % (fileCount / packageFiles) != 0)
        return {QStringLiteral("create or replace function %1 return number is").arg(name),
                QStringLiteral("  n number := %1;").arg(number), QStringLiteral("begin"),
                QStringLiteral("  return n + 1;"), QStringLiteral("end;"), QStringLiteral("/")};
    return {QStringLiteral("create or replace package %1 is").arg(name), QStringLiteral("  function f return number;"),
            QStringLiteral("end;"), QStringLiteral("/"), QStringLiteral("create or replace package body %1 is").arg(name),
            QStringLiteral("  function f return number is begin return %1; end;").arg(number), QStringLiteral("end;"),
            QStringLiteral("/")};
}

struct Fixture {
    QTemporaryDir home;
    QTemporaryDir sources;
    std::shared_ptr<localdb::Instance> instance;
    std::shared_ptr<localdb::Session> session;
    std::unique_ptr<TfmMain> main;
    std::vector<std::vector<std::string>> blocksOfFiles;

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        session = localdb::Session::logon(instance, "SYSTEM", "manager");
        session->execute("create user quvo_util identified by manager");
        session->execute("create table quvo_util.quvo_pl (project varchar2(30) not null, type varchar2(30), "
                         "name varchar2(100), file_dir varchar2(255), description varchar2(255), "
                         "position number(10), comment_long long)");
        for (int number = 1; number <= fileCount; ++number)
            addFile(number);
        session->commit();
        main = bench::mainLoggedOnAsSystem();
        main->settings().CurrentActiveProject = QStringLiteral("BENCH");
        main->settings().CurrentActiveType = QStringLiteral("ALL");
    }

    void addFile(int number)
    {
        const QString name = QStringLiteral("unit_%1").arg(number);
        quvo::TextFileContent file;
        file.lines = fileLines(number);
        quvo::writeTextFile(sources.filePath(name + QStringLiteral(".sql")), file);
        auto insert = session->prepare("insert into quvo_util.quvo_pl (project, type, name, file_dir, description, "
                                       "position) values ('BENCH', 'ALL', '" + name.toStdString() + "', '" +
                                       sources.path().toStdString() + "', 'desc', " + std::to_string(number % 99) + ")");
        insert->execute();
        std::vector<std::string> blocks;
        for (const quvo::PlSqlBlock &block : quvo::splitPlSqlBlocks(file.lines))
            if (!block.lines.isEmpty())
                blocks.push_back(block.text().toStdString());
        blocksOfFiles.push_back(std::move(blocks));
    }

    // Every round creates the units anew: replacing a unit by the same text is cheaper. The log
    // is then copied into the database file: otherwise the copy SQLite makes whenever the log has
    // grown long enough (two syncs, about 25 ms here) falls into whichever side's commit comes
    // then, and a side's best round is the one that happened to miss it. False when a unit is
    // left.
    bool dropUnits()
    {
        for (int number = 1; number <= fileCount; ++number) {
            const bool package = number % (fileCount / packageFiles) == 0;
            try {
                session->execute(std::string(package ? "drop package unit_" : "drop function unit_") +
                                 std::to_string(number));
            } catch (const std::exception &) {
                // not created yet
            }
        }
        session->execute("alter system checkpoint");
        return validUnits() == 0;
    }

    int validUnits()
    {
        return bench::countOf(*session, "select to_char(count(*)) from user_objects where status = 'VALID' "
                                        "and object_name like 'UNIT%'");
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

void BM_CompileAllInTheProjectWindow(benchmark::State &state)
{
    if (!fixture().dropUnits())
        windowBest.fail();
    TfmProject project(fixture().main->windowContext(), {});
    for (auto _ : state) {
        const bench::Stopwatch round;
        project.btCompileAllClick();
        windowBest.keep(round);
    }
    if (fixture().validUnits() != fileCount + packageFiles)
        windowBest.fail();
}

void BM_SameBlocksStraightOnLocalDb(benchmark::State &state)
{
    if (!fixture().dropUnits())
        straightBest.fail();
    for (auto _ : state) {
        const bench::Stopwatch round;
        for (const std::vector<std::string> &blocks : fixture().blocksOfFiles) {
            for (const std::string &block : blocks)
                fixture().session->execute(block);
            fixture().session->commit();
        }
        straightBest.keep(round);
    }
    if (fixture().validUnits() != fileCount + packageFiles)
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
    bench::runInTurns(argc, argv, rounds, {{"BM_SameBlocksStraightOnLocalDb", BM_SameBlocksStraightOnLocalDb},
                                           {"BM_CompileAllInTheProjectWindow", BM_CompileAllInTheProjectWindow}});
    if (!windowBest.valid() || !straightBest.valid()) {
        std::printf("project compile-all over %d files: no ratio (a side did not finish)\n", fileCount);
    } else {
        std::printf("project compile-all over %d files (%d of two units): window %.3f s against the same blocks "
                    "straight %.3f s by wall-clock time, ratio %.2f (goal: 1.30 or less); processor time ratio %.2f\n",
                    fileCount, packageFiles, windowBest.wall(), straightBest.wall(),
                    windowBest.wall() / straightBest.wall(), windowBest.processor() / straightBest.processor());
    }
    fixture().main.reset();
    return 0;
}
