// A month's application log of 100,000 entries into the log viewer's grid (the server's log
// function called piece by piece, the entries cut out and shown) against the same piece calls
// alone, on a demo instance whose log folder holds the file.
#include "admin/applicationLog.h"
#include "admin/quvoLog.h"
#include "benchDialogs.h"
#include "benchRounds.h"
#include "benchShared.h"
#include "base/memoryReuse.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QProcess>

#include <cstdio>

namespace {

constexpr int kEntries = 100000;
constexpr const char *kPassword = "Bench1pass";
const int rounds = bench::roundsFromEnvironment();

bench::Best windowBest;
bench::Best piecesBest;
// The window's first round, the instance's first read of the file: best-of rounds would hide
// a first read much slower than the next ones.
bench::Best firstLoad;

QTemporaryDir home;
std::unique_ptr<TfmMain> mainWindow;

// The demo instance, and the kind BENCH's log of this month in its log folder: each entry a
// "##" line and two description lines.
bool createDemoWithLog()
{
    qputenv("QUVO_SQL_HOME", home.path().toLocal8Bit());
    qputenv("QUVO_LOCALDB_PASSWORD", kPassword);
    const QString folder = home.filePath(QStringLiteral("localdb/LOCAL"));
    QDir().mkpath(folder);
    QProcess init;
    init.start(QStringLiteral(QUVO_LOCALDB_BINARY), {QStringLiteral("init"), folder, QStringLiteral("--demo")});
    if (!init.waitForFinished(600000) || init.exitCode() != 0) {
        std::fprintf(stderr, "the demo instance was not made: %s\n", init.readAllStandardOutput().constData());
        return false;
    }
    QFile log(folder + QStringLiteral("/log/BENCH") + QDate::currentDate().toString(QStringLiteral("yyyyMM"))
              + QStringLiteral(".log"));
    if (!log.open(QIODevice::WriteOnly))
        return false;
    for (int entry = 0; entry < kEntries; ++entry) {
        log.write(QStringLiteral("##%1 %2:%3:%4/USER%5/ACTION%6/%7\nDescription of entry %8\nSecond line\n")
                      .arg(entry % 28 + 1, 2, 10, QLatin1Char('0'))
                      .arg(entry / 3600 % 24, 2, 10, QLatin1Char('0'))
                      .arg(entry / 60 % 60, 2, 10, QLatin1Char('0'))
                      .arg(entry % 60, 2, 10, QLatin1Char('0'))
                      .arg(entry % 50)
                      .arg(entry % 7)
                      .arg(entry % 100)
                      .arg(entry)
                      .toUtf8());
    }
    return true;
}

quvo::admin::LogRequest benchRequest()
{
    const QDate today = QDate::currentDate();
    return {today.toString(QStringLiteral("yyyy")), today.toString(QStringLiteral("MM")), QStringLiteral("BENCH"), {}, 0};
}

void BM_LogViewerWindow(benchmark::State &state)
{
    for (auto _ : state) {
        state.PauseTiming();
        auto *window = new quvo::TfmQuvoLog(mainWindow->windowContext());
        window->findChild<QComboBox *>(QStringLiteral("cbKind"))->setEditText(QStringLiteral("BENCH"));
        state.ResumeTiming();
        bench::Stopwatch round;
        window->btRefreshClick();
        const bool shown = window->entryCount() == kEntries;
        if (shown && !firstLoad.valid())
            firstLoad.keep(round);
        shown ? windowBest.keep(round) : windowBest.fail();
        if (!shown)
            std::fprintf(stderr, "the window showed %d entries\n", window->entryCount());
        delete window;
    }
}

void BM_PieceCallsAlone(benchmark::State &state)
{
    for (auto _ : state) {
        bench::Stopwatch round;
        const std::optional<QString> text = quvo::admin::readApplicationLog(*mainWindow->osOracle, benchRequest());
        text && text->size() > kEntries * 40 ? piecesBest.keep(round) : piecesBest.fail();
    }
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
    if (!createDemoWithLog())
        return 1;
    oracle::registerLocalDbDriver();
    mainWindow = std::make_unique<TfmMain>(QStringList());
    mainWindow->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
    mainWindow->osOracle->SetLogonPassword(QString::fromLatin1(kPassword));
    mainWindow->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
    mainWindow->osOracle->LogOn();
    bench::runInTurns(argc, argv, rounds, {{"BM_LogViewerWindow", BM_LogViewerWindow}, {"BM_PieceCallsAlone", BM_PieceCallsAlone}});
    bench::printBestRatio(("log of " + std::to_string(kEntries) + " entries into the viewer's grid against the piece calls "
                          "alone").c_str(),
                          windowBest, piecesBest, "1.50 or less");
    bench::printBestRatio("the first load on the fresh instance against the piece calls' best", firstLoad, piecesBest,
                          "none of its own, shown to catch a slow first read");
    mainWindow.reset();
    return 0;
}
