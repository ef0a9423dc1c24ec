// Version markers and the version file: the comparison's cases without a database, then the
// window on the demo installation (its markers: PCKVERZIJA V01.07 with a body that only
// returns the constant, PRERACUNAJ_ZALOGO V02.03, the trigger BTARTICLES_VER V01.02).
#include "sqldev/checkVersion.h"
#include "sqldev/tableUtil.h"
#include "app/lastVersionStore.h"

#include "app/Main.h"
#include "common/iniFile.h"
#include "common/textFile.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "support/demoInstance.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTabWidget>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

QList<VersionedObject> demoObjects()
{
    return {{"PACKAGE", "PCK", "V01.07", false, "2026-01-10:10:00:00"},
            {"PACKAGE BODY", "PCK", kNoVersion, false, "2026-01-10:10:00:00"},
            {"PROCEDURE", "PROC", "V02.03", false, "2026-01-10:10:00:00"},
            {"TRIGGER", "TRG", "V01.02", false, "2026-01-10:10:00:00"}};
}

TEST(VersionMarkers, LineAndTriggerBody)
{
    EXPECT_EQ(markerVersion("  QUVO_VERSION CONSTANT VARCHAR2(6) := 'V01.07';", kNoVersion), "V01.07");
    EXPECT_EQ(markerVersion("-- QUVO_VERSION 'V02.03' and 'V09.99'", kNoVersion), "V02.03");
    // A line that only uses the constant leaves the version as it was.
    EXPECT_EQ(markerVersion("    return QUVO_VERSION;", "V01.07"), "V01.07");
    EXPECT_EQ(triggerMarkerVersion("DECLARE\n  QUVO_VERSION CONSTANT VARCHAR2(6) := 'V01.02';", kNoVersion),
              "V01.02");
    // The marker must be within the 50 characters from the word.
    EXPECT_EQ(triggerMarkerVersion("QUVO_VERSION" + QString(50, ' ') + "'V01.02'", kNoVersion), kNoVersion);
    EXPECT_TRUE(versionTypeListed("PROCEDURE,PACKAGE", "PACKAGE"));
    EXPECT_FALSE(versionTypeListed("PROCEDURE,PACKAGE", "PACKAGE BODY"));
    EXPECT_FALSE(versionTypeListed("PACKAGE BODY", "PACKAGE"));
}

