// The work sheet's grid as text ("To string"): 100,000 rows of five columns (two numbers, two
// texts, a date) written into the output memo, against reading the same rows straight from
// localdb and formatting them into the same text (goal: 2x or less). The sheet's query is open
// with its first screen shown before the round starts; the baseline runs its query in the round.
// The sides take turns for QUVO_BENCH_ROUNDS rounds (default 5); the best round of each counts.
#include "app/Main.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"
#include "common/dialogService.h"
#include "localdb/localdb.h"
#include "localdb/types/datetime.h"
#include "localdb/types/number.h"
#include "oracle/localdb/localDbDriver.h"
#include "sqldev/sqlCodeEditor.h"
#include "sqldev/workSheet.h"
#include "sqldev/workSheetLogic.h"

#include <QApplication>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

namespace {

constexpr int totalRows = 100000;
const int rounds = bench::roundsFromEnvironment();
const char *const query = "select id, name, code, amount, created from five";
bench::Best sheetBest;
bench::Best straightBest;

struct Fixture {
    QTemporaryDir home;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;

    Fixture()
    {
        instance = bench::createLocalInstance(home);
        bench::createBigTable(instance);
        auto setup = localdb::Session::logon(instance, "SYSTEM", "manager");
        setup->execute("create table five as select id, name, 'C' || id code, id * 2.5 amount, created "
                       "from big where id < " + std::to_string(totalRows));
        setup->commit();
        setup->logoff();
        main = bench::mainLoggedOnAsSystem();
        main->settings().currDescriptor = QStringLiteral(";");
    }
};

Fixture &fixture()
{
    static Fixture instance;
    return instance;
}

// The sheet with the query run and its first screen shown.
TfmWorkSheet *openSheetWithQuery()
{
    WorkSheetHost host;
    host.mainOracleVersion = QStringLiteral("19");
    auto *sheet = new TfmWorkSheet(fixture().main->windowContext(), host);
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->resize(900, 650);
    sheet->show();
    sheet->findChild<SqlCodeEditor *>(QStringLiteral("meWork"))->setText(QString::fromUtf8(query));
    QEventLoop waiting;
    QObject::connect(sheet, &TfmWorkSheet::runFinished, &waiting, &QEventLoop::quit);
    sheet->findChild<QToolButton *>(QStringLiteral("spExe"))->click();
    if (sheet->running())
        waiting.exec();
    sheet->findChild<QTableView *>(QStringLiteral("dbgSelect"))->viewport()->repaint();
    return sheet;
}

void BM_GridToTextThroughTheSheet(benchmark::State &state)
{
    TfmWorkSheet *sheet = openSheetWithQuery();
    auto *output = sheet->findChild<QPlainTextEdit *>(QStringLiteral("meRespSQL"));
    output->clear();
    for (auto _ : state) {
        const bench::Stopwatch round;
        sheet->findChild<QToolButton *>(QStringLiteral("spConvertToAscii"))->click();
        const int lines = output->document()->blockCount();
        if (lines < totalRows + 3)
            sheetBest.fail();
        else
            sheetBest.keep(round);
        state.counters["lines"] = lines;
    }
    delete sheet;
}

QString valueText(const localdb::Value &value)
{
    if (value.isNull())
        return QString();
    if (value.isDateLike())
        return QString::fromStdString(localdb::formatDateTime(value.asDateTime(), "DD.MM.YYYY HH24:MI:SS"));
    if (value.isCharacter())
        return QString::fromStdString(value.asText());
    return QString::fromStdString(localdb::numberToText(value.asNumber()));
}

void BM_FormatStraightFromLocalDb(benchmark::State &state)
{
    auto session = localdb::Session::logon(fixture().instance, "SYSTEM", "manager");
    QPlainTextEdit output;
    for (auto _ : state) {
        const bench::Stopwatch round;
        output.clear();
        auto statement = session->prepare(query);
        statement->execute();
        std::vector<localdb::Value> row;
        QString text;
        QStringList values;
        int rows = 0;
        while (statement->fetch(row)) {
            values.clear();
            for (const localdb::Value &value : row)
                values << valueText(value);
            text += quvo::gridTextRow(values, QStringLiteral(";"));
            text += QLatin1Char('\n');
            ++rows;
        }
        output.appendPlainText(QStringLiteral(">>>"));
        output.appendPlainText(quvo::gridTextHeader({"ID", "NAME", "CODE", "AMOUNT", "CREATED"}));
        output.appendPlainText(quvo::gridTextRule());
        output.appendPlainText(text.chopped(1));
        straightBest.keep(round);
        state.counters["lines"] = output.document()->blockCount();
        benchmark::DoNotOptimize(rows);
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
    quvo::DialogService::install(std::make_unique<bench::SilentDialogs>());
    fixture();
    bench::runInTurns(argc, argv, rounds, {{"BM_GridToTextThroughTheSheet", BM_GridToTextThroughTheSheet},
                                           {"BM_FormatStraightFromLocalDb", BM_FormatStraightFromLocalDb}});
    if (!sheetBest.valid() || !straightBest.valid()) {
        std::printf("grid to text: no ratio (a side did not finish)\n");
    } else {
        std::printf("grid to text, 100,000 rows of five columns, through the sheet against straight from localdb: "
                    "%.3f s against %.3f s, ratio %.2f (goal: 2.00 or less); processor time %.3f s / %.3f s, "
                    "ratio %.2f\n",
                    sheetBest.wall(), straightBest.wall(), sheetBest.wall() / straightBest.wall(),
                    sheetBest.processor(), straightBest.processor(), sheetBest.processor() / straightBest.processor());
    }
    fixture().main.reset();
    return 0;
}
