// The script window's automatic run, as the batch's IZVEDISQL starts it (the start timer's slot
// called, the window never shown): a statement file of 2,000 statements (updates, inserts,
// blocks writing server output, and one query of 100,000 rows written out as grid text) run
// one by one with their server output read, the result file written. Against it: the same
// statements and the same server-output calls run straight on localdb, the query's rows read
// and turned into text, and the same result text written. Goal: 2.0 or less.
// The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round of each counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "localdb/types/number.h"
#include "sqldev/partSQL.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kStatements = 2000;
constexpr int kQueryRows = 100000;
constexpr int kServerOutputBytes = 1000000;
const int rounds = bench::roundsFromEnvironment();
const char *const kQuery = "select id, name from hundred_k";
bench::Best windowBest;
bench::Best straightBest;

// Every fourth statement a block that writes a line; one query of all rows in the middle.
std::vector<std::string> statementTexts()
{
    std::vector<std::string> texts;
    for (int i = 0; i < kStatements - 1; ++i) {
        const std::string n = std::to_string(i);
        if (i == kStatements / 2)
            texts.push_back(kQuery);
        if (i % 4 == 0)
            texts.push_back("begin\r\n  dbms_output.put_line('step " + n + "');\r\nend;");
        else if (i % 4 == 1)
            texts.push_back("insert into bench_log (id, note) values (" + n + ", 'line " + n + "')");
        else
            texts.push_back("update bench_counter set hits = hits + 1 where id = " + std::to_string(i % 50));
    }
    return texts;
}

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;
    std::vector<std::string> statements = statementTexts();
    QString statementFile;
    QString resultFile;
    QByteArray resultText;  // what the window wrote, written again by the straight side

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
        bench::createDigitsTable(*setup);
        setup->execute("create table hundred_k (id number(10), name varchar2(40))");
        setup->execute("insert into hundred_k select a.n*10000 + b.n*1000 + c.n*100 + d.n*10 + e.n, "
                       "'row ' || a.n || b.n || c.n || d.n || e.n from digits a, digits b, digits c, digits d, digits e");
        setup->execute("create table bench_log (id number(10), note varchar2(40))");
        setup->execute("create table bench_counter (id number(10), hits number(10))");
        for (int i = 0; i < 50; ++i)
            setup->execute("insert into bench_counter values (" + std::to_string(i) + ", 0)");
        setup->commit();
        setup->logoff();
        main = bench::mainLoggedOnAsSystem();
        statementFile = home.filePath(QStringLiteral("statements.sql"));
        resultFile = home.filePath(QStringLiteral("QUBENCH.txt"));
        QFile file(statementFile);
        file.open(QIODevice::WriteOnly);
        for (const std::string &statement : statements)
            file.write(QByteArray::fromStdString(statement + "\r\n/\r\n"));
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// One automatic run; the window rolls the statements' changes back as it closes (the
// question at closing is answered with OK, which is not Yes).
bool runWindow()
{
    auto *window = new TfmSQLPart(fixture().main->windowContext());
    window->pAuto = true;
    window->pFile = fixture().statementFile;
    window->pShraniFile = fixture().resultFile;
    bool failed = true;
    QObject::connect(window, &TfmSQLPart::closed, [&failed](const SqlPartOutcome &outcome) { failed = outcome.failed; });
    window->tiStartTimer();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Every round writes what the first one did.
    const QByteArray &first = fixture().resultText;
    return !failed && (first.isEmpty() || QFileInfo(fixture().resultFile).size() == first.size());
}

void BM_AutomaticRunThroughTheWindow(benchmark::State &state)
{
    for (auto _ : state) {
        const bench::Stopwatch round;
        if (runWindow())
            windowBest.keep(round);
        else
            windowBest.fail();
    }
}

// Enables the server output before each statement and reads it line by line after, as the
// window does through the session.
void BM_StraightOnLocalDb(benchmark::State &state)
{
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    auto enable = session->prepare("begin dbms_output.enable(:buffer_size); end;");
    auto getLine = session->prepare("begin dbms_output.get_line(:line, :status); end;");
    for (auto _ : state) {
        const bench::Stopwatch round;
        size_t textBytes = 0;
        int rows = 0;
        for (const std::string &text : fixture().statements) {
            enable->bind("buffer_size", localdb::Value::integer(kServerOutputBytes));
            enable->execute();
            auto statement = session->prepare(text);
            statement->execute();
            std::vector<localdb::Value> row;
            while (statement->kind() == localdb::StatementKind::Query && statement->fetch(row)) {
                ++rows;
                textBytes += localdb::numberToText(row[0].asNumber()).size() + row[1].asText().size();
            }
            for (;;) {
                getLine->bind("line", localdb::Value::null());
                getLine->bind("status", localdb::Value::null(localdb::OraType::Number));
                getLine->execute();
                if (localdb::numberToText(getLine->boundValue("status").asNumber()) != "0")
                    break;
                textBytes += getLine->boundValue("line").asText().size();
            }
        }
        QFile result(fixture().home.filePath(QStringLiteral("straight.txt")));
        const bool written = result.open(QIODevice::WriteOnly) && result.write(fixture().resultText) > 0;
        result.close();
        session->rollback();
        benchmark::DoNotOptimize(textBytes);
        if (written && rows == kQueryRows)
            straightBest.keep(round);
        else
            straightBest.fail();
        state.counters["rows"] = rows;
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
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    // A first run gives the result text the straight side writes, and shows what it holds.
    if (!runWindow()) {
        std::printf("the automatic run failed\n");
        return 1;
    }
    QFile result(fixture().resultFile);
    result.open(QIODevice::ReadOnly);
    fixture().resultText = result.readAll();
    const QString text = QString::fromUtf8(fixture().resultText);
    const qsizetype done = text.count(QStringLiteral("\r\nDone\r\n"));
    const qsizetype output = text.count(QStringLiteral("\r\nstep "));
    std::printf("result file: %lld bytes, %lld lines, %lld \"Done\", %lld server-output lines\n",
                static_cast<long long>(fixture().resultText.size()), static_cast<long long>(text.count(u'\n')),
                static_cast<long long>(done), static_cast<long long>(output));
    // Every statement ran: the inserts and updates said "Done", every block its line.
    if (done != kStatements * 3 / 4 - 1 || output != kStatements / 4 || text.count(u'\n') < kQueryRows) {
        std::printf("the result file lacks statements' results\n");
        return 1;
    }
    bench::runInTurns(argc, argv, rounds, {{"BM_AutomaticRunThroughTheWindow", BM_AutomaticRunThroughTheWindow},
                                           {"BM_StraightOnLocalDb", BM_StraightOnLocalDb}});
    if (!windowBest.valid() || !straightBest.valid()) {
        std::printf("no ratio (a side did not finish)\n");
    } else {
        std::printf("automatic run of %d statements and a %d-row query against straight on localdb: %.3f s "
                    "against %.3f s by wall-clock time, ratio %.2f (goal: 2.00 or less); processor time %.3f s / "
                    "%.3f s, ratio %.2f\n",
                    kStatements, kQueryRows, windowBest.wall(), straightBest.wall(),
                    windowBest.wall() / straightBest.wall(), windowBest.processor(), straightBest.processor(),
                    windowBest.processor() / straightBest.processor());
    }
    fixture().main.reset();
    return 0;
}