TEST(VersionComparison, CasesOfTheFile)
{
    struct Case {
        const char *name;
        QStringList file;
        QString types = kAllVersionTypes;
        bool timestamps = false;
        QList<QStringList> rows;
    };
    const QString all = kAllVersionTypes;
    const Case cases[] = {
        {"equal", {"PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V02.03#x#", "TRIGGER#TRG#V01.02#x#"}, all, false, {}},
        {"missing object that need not exist", {"PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V02.03#x#",
                                                "TRIGGER#TRG#V01.02#x#", "FUNCTION#GONE#V00.00#x#",
                                                "FUNCTION#NOVER#      #x#"}, all, false, {}},
        {"missing object", {"PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V02.03#x#", "TRIGGER#TRG#V01.02#x#",
                            "FUNCTION#GONE#V01.00#x#"}, all, false, {{"FUNCTION", "GONE", "V01.00", "not EXIST"}}},
        {"object the file does not name", {"PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V02.03#x#"}, all, false,
         {{"TRIGGER", "TRG", "V01.02", "ne OBSTAJA"}}},
        {"other version", {"PACKAGE#PCK#V01.08#x#", "PROCEDURE#PROC#V02.03#x#", "TRIGGER#TRG#V01.02#x#"}, all,
         false, {{"PACKAGE", "PCK", "V01.08", "V01.07"}}},
        {"body without marker is never compared", {"PACKAGE BODY#PCK#V01.07#x#", "PACKAGE#PCK#V01.07#x#",
                                                   "PROCEDURE#PROC#V02.03#x#", "TRIGGER#TRG#V01.02#x#"}, all, false, {}},
        {"compiled earlier than the file says", {"PACKAGE#PCK#V01.07#2026-02-01:00:00:00#",
                                                 "PROCEDURE#PROC#V02.03#2026-01-01:00:00:00#",
                                                 "TRIGGER#TRG#V01.02#2026-01-10:10:00:00#"}, all, true,
         {{"PACKAGE", "PCK", "2026-02-01:00:00:00", "2026-01-10:10:00:00"}}},
        {"timestamps not compared", {"PACKAGE#PCK#V01.07#2026-02-01:00:00:00#", "PROCEDURE#PROC#V02.03#x#",
                                     "TRIGGER#TRG#V01.02#x#"}, all, false, {}},
        {"only packages", {"PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V09.99#x#"}, "PACKAGE", false, {}},
        {"empty lines and CR", {"", "PACKAGE#PCK#V01.07#x#", "PROCEDURE#PROC#V02.03#x#", "TRIGGER#TRG#V01.02#x#", ""},
         all, false, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QList<VersionedObject> objects = demoObjects();
        QList<QStringList> rows;
        for (const VersionResultRow &row : compareVersions(objects, c.file, c.types, c.timestamps, "ne OBSTAJA"))
            rows.append({row.type, row.name, row.expected, row.found});
        EXPECT_EQ(rows, c.rows);
    }
}

TEST(VersionFile, LinesRoundTrip)
{
    const VersionedObject object{"PACKAGE BODY", "PCK", kNoVersion, false, "2026-01-10:10:00:00"};
    EXPECT_EQ(versionFileLine(object), "PACKAGE BODY#PCK#      #2026-01-10:10:00:00#");
    const VersionFileEntry entry = parseVersionFileLine(versionFileLine(object));
    EXPECT_EQ(QStringList({entry.type, entry.name, entry.version, entry.timestamp}),
              QStringList({"PACKAGE BODY", "PCK", kNoVersion, "2026-01-10:10:00:00"}));
}

TEST(LastVersionStore, RecordsOneEntryPerServerAndUser)
{
    struct Case {
        const char *name;
        QString list;
        QString script;
        QString expected;
        bool changed;
    };
    const QString longOther = "#OTHER/U/" + QString(230, 'X') + "#";
    const Case cases[] = {
        {"first entry", "", "upd_7", "#PROD/ZELK/UPD_7#", true},
        {"same name again", "#prod/zelk/upd_7#", "UPD_7", "#prod/zelk/upd_7#", false},
        {"replaced entry moves to the end", "#PROD/ZELK/UPD_6##TEST/ZELK/UPD_1#", "UPD_7",
         "#TEST/ZELK/UPD_1##PROD/ZELK/UPD_7#", true},
        {"entries beyond 200 characters stay", "#PROD/ZELK/UPD_6#" + longOther, "UPD_7",
         longOther + "#PROD/ZELK/UPD_7#", true},
        {"other users keep theirs", "#PROD/PORVIK/P_1#", "UPD_7", "#PROD/PORVIK/P_1##PROD/ZELK/UPD_7#", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        bool changed = false;
        EXPECT_EQ(recordLastVersion(c.list, "prod", "zelk", c.script, changed), c.expected);
        EXPECT_EQ(changed, c.changed);
    }
    EXPECT_EQ(lastVersionOf("#TEST/ZELK/UPD_1##PROD/ZELK/upd_7#", "Prod", "zelk"), "UPD_7");
    EXPECT_EQ(lastVersionOf("#TEST/ZELK/UPD_1#", "PROD", "ZELK"), "");
}

class VersionWindowTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = std::make_unique<TfmMain>(QStringList());
        main->osOracle->SetLogonUsername(QStringLiteral("ZELK"));
        main->osOracle->SetLogonPassword(kDemoPassword);
        main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
        main->osOracle->LogOn();
        main->settings().connUser = QStringLiteral("ZELK");
        main->settings().connServer = QStringLiteral("LOCAL");
        main->settings().currVerOwner = QStringLiteral("zelk");
        main->settings().currVerType = QStringLiteral("ALL");
        main->settings().currVerFile = m_settings.path() + QStringLiteral("/osn.VER");
    }

    void TearDown() override
    {
        delete window.data();
        delete utilities.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    TfmCheckVersion &open()
    {
        window = new TfmCheckVersion(main->windowContext());
        window->show();
        QApplication::processEvents();
        return *window;
    }

    template <typename T>
    T *control(QWidget *owner, const char *name)
    {
        T *found = owner->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    void exec(const QString &statement)
    {
        oracle::TOracleQuery query;
        query.SetSession(main->osOracle);
        query.SQL.SetText(statement);
        query.Execute();
    }

    std::unique_ptr<TfmMain> main;
    QPointer<TfmCheckVersion> window;
    QPointer<TfmtableUtil> utilities;
};

TEST_F(VersionWindowTest, CreatedFileComparesCleanAndADifferenceIsListed)
{
    TfmCheckVersion &check = open();
    EXPECT_EQ(control<QLineEdit>(&check, "edOwner")->text(), "ZELK");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "Are You Sure?", mrYes);
        dialogs->expect(DialogKind::Information, "File is Prepared", mrOk);
        control<QPushButton>(&check, "btCrVerFile")->click();
    }
    const TextFileContent file = readTextFile(main->settings().currVerFile);
    EXPECT_EQ(file.lineEnd, LineEnd::CrLf);
    EXPECT_TRUE(file.lines.contains("PACKAGE#PCKVERZIJA#V01.07#" + file.lines.filter("PACKAGE#PCKVERZIJA#").first().section('#', 3, 3) + "#"));
    EXPECT_EQ(file.lines.filter("PACKAGE BODY#PCKVERZIJA#      #").size(), 1);
    EXPECT_EQ(file.lines.filter("PROCEDURE#PRERACUNAJ_ZALOGO#V02.03#").size(), 1);
    EXPECT_EQ(file.lines.filter("TRIGGER#BTARTICLES_VER#V01.02#").size(), 1);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "Object Versions are Equal", mrOk);
        control<QPushButton>(&check, "btStart")->click();
    }
    EXPECT_EQ(check.resultRowCount(), 0);

    exec("CREATE OR REPLACE PROCEDURE ZELK.PRERACUNAJ_ZALOGO IS\n  -- QUVO_VERSION 'V02.04'\nBEGIN\n  NULL;\nEND;");
    control<QPushButton>(&check, "btStart")->click();
    ASSERT_EQ(check.resultRowCount(), 1);
    EXPECT_EQ(check.resultRow(0), QStringList({"PROCEDURE", "PRERACUNAJ_ZALOGO", "V02.03", "V02.04"}));

    control<QPushButton>(&check, "brShowVersion")->click();
    QStringList listed;
    for (int row = 0; row < check.resultRowCount(); ++row)
        listed.append(check.resultRow(row).join('|'));
    // The type is named on the first row of each type only.
    EXPECT_TRUE(listed.contains("|PCKVERZIJA|      |"));
    EXPECT_TRUE(listed.contains("|PCKVERZIJA|V01.07|"));
    EXPECT_TRUE(listed.contains("PROCEDURE|DODELIPRAVICE|      |"));
}

