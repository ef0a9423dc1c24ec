// The system report's search for backup histories: a tree of 100,000 files in 5,000 folders
// (a few hidden ones and a few copies of the history among them) walked as the report walks it,
// against `find ROOT -iname SHRANI.HST` on the same tree.
#include "admin/systemReport.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kFolders = 5000;
constexpr int kFilesPerFolder = 20;
constexpr int kFoldersPerBranch = 50;
constexpr int kCopies = 5;
const int rounds = bench::roundsFromEnvironment();

bench::Best searchBest;
bench::Best findBest;

struct Tree {
    QTemporaryDir root;

    // 100 branches of 50 folders, each folder with 20 files; every 1000th folder holds a copy.
    Tree()
    {
        for (int folder = 0; folder < kFolders; ++folder) {
            const QString path = root.filePath(QStringLiteral("b%1/f%2").arg(folder / kFoldersPerBranch).arg(folder));
            QDir().mkpath(path);
            for (int file = 0; file < kFilesPerFolder; ++file) {
                const bool copy = file == 0 && folder % (kFolders / kCopies) == 0;
                QFile(path + (copy ? QStringLiteral("/Shrani.hst") : QStringLiteral("/file%1.dat").arg(file)))
                    .open(QIODevice::WriteOnly);
            }
        }
    }
};

Tree &tree()
{
    static Tree instance;
    return instance;
}

void BM_BackupSearch(benchmark::State &state)
{
    const quvo::LocalSystemPlatform platform;
    for (auto _ : state) {
        bench::Stopwatch round;
        QList<quvo::FoundFile> found;
        quvo::findFilesRecursive(platform, tree().root.path(), QStringLiteral("SHRANI.HST"), true, found);
        if (found.size() != kCopies || !quvo::newestFile(found)) {
            std::fprintf(stderr, "search found %lld copies\n", static_cast<long long>(found.size()));
            searchBest.fail();
        }
        searchBest.keep(round);
    }
}

void BM_FindIname(benchmark::State &state)
{
    for (auto _ : state) {
        bench::Stopwatch round;
        QProcess find;
        find.start(QStringLiteral("find"), {tree().root.path(), QStringLiteral("-iname"), QStringLiteral("SHRANI.HST")});
        if (!find.waitForFinished(120000) || find.exitCode() != 0
            || find.readAllStandardOutput().count('\n') != kCopies)
            findBest.fail();
        findBest.keep(round);
    }
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    tree();
    bench::runInTurns(argc, argv, rounds, {{"BM_BackupSearch", BM_BackupSearch}, {"BM_FindIname", BM_FindIname}});
    if (!searchBest.valid() || !findBest.valid()) {
        std::printf("backup search: no ratio (a side did not finish)\n");
        return 1;
    }
    std::printf("backup search over %d files in %d folders against find -iname: %.3f s against %.3f s by "
                "wall-clock time, ratio %.2f (goal: 1.50 or less)\n",
                kFolders * kFilesPerFolder, kFolders, searchBest.wall(), findBest.wall(),
                searchBest.wall() / findBest.wall());
    return 0;
}
