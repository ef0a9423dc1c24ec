// Comparing a structure file of 2,000 tables with a current one that lacks 50 tables and has
// about 2% of its columns changed: the comparison and its report, as the compare window does
// them, against `diff -u` of the same two files.
#include "admin/structureCompare.h"
#include "benchRounds.h"
#include "common/textFile.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int kTables = 2000;
constexpr int kMissingTables = 50;
const int rounds = bench::roundsFromEnvironment(5);

bench::Best compareBest;
bench::Best diffBest;

// One table as the structure package writes it: five columns, primary and unique key, an index.
QStringList tableLines(int table, bool changed)
{
    const QString name = QStringLiteral("T%1").arg(table, 4, 10, QLatin1Char('0'));
    return {QStringLiteral("###TABLE#%1#").arg(name),
            QStringLiteral("ID NUMBER(10) NOT NULL"),
            QStringLiteral("CODE VARCHAR2(20) NOT NULL"),
            QStringLiteral("NAME VARCHAR2(%1)").arg(changed ? 200 : 100),
            QStringLiteral("AMOUNT NUMBER(12,2)"),
            QStringLiteral("CREATED DATE"),
            QStringLiteral("#CON"),
            QStringLiteral("PK_%1 P ID ENABLED").arg(name),
            QStringLiteral("%1_UK U CODE ENABLED").arg(name),
            QStringLiteral("SYS_C%1 C ID ENABLED").arg(table),
            QStringLiteral("#IND"),
            QStringLiteral("PK_%1 (ID) UNIQUE").arg(name),
            QStringLiteral("%1_UK (CODE) UNIQUE").arg(name),
            QStringLiteral("%1_I (NAME,CREATED)").arg(name)};
}

struct Files {
    QTemporaryDir folder;
    QString source = folder.filePath(QStringLiteral("source.sfg"));
    QString current = folder.filePath(QStringLiteral("current.sfg"));
    QString report = folder.filePath(QStringLiteral("report.dfr"));
    QString diff = folder.filePath(QStringLiteral("diff.txt"));

    Files()
    {
        QStringList referenceLines;
        QStringList currentLines;
        for (int table = 0; table < kTables; ++table) {
            referenceLines += tableLines(table, false);
            if (table % (kTables / kMissingTables) != 7)
                currentLines += tableLines(table, table % 10 == 3);  // one column in ten tables of five
        }
        referenceLines.append(QStringLiteral("###END##"));
        currentLines.append(QStringLiteral("###END##"));
        quvo::writeTextFile(source, {referenceLines, quvo::TextEncoding::Windows1250, quvo::LineEnd::CrLf, true});
        quvo::writeTextFile(current, {currentLines, quvo::TextEncoding::Windows1250, quvo::LineEnd::CrLf, true});
    }
};

Files &files()
{
    static Files instance;
    return instance;
}

void BM_CompareAndReport(benchmark::State &state)
{
    for (auto _ : state) {
        bench::Stopwatch round;
        const QString source = quvo::readTextFile(files().source).lines.join(QLatin1Char('\n'));
        const QString current = quvo::readTextFile(files().current).lines.join(QLatin1Char('\n'));
        const quvo::admin::StructureComparison comparison = quvo::admin::compareStructures(source, current);
        const QStringList report = quvo::admin::buildDifferenceReport({QStringLiteral("HEADER")}, comparison.differences);
        quvo::writeTextFile(files().report, {report, quvo::TextEncoding::Windows1250, quvo::LineEnd::CrLf, true});
        if (comparison.differences.size() != kMissingTables + kTables / 10) {
            std::fprintf(stderr, "unexpected difference count %lld\n", static_cast<long long>(comparison.differences.size()));
            compareBest.fail();
        }
        compareBest.keep(round);
    }
}

void BM_DiffU(benchmark::State &state)
{
    for (auto _ : state) {
        bench::Stopwatch round;
        QProcess diff;
        diff.setStandardOutputFile(files().diff);
        diff.start(QStringLiteral("diff"), {QStringLiteral("-u"), files().source, files().current});
        if (!diff.waitForFinished(60000) || diff.exitCode() != 1)
            diffBest.fail();
        diffBest.keep(round);
    }
}

void printRatio(const char *what, const bench::Best &side, const bench::Best &baseline, const char *goal)
{
    if (!side.valid() || !baseline.valid()) {
        std::printf("%s: no ratio (a side did not finish)\n", what);
        return;
    }
    std::printf("%s: %.3f s against %.3f s by wall-clock time, ratio %.2f (goal: %s)\n", what, side.wall(),
                baseline.wall(), side.wall() / baseline.wall(), goal);
}

}  // namespace

int main(int argc, char **argv)
{
    QCoreApplication application(argc, argv);
    files();
    bench::registerInTurns(rounds, {{"BM_CompareAndReport", BM_CompareAndReport}, {"BM_DiffU", BM_DiffU}});
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    printRatio("(b) comparison and report of 2,000 tables against diff -u", compareBest, diffBest, "5.00 or less");
    return 0;
}