// Writes the window as it looks when QUVO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

TEST_F(VersionWindowTest, ScreenshotsInBothLanguages)
{
    exec("CREATE OR REPLACE PROCEDURE ZELK.PRERACUNAJ_ZALOGO IS\n  -- QUVO_VERSION 'V02.04'\nBEGIN\n  NULL;\nEND;");
    {
        QFile file(main->settings().currVerFile);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("PACKAGE#PCKVERZIJA#V01.07#x#\r\nPROCEDURE#PRERACUNAJ_ZALOGO#V02.03#x#\r\nFUNCTION#IZRACUN#V01.00#x#\r\n");
    }
    main->settings().currOwner = QStringLiteral("ZELK");
    for (const char *language : {"ANG", "SLO"}) {
        SCOPED_TRACE(language);
        main->settings().currLanguage = QString::fromLatin1(language);
        TfmCheckVersion &check = open();
        check.resize(640, 360);
        control<QPushButton>(&check, "btStart")->click();
        ASSERT_EQ(check.resultRowCount(), 3);
        EXPECT_EQ(check.resultRow(2), QStringList({"TRIGGER", "BTARTICLES_VER", "V01.02",
                                                   language == QByteArray("SLO") ? "ne OBSTAJA" : "not EXIST"}));
        screenshot(&check, QStringLiteral("checkVersion_") + language);
        delete window.data();

        utilities = new TfmtableUtil(main->windowContext());
        utilities->resize(560, 360);
        utilities->show();
        control<QLineEdit>(utilities, "edTable")->setText("P");
        utilities->btRefreshClick();
        screenshot(utilities, QStringLiteral("tableUtil_") + language);
        delete utilities.data();
    }
}

TEST_F(VersionWindowTest, MissingFileIsShownAndTheGridStaysHidden)
{
    main->settings().currVerFile = m_settings.path() + QStringLiteral("/none.VER");
    TfmCheckVersion &check = open();
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "none.VER", mrOk);
    control<QPushButton>(&check, "btStart")->click();
    EXPECT_EQ(check.resultRowCount(), 0);
}

TEST_F(VersionWindowTest, WithoutAFileSetTheSettingsFoldersFileIsOffered)
{
    main->settings().currVerFile.clear();
    TfmCheckVersion &check = open();
    EXPECT_EQ(control<QLineEdit>(&check, "edVerFile")->text(), m_settings.path() + QStringLiteral("/QUVO_OSN.VER"));
}

TEST_F(VersionWindowTest, SloveneTextsAndEnglishForOtherLanguages)
{
    main->settings().currLanguage = QStringLiteral("SLO");
    TfmCheckVersion &check = open();
    EXPECT_EQ(check.windowTitle(), "PREVERJANJE VERZIJ PL/SQL OBJEKTOV");
    EXPECT_EQ(control<QPushButton>(&check, "btStart")->text(), "&Primerjaj");
    delete window.data();
    main->settings().currLanguage = QStringLiteral("DEU");
    EXPECT_EQ(open().windowTitle(), "Check VERSION of PL/SQL BLOCKS and EXISTENCE of OBJECTS");
}

