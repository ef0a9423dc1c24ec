// On a schema of 2,000 tables (five columns, primary key PK_..., a unique key and a two-column
// index each), both in one run, the sides taking turns (QUVO_BENCH_ROUNDS, default 5; the best
// round of each counts):
// (a) writing the structure file as the compare window does (the structure package through the
//     access layer, one GETFROMTABLE call a line, the file), against reading the same rows
//     straight from localdb, one query per dictionary view (goal: 20x or less);
// (b) comparing a structure file of those 2,000 tables with a current one that lacks 50 tables
//     and has about 2% of its columns changed (the comparison and its report, as the compare
//     window does them) against `diff -u` of the same two files (goal: 5x or less).
#include "admin/structureCompare.h"
#include "admin/structureReader.h"
#include "benchRounds.h"
#include "base/memoryReuse.h"
#include "common/textFile.h"
#include "localdb/localdb.h"
#include "oracle/localdb/localDbDriver.h"
#include "oracle/oracleSession.h"

#include <QCoreApplication>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <string>

namespace {

constexpr int kTables = 2000;
constexpr int kMissingTables = 50;
const int rounds = bench::roundsFromEnvironment();

bench::Best compareBest;
bench::Best diffBest;
bench::Best packageBest;
bench::Best straightBest;
const char *const kPassword = "manager";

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

// A demo instance LOCAL (its structure package) in a settings folder the program is pointed
// at, with the 2,000 tables in the schema BENCH.
struct Schema {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    bool ready = false;

    Schema()
    {
        qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
        qputenv("QUVO_LOCALDB_PASSWORD", kPassword);
        const QString folder = home.filePath(QStringLiteral("localdb/LOCAL"));
        QDir().mkpath(folder);
        QProcess init;
        init.start(QStringLiteral(QUVO_LOCALDB_BINARY), {QStringLiteral("init"), folder, QStringLiteral("--demo")});
        if (!init.waitForFinished(600000) || init.exitCode() != 0) {
            std::fprintf(stderr, "the demo instance was not made: %s\n", init.readAllStandardOutput().constData());
            return;
        }
        instance = localdb::Instance::open(folder.toStdString());
        auto session = localdb::Session::logon(instance, "SYSTEM", kPassword);
        session->execute("create user bench identified by bench");
        session->execute("grant connect, resource to bench");
        session->logoff();
        auto owner = localdb::Session::logon(instance, "BENCH", "bench");
        for (int table = 0; table < kTables; ++table) {
            const std::string name = "t" + std::to_string(table);
            owner->execute("create table " + name + " (id number(10) not null, code varchar2(20) not null, "
                           "name varchar2(100), amount number(12,2), created date, constraint pk_" + name +
                           " primary key (id), constraint " + name + "_uk unique (code))");
            owner->execute("create index " + name + "_i on " + name + " (name, created)");
        }
        owner->logoff();
        oracle::registerLocalDbDriver();
        ready = true;
    }
};

Schema &schema()
{
    static Schema instance;
    return instance;
}

void BM_StructureFileThroughThePackage(benchmark::State &state)
{
    oracle::TOracleSession session;
    session.SetLogonUsername(QStringLiteral("SYSTEM"));
    session.SetLogonPassword(QString::fromLatin1(kPassword));
    session.SetLogonDatabase(QStringLiteral("LOCAL"));
    session.LogOn();
    const QString file = schema().home.filePath(QStringLiteral("structure.sfg"));
    for (auto _ : state) {
        bench::Stopwatch round;
        quvo::admin::StructureReader reader(session);
        reader.prepare(QStringLiteral("BENCH"), QString(), QStringLiteral("TABLE"));
        const QStringList lines = reader.lines();
        quvo::writeTextFile(file, {lines, quvo::TextEncoding::Windows1250, quvo::LineEnd::CrLf, true});
        packageBest.keep(round);
        // A header, five columns, #CON, two keys, #IND, three indexes a table.
        if (lines.size() < kTables * 13 || lines.count(QStringLiteral("###END##")) != 1) {
            std::fprintf(stderr, "unexpected structure of %lld lines\n", static_cast<long long>(lines.size()));
            packageBest.fail();
        }
    }
    session.LogOff();
}

void BM_DictionaryRowsStraight(benchmark::State &state)
{
    const char *const queries[] = {
        "select object_type, object_name, status from dba_objects where owner = :o and object_type = 'TABLE'",
        "select table_name, column_name, data_type, data_length, data_precision, data_scale, nullable, column_id "
        "from dba_tab_columns where owner = :o",
        "select table_name, constraint_name, constraint_type, status from dba_constraints where owner = :o",
        "select constraint_name, column_name, position from dba_cons_columns where owner = :o",
        "select table_name, index_name, uniqueness from dba_indexes where table_owner = :o",
        "select index_name, column_name, column_position from dba_ind_columns where index_owner = :o"};
    auto session = localdb::Session::logon(schema().instance, "SYSTEM", kPassword);
    for (auto _ : state) {
        bench::Stopwatch round;
        size_t rows = 0;
        for (const char *sql : queries) {
            auto query = session->prepare(sql);
            query->bind("O", localdb::Value::text("BENCH"));
            query->execute();
            std::vector<localdb::Value> row;
            while (query->fetch(row))
                ++rows;
        }
        straightBest.keep(round);
        if (rows < size_t(kTables) * 12)
            straightBest.fail();
    }
    session->logoff();
}

// Processor time only where both sides run in this program (diff is a program of its own).
void printRatio(const char *what, const bench::Best &side, const bench::Best &baseline, const char *goal,
                bool bothInThisProgram)
{
    if (!side.valid() || !baseline.valid()) {
        std::printf("%s: no ratio (a side did not finish)\n", what);
        return;
    }
    std::printf("%s: %.3f s against %.3f s by wall-clock time, ratio %.2f (goal: %s)", what, side.wall(),
                baseline.wall(), side.wall() / baseline.wall(), goal);
    if (bothInThisProgram)
        std::printf("; processor time %.3f s / %.3f s, ratio %.2f", side.processor(), baseline.processor(),
                    side.processor() / baseline.processor());
    std::printf("\n");
}

}  // namespace

int main(int argc, char **argv)
{
    // As the program starts: freed memory is kept for reuse.
    quvo::keepFreedMemoryForReuse();
    QCoreApplication application(argc, argv);
    files();
    if (!schema().ready)
        return 1;
    bench::runInTurns(argc, argv, rounds, {{"BM_StructureFileThroughThePackage", BM_StructureFileThroughThePackage},
                                           {"BM_DictionaryRowsStraight", BM_DictionaryRowsStraight},
                                           {"BM_CompareAndReport", BM_CompareAndReport},
                                           {"BM_DiffU", BM_DiffU}});
    printRatio("(a) structure file of 2,000 tables through the package against the rows straight from localdb",
               packageBest, straightBest, "20.00 or less", true);
    printRatio("(b) comparison and report of 2,000 tables against diff -u", compareBest, diffBest, "5.00 or less", false);
    return 0;
}
