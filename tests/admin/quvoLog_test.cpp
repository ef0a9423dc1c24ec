// The application log viewer: cutting a log into entries, the saved text, and the window
// offscreen on a demo installation whose log folder holds sample logs of the current month.
#include "admin/quvoLog.h"

#include "app/Main.h"
#include "admin/demoWindow_fixture.h"
#include "support/scriptedDialogs.h"

#include <QComboBox>
#include <QDate>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTableWidget>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

// Each "##DD HH:MM:SS/user/action..." header opens an entry and the lines after it, up to the next
// header, are its description; the "before" line precedes any header and belongs to no entry.
TEST(ApplicationLog, EntriesNewestFirstWithTheirDescriptions)
{
    const QString text = QStringLiteral("before\n##01 07:58:12/ANA/LOGIN/2\nfirst a\nfirst b\n"
                                        "##01 08:00:00/BOR/POST\n##02 09:02:05/CENE\nlast\n");
    // The header carries only the day, so the month and year are passed in to build the "
    // DD.MM.YYYY  HH:MM:SS" text.
    const QVector<admin::LogEntry> entries = admin::parseApplicationLog(text, QStringLiteral("12"), QStringLiteral("2026"));
    ASSERT_EQ(entries.size(), 3);
    // Entries come back newest first: the last header in the text, day 02, is entry 0.
    EXPECT_EQ(entries[0].when, QStringLiteral(" 02.12.2026  09:02:05"));
    EXPECT_EQ(entries[0].user, QStringLiteral("  CENE"));  // no second "/": the rest
    // Description lines are rejoined with "\r\n", the last one included.
    EXPECT_EQ(entries[0].description, QStringLiteral("last\r\n"));
    EXPECT_EQ(entries[1].user, QStringLiteral("  BOR"));
    // User and action get a two-space prefix, so a missing field leaves only those two spaces.
    EXPECT_EQ(entries[1].action, QStringLiteral("  "));  // no third "/"
    // A header followed directly by another header has an empty description.
    EXPECT_EQ(entries[1].description, QString());
    EXPECT_EQ(entries[2].when, QStringLiteral(" 01.12.2026  07:58:12"));
    // Only the text up to the third "/" is the action; the trailing "/2" is dropped.
    EXPECT_EQ(entries[2].action, QStringLiteral("  LOGIN"));
    EXPECT_EQ(entries[2].description, QStringLiteral("first a\r\nfirst b\r\n"));

    // Text without any header gives no entries, even with empty month and year.
    EXPECT_TRUE(admin::parseApplicationLog(QStringLiteral("only\ndescriptions\n"), {}, {}).isEmpty());
    // The first line is the given column names joined by tabs, then each entry's date, user and
    // action joined by tabs, then each description line prefixed with a tab; BOR has no
    // description, so no line follows it.
    EXPECT_EQ(admin::applicationLogLines({"D", "U", "A"}, entries).join(u'|'),
              QStringLiteral("D\tU\tA| 02.12.2026  09:02:05\t  CENE\t  |\tlast| 01.12.2026  08:00:00\t  BOR\t  "
                             "| 01.12.2026  07:58:12\t  ANA\t  LOGIN|\tfirst a|\tfirst b"));
}

class QuvoLogTest : public test::DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        // The two empty items add no kinds, so the combo gets two, the first selected.
        main->settings().currShowLogType = QStringLiteral("LONG, SHORT,,");
    }

    // The language is set before open, so the window is built in English; the flag is passed on
    // unchanged.
    TfmQuvoLog &openLog(bool slovene = false)
    {
        main->settings().currLanguage = QStringLiteral("ENG");
        return open<TfmQuvoLog>(slovene);
    }
};

TEST_F(QuvoLogTest, SampleLogIsShownFilteredAndSaved)
{
    TfmQuvoLog &log = openLog();
    EXPECT_TRUE(log.windowTitle().endsWith(QStringLiteral("     pot: QUVO_LOG")));
    EXPECT_EQ(control<QComboBox>("cbKind")->count(), 2);
    EXPECT_EQ(control<QComboBox>("cbKind")->currentText(), QStringLiteral("LONG"));
    // The month field starts at the current month as two digits, the month of the sample logs.
    EXPECT_EQ(control<QLineEdit>("edMonth")->text(), QDate::currentDate().toString(QStringLiteral("MM")));

    log.btRefreshClick();
    auto *grid = control<QTableWidget>("sgPrikaz");
    ASSERT_EQ(grid->rowCount(), 3);
    // Row 0 is the newest entry, and the description box shows it with plain "\n" line ends.
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("  DEMO_CLERK"));
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("  REPORT"));
    EXPECT_EQ(control<QPlainTextEdit>("meOpis")->toPlainText(),
              QStringLiteral("Balance sheet for the month\nPrinted to PDF\n"));
    screenshot(QStringLiteral("quvoLog_eng"));

    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("log"));
    {
        DialogScript dialogs;
        // The save dialog answers with a name without extension, and ".txt" is added to it.
        dialogs->expect(DialogKind::SaveFile, {}, mrOk, file);
        log.btSaveClick();
    }
    QFile saved(file + QStringLiteral(".txt"));
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    const QByteArray bytes = saved.readAll();
    // The saved text keeps the "\r\n" line ends and the English column names.
    EXPECT_TRUE(bytes.startsWith("Date\tUser\tAction\r\n")) << bytes.toStdString();
    EXPECT_TRUE(bytes.contains("  DEMO_CLERK\t  REPORT\r\n\tBalance sheet for the month\r\n\tPrinted to PDF\r\n"));

    control<QLineEdit>("edFilter")->setText(QStringLiteral("LOGIN"));
    // A month count that is not a number is replaced by "0" on refresh.
    control<QLineEdit>("edTraja")->setText(QStringLiteral("x"));
    log.btRefreshClick();
    EXPECT_EQ(control<QLineEdit>("edTraja")->text(), QStringLiteral("0"));
    ASSERT_EQ(grid->rowCount(), 1);
    EXPECT_EQ(grid->item(0, 2)->text(), QStringLiteral("  LOGIN"));
}

TEST_F(QuvoLogTest, MissingLogSaysSoAndKeepsTheGrid)
{
    TfmQuvoLog &log = openLog(true);
    log.btRefreshClick();
    // A kind for which no log file exists.
    control<QComboBox>("cbKind")->setEditText(QStringLiteral("NONE"));
    bool failed = false;
    // The closed signal's flag reports whether the last read failed.
    QObject::connect(&log, &TfmQuvoLog::closed, [&failed](bool notRead) { failed = notRead; });
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("Preveri obstoj datoteke !"), mrOk);
        log.btRefreshClick();
    }
    // The failed read leaves the three rows from the earlier refresh.
    EXPECT_EQ(control<QTableWidget>("sgPrikaz")->rowCount(), 3);
    EXPECT_EQ(log.windowTitle().left(24), QString::fromUtf8("Prikaži QUVOLOG datoteko"));
    screenshot(QStringLiteral("quvoLog_slo"));
    log.close();
    EXPECT_TRUE(failed);
}

}  // namespace