TEST_F(VersionWindowTest, RecordCounts)
{
    exec("CREATE TABLE ZELK.PRAZNA (N NUMBER)");
    exec("CREATE TABLE ZELK.\"PrMixed\" (N NUMBER)");
    const auto counts = [this](const QString &prefix, qint64 minimum) {
        return countRecordLines(*main->osOracle, "zelk", prefix, minimum);
    };
    const QStringList all = counts("PR", 0);
    EXPECT_TRUE(all.contains("PRAZNA\t\t\t         0"));
    EXPECT_EQ(all.filter("PR107PAR\t\t\t").size(), 1);
    EXPECT_TRUE(counts("PR", 1).filter("PRAZNA").isEmpty());
    EXPECT_EQ(counts("PR", 1).filter("PR107PAR").size(), 1);
    // Names are matched by the prefix only: a quote in it matches nothing.
    EXPECT_EQ(counts("PR' OR 'X'='X", 0), QStringList());
    EXPECT_EQ(lastUpdateLines(*main->osOracle, "ZELK", "PRAZ"), QStringList({lastUpdateLines(*main->osOracle, "ZELK", "PRAZNA").first()}));
    EXPECT_TRUE(lastUpdateLines(*main->osOracle, "ZELK", "PRAZ").first().startsWith("PRAZNA\t\t\t"));

    // A table that cannot be counted adds to the tables but nothing to the rows, and its
    // line carries the server's error.
    const AllRowsTotal before = countAllRows(*main->osOracle);
    exec("INSERT INTO ZELK.PRAZNA VALUES (1)");
    exec("COMMIT");
    const QString fault = "BEGIN sys.localdb_test.inject_fault('\"ZELK\".\"PR107PAR\"', 942); END;";
    exec(fault);
    const AllRowsTotal after = countAllRows(*main->osOracle);
    exec(fault);
    EXPECT_EQ(after.tables, before.tables);
    EXPECT_EQ(after.rows, before.rows + 1 - 15);
    EXPECT_TRUE(counts("PR1", 0).first().startsWith("PR107PAR\t\t\tORA-")) << counts("PR1", 0).join('|').toStdString();
    EXPECT_GT(before.tables, 15);
}

TEST_F(VersionWindowTest, RecordCountWindowChecksTheMinimum)
{
    main->settings().currOwner = QStringLiteral("zelk");
    utilities = new TfmtableUtil(main->windowContext());
    utilities->show();
    control<QLineEdit>(utilities, "edTable")->setText("PR1");
    control<QLineEdit>(utilities, "edRecc")->setText("x");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "Number is incorrect", mrOk);
        utilities->btRefreshClick();
    }
    control<QLineEdit>(utilities, "edRecc")->setText("1");
    utilities->btRefreshClick();
    EXPECT_TRUE(control<QPlainTextEdit>(utilities, "meReccounts")->toPlainText().startsWith("PR107PAR\t\t\t"));
    utilities->btVsehClick();
    EXPECT_TRUE(control<QPlainTextEdit>(utilities, "meReccounts")->toPlainText().contains("\nTabel   : "));
    control<QTabWidget>(utilities, "PageControl1")->setCurrentIndex(1);
    utilities->btRefreshClick();
    EXPECT_TRUE(control<QPlainTextEdit>(utilities, "meLastUpdates")->toPlainText().startsWith("PR107PAR\t\t\t"));
}

TEST_F(VersionWindowTest, StoreWritesOnlyVerLastAndOnlyWhenChanged)
{
    const QString ini = m_settings.path() + QStringLiteral("/MONITOR.INI");
    {
        QFile file(ini);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[PL/SQL]\r\nCURR_SCRIPT=x\r\nVER_LAST=\r\n");
    }
    ShraniLastVer(main->settings(), "upd_1", ini);
    EXPECT_EQ(GetLastVer(main->settings()), "UPD_1");
    QFile read(ini);
    ASSERT_TRUE(read.open(QIODevice::ReadOnly));
    EXPECT_EQ(read.readAll(), "[PL/SQL]\r\nCURR_SCRIPT=x\r\nVER_LAST=#LOCAL/ZELK/UPD_1#\r\n");
    read.close();
    QFile::remove(ini);
    ShraniLastVer(main->settings(), "UPD_1", ini);
    EXPECT_FALSE(QFile::exists(ini)) << "an unchanged name writes nothing";
    main->settings().connServer = QStringLiteral("OTHER");
    EXPECT_EQ(GetLastVer(main->settings()), "");
}

}  // namespace
