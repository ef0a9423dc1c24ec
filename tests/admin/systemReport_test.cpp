// The system report on a demo installation with made-up file systems: the backup history
// search and its file, archiving, file systems, tablespaces, disabled references and record
// counts, both files compared byte for byte.
#include "admin/systemReport.h"
#include "admin/sysCheck.h"

#include "app/Main.h"
#include "common/textFile.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"
#include "support/demoInstance.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSet>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::kDemoPassword;
using suite::eventually;

namespace {

constexpr qint64 kMb = 1048576;

// The real folders for the backup search and the archive folder; made-up file systems,
// Oracle home and paths that exist.
class FakePlatform : public LocalSystemPlatform {
public:
    QList<MountedFileSystem> mounts;
    QSet<QString> existing;
    QString home;

    QList<MountedFileSystem> fileSystems() const override { return mounts; }
    bool exists(const QString &path) const override
    {
        return existing.contains(path) || LocalSystemPlatform::exists(path);
    }
    QString oracleHome() const override { return home; }
};

struct RecordingObserver : SystemReportObserver {
    QMap<ReportCheck, QPair<QString, bool>> verdicts;
    QPair<QString, bool> backup;
    QStringList counted;
    bool failed = false;
    void checkStarted(ReportCheck) override {}
    void checkFinished(ReportCheck) override {}
    void verdict(ReportCheck check, const QString &text, bool isFailed) override
    {
        verdicts[check] = {text, isFailed};
    }
    void backupVerdict(const QString &text, bool isFailed) override { backup = {text, isFailed}; }
    void counting(const QString &table) override { counted.append(table); }
    void finished(bool isFailed) override { failed = isFailed; }
};

QByteArray windowsText(const QStringList &lines)
{
    return encodeText(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"),
                      TextEncoding::Windows1250);
}

QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(missing)");
}

void writeFile(const QString &path, const QByteArray &bytes, const QDateTime &modified)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.flush();
    file.setFileTime(modified, QFileDevice::FileModificationTime);
}

class SystemReportTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        m_previousLocale = QLocale();
        QLocale::setDefault(QLocale(QLocale::Slovenian, QLocale::Slovenia));
        main = std::make_unique<TfmMain>(QStringList());
        session().SetLogonUsername(QStringLiteral("ZELK"));
        session().SetLogonPassword(kDemoPassword);
        session().SetLogonDatabase(QStringLiteral("LOCAL"));
        session().LogOn();
        root = m_settings.path();
        platform.home = QStringLiteral("/opt/oracle");
        platform.existing.insert(platform.home);
        platform.mounts = {{QStringLiteral("/"), 100 * 1024 * kMb, 60 * 1024 * kMb},
                           {QStringLiteral("/srv/empty"), 2048 * kMb, 5 * kMb},
                           {root, 1024 * kMb, 10 * kMb}};
        settings.prenosFolder = root + QStringLiteral("/prenos/");
        settings.backupFolders = {root + QStringLiteral("/c"), root + QStringLiteral("/d")};
        QDir().mkpath(settings.prenosFolder);
    }

    void TearDown() override
    {
        main.reset();
        QLocale::setDefault(m_previousLocale);
        LocalDbTest::TearDown();
    }

    oracle::TOracleSession &session() { return *main->osOracle; }

    void exec(const QString &statement)
    {
        oracle::TOracleQuery query;
        query.SetSession(&session());
        query.SQL.SetText(statement);
        query.Execute();
    }

    SystemReport report() { return SystemReport(session(), platform, header, settings, observer); }

    QString line(const QString &text, const QString &prefix)
    {
        for (const QString &candidate : text.split(QStringLiteral("\r\n")))
            if (candidate.startsWith(prefix))
                return candidate;
        return QStringLiteral("(no line ") + prefix + QLatin1Char(')');
    }

    std::unique_ptr<TfmMain> main;
    QString root;
    FakePlatform platform;
    SystemReportSettings settings;
    RecordingObserver observer;
    const QStringList header = {QStringLiteral("*** DEMO ***"), QString()};

private:
    QLocale m_previousLocale;
};

TEST_F(SystemReportTest, BackupHistoryNewestCopyDecidesAndIsCopiedIntoTheReport)
{
    const QDateTime older = QDateTime::currentDateTime().addDays(-3);
    const QDateTime newer = QDateTime::currentDateTime().addDays(-1);
    const QByteArray failedAnsi = encodeText(QString::fromUtf8("01.02.2026 NEUSPEŠNO\r\n"), TextEncoding::Windows1250);
    const QByteArray failedBom = "\xEF\xBB\xBF" + QString::fromUtf8("02.02.2026 NEUSPEŠNO\n").toUtf8();
    const QByteArray clean = "03.02.2026 USPESNO\r\n";
    struct Case {
        const char *name;
        QByteArray olderBytes;  // in c/arhiv/shrani.hst; empty: none
        QByteArray newerBytes;  // in d/SHRANI.HST; empty: none
        bool failed;
        QString verdictEnd;
        QStringList copied;
    };
    const Case cases[] = {
        {"none", {}, {}, true, QStringLiteral("NI NASEL"),
         {QStringLiteral("SHRANI.HST datoteke ni na C in D disku!")}},
        {"newer clean copy wins", failedAnsi, clean, false, QStringLiteral("/d/SHRANI.HST"),
         {QStringLiteral("03.02.2026 USPESNO")}},
        {"failure in Windows-1250", clean, failedAnsi, true,
         QStringLiteral("/d/SHRANI.HST  NAPAKE pri shranjevanjih !"),
         {QString::fromUtf8("01.02.2026 NEUSPEŠNO")}},
        {"failure in UTF-8 with BOM", failedAnsi, failedBom, true,
         QStringLiteral("/d/SHRANI.HST  NAPAKE pri shranjevanjih !"),
         {QString::fromUtf8("02.02.2026 NEUSPEŠNO")}},
        {"older copy alone", failedAnsi, {}, true,
         QStringLiteral("/c/arhiv/shrani.hst  NAPAKE pri shranjevanjih !"),
         {QString::fromUtf8("01.02.2026 NEUSPEŠNO")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        QDir(root + QStringLiteral("/c")).removeRecursively();
        QDir(root + QStringLiteral("/d")).removeRecursively();
        QDir().mkpath(root + QStringLiteral("/c"));
        QDir().mkpath(root + QStringLiteral("/Out"));
        // A hidden folder's copy is newest but never searched.
        writeFile(root + QStringLiteral("/c/.skrito/SHRANI.HST"), failedAnsi, QDateTime::currentDateTime());
        if (!c.olderBytes.isEmpty())
            writeFile(root + QStringLiteral("/c/arhiv/shrani.hst"), c.olderBytes, older);
        if (!c.newerBytes.isEmpty())
            writeFile(root + QStringLiteral("/d/SHRANI.HST"), c.newerBytes, newer);

        const QString written = report().checkBackupHistory(root + QStringLiteral("/Out/sh42"));

        EXPECT_EQ(written, root + (c.failed ? QStringLiteral("/Out/SH42!.txt") : QStringLiteral("/Out/SH42.txt")));
        EXPECT_EQ(fileBytes(written), windowsText(header + c.copied));
        EXPECT_TRUE(observer.backup.first.endsWith(c.verdictEnd)) << observer.backup.first.toStdString();
        EXPECT_EQ(observer.backup.second, c.failed);
        QFile::remove(written);
    }
}

TEST_F(SystemReportTest, WholeReportOnTheDemo)
{
    QDir().mkpath(root + QStringLiteral("/Out"));
    QDir().mkpath(root + QStringLiteral("/data"));
    exec(QStringLiteral("DROP TABLESPACE ZELK_PR"));
    exec(QStringLiteral("CREATE TABLESPACE ZELK_PR DATAFILE '%1/data/zelk_pr01.dbf' SIZE 2M").arg(root));
    exec(QStringLiteral("CREATE TABLESPACE ZELK_AR DATAFILE '%1/data/zelk_ar01.dbf' SIZE 1M").arg(root));
    exec(QStringLiteral("BEGIN sys.localdb_test.fill_tablespace('ZELK_PR'); END;"));
    exec(QStringLiteral("CREATE TABLE ZELK.\"MixedCase\" (N NUMBER)"));
    exec(QStringLiteral("INSERT INTO ZELK.\"MixedCase\" VALUES (1)"));
    exec(QStringLiteral("INSERT INTO ZELK.\"MixedCase\" VALUES (2)"));
    exec(QStringLiteral("COMMIT"));

    const SystemReportFiles files =
        report().buildSystemReport(root + QStringLiteral("/Out/si42"), root + QStringLiteral("/Out/sh42"));

    // The disabled reference of the demo and the full file system holding data files.
    EXPECT_EQ(files.systemReport, root + QStringLiteral("/Out/si42!.txt"));
    EXPECT_EQ(files.backupReport, root + QStringLiteral("/Out/SH42!.txt"));
    const QString underline(74, QLatin1Char('_'));
    const QStringList expectedStart = header + QStringList{
        QString::fromUtf8("ORACLE - SPLOŠNO   "), underline,
        QStringLiteral("ORACLE UPORABLJA DISKE:   %1  /").arg(root),
        QStringLiteral("ARHIVIRANJE : FALSE"),
        QStringLiteral("POT ZA ARHIVIRANJE : /opt/oracle"),
        QStringLiteral("ARHIVIRANJE ZASEDE : 0 Mb"), {}, {}, {},
        QStringLiteral("ZASEDENOST (DISKI) "), underline,
        QStringLiteral("DISK / :    VELIKOST: 102.400 Mb    PROSTO: 61.440 Mb"),
        QStringLiteral("DISK /srv/empty :    VELIKOST: 2.048 Mb    PROSTO: 5 Mb"),
        QStringLiteral("DISK %1 :    VELIKOST: 1.024 Mb    PROSTO: 10 Mb").arg(root), {}, {}, {},
        QStringLiteral("ZASEDENOST (TABLESPACE) ) "), underline,
        QStringLiteral("ZELK_PR    \t       2.00 velikost(M)\t        .00 prosto(M)"),
        QStringLiteral("ZELK_AR    \t       1.00 velikost(M)\t       1.00 prosto(M)"), {}, {}, {},
        QStringLiteral("IZKLOPLJENI KOSTRAINTI "), underline,
        QStringLiteral("STOCK_MOVES    \tSTOCK_MOVES_STOCK_FK    \tSTOCK_PK"), {}, {}, {},
        QStringLiteral("IZVEDENE SKRIPTE "), underline, {}, {}, {},
        QString::fromUtf8("ŠTEVILO ZAPISOV V TABELAH"), underline};
    const QByteArray written = fileBytes(files.systemReport);
    const QByteArray start = windowsText(expectedStart);
    EXPECT_EQ(written.left(start.size()), start);

    // Counts: largest first, equal counts in the order the tables were listed.
    const QStringList counts =
        decodeText(written.mid(start.size()), TextEncoding::Windows1250).split(QStringLiteral("\r\n"));
    ASSERT_EQ(counts.size(), observer.counted.size() + 4) << "one line per table, three empty lines";
    EXPECT_TRUE(counts.contains(QStringLiteral("ZELK.MixedCase     \t\t\t2")));
    for (int i = 1; i < observer.counted.size(); ++i) {
        const QStringList previous = counts[i - 1].split(QLatin1Char('\t'));
        const QStringList current = counts[i].split(QLatin1Char('\t'));
        const qint64 previousCount = previous.last().toLongLong();
        const qint64 currentCount = current.last().toLongLong();
        EXPECT_GE(previousCount, currentCount) << counts[i].toStdString();
        if (previousCount == currentCount) {
            EXPECT_LT(observer.counted.indexOf(previous.first().trimmed()),
                      observer.counted.indexOf(current.first().trimmed()));
        }
    }
    EXPECT_EQ(observer.verdicts[ReportCheck::DiskSpace], qMakePair(QStringLiteral("ZASEDENI DISKI   ") + root, true));
    EXPECT_EQ(observer.verdicts[ReportCheck::DisabledConstraints], qMakePair(QStringLiteral("NOK"), true));
    EXPECT_EQ(observer.verdicts[ReportCheck::RecordCounts], qMakePair(QStringLiteral("OK"), false));
    EXPECT_TRUE(observer.failed);
}

// Without the disabled reference and with room on the file systems, nothing fails, even with
// archiving off and no backup history.
TEST_F(SystemReportTest, NoFailureGivesANameWithoutMark)
{
    exec(QStringLiteral("ALTER TABLE PORVIK.STOCK_MOVES DROP CONSTRAINT STOCK_MOVES_STOCK_FK"));
    platform.mounts.removeLast();
    QDir().mkpath(root + QStringLiteral("/Out"));

    const SystemReportFiles files =
        report().buildSystemReport(root + QStringLiteral("/Out/si42"), root + QStringLiteral("/Out/sh42"));

    EXPECT_EQ(files.systemReport, root + QStringLiteral("/Out/si42.txt"));
    EXPECT_TRUE(QFile::exists(files.systemReport));
    EXPECT_EQ(files.backupReport, root + QStringLiteral("/Out/SH42!.txt"));
    EXPECT_FALSE(observer.failed);
    EXPECT_EQ(observer.verdicts[ReportCheck::DiskSpace], qMakePair(QStringLiteral("OK"), false));
    EXPECT_EQ(observer.verdicts[ReportCheck::Oracle], qMakePair(QStringLiteral("ARHIVIRANJE NI VKLOPLJENO"), true));
}

TEST_F(SystemReportTest, ArchivingFromTheParameterOrTheLogMode)
{
    QDir().mkpath(root + QStringLiteral("/Out"));
    QFile archive(settings.prenosFolder + QStringLiteral("arch_1.arc"));
    ASSERT_TRUE(archive.open(QIODevice::WriteOnly));
    archive.resize(3 * kMb);
    archive.close();
    QFile hidden(settings.prenosFolder + QStringLiteral(".arch_0.arc"));
    ASSERT_TRUE(hidden.open(QIODevice::WriteOnly));
    hidden.resize(5 * kMb);
    hidden.close();
    struct Case {
        const char *name;
        QStringList setUp;
        QString state;
        QString size;
        bool off;
    };
    const Case cases[] = {
        {"log mode ARCHIVELOG", {"BEGIN sys.localdb_test.set_log_mode('ARCHIVELOG'); END;"}, "TRUE", "3", false},
        {"log mode NOARCHIVELOG", {"BEGIN sys.localdb_test.set_log_mode('NOARCHIVELOG'); END;"}, "FALSE", "0", true},
        {"parameter of an old server",
         {"BEGIN sys.localdb_test.set_version('9.2.0.1.0'); END;", "ALTER SYSTEM SET log_archive_start = TRUE"},
         "TRUE", "3", false},
        {"neither readable",
         {"BEGIN sys.localdb_test.set_version('19.0.0.0.0'); END;",
          "BEGIN sys.localdb_test.inject_fault('select log_mode from v$database', 942); END;"},
         "", "0", true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        for (const QString &statement : c.setUp)
            exec(statement);
        const SystemReportFiles files = report().buildSystemReport(
            root + QStringLiteral("/Out/si42"), root + QStringLiteral("/Out/sh42"));
        const QString text = decodeText(fileBytes(files.systemReport), TextEncoding::Windows1250);
        EXPECT_EQ(line(text, QStringLiteral("ARHIVIRANJE :")), QStringLiteral("ARHIVIRANJE : ") + c.state);
        EXPECT_EQ(line(text, QStringLiteral("ARHIVIRANJE ZASEDE")),
                  QStringLiteral("ARHIVIRANJE ZASEDE : ") + c.size + QStringLiteral(" Mb"));
        EXPECT_EQ(observer.verdicts[ReportCheck::Oracle].second, c.off);
    }
}

// Writes the window as it looks when QUVO_SCREENSHOT_DIR names a folder.
void screenshot(QWidget *window, const QString &name)
{
    const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
    if (!folder.isEmpty())
        window->grab().save(folder + u'/' + name + QStringLiteral(".png"));
}

// Automatic mode: the report runs once shortly after the window shows, the verdicts show, and
// showing the window again (a message box closed over it) does not run it again.
TEST_F(SystemReportTest, WindowRunsOnceInAutomaticModeInBothLanguages)
{
    QDir().mkpath(root + QStringLiteral("/Out"));
    for (const char *language : {"ANG", "SLO"}) {
        SCOPED_TRACE(language);
        main->settings().currLanguage = QString::fromLatin1(language);
        main->settings().currPrenosDir = settings.prenosFolder;
        main->settings().currBackupDirs = settings.backupFolders.join(QLatin1Char(';'));
        auto fake = std::make_shared<FakePlatform>(platform);
        QPointer<TfmSysCheck> window = new TfmSysCheck(main->windowContext(), [this] { return header; }, fake);
        window->pAuto = true;
        window->setReportNames(root + QStringLiteral("/Out/si") + language, root + QStringLiteral("/Out/sh") + language);
        window->show();
        auto *end = window->findChild<QLabel *>(QStringLiteral("laKonec"));
        ASSERT_TRUE(eventually([&] { return end->text() == QString::fromUtf8("KONČANO"); })) << end->text().toStdString();
        const QString report = root + QStringLiteral("/Out/si") + language + QStringLiteral("!.txt");
        EXPECT_TRUE(QFile::exists(report));
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("laUkinjeniKonstraintiOpoz"))->text(), "NOK");
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("laDatotekaShrOpoz"))->text(), "NI NASEL");
        EXPECT_EQ(window->findChild<QLabel *>(QStringLiteral("laZapisiOpoz"))->text(), "OK");
        EXPECT_TRUE(window->findChild<QPushButton *>(QStringLiteral("btSistem"))->isEnabled());
        EXPECT_EQ(window->findChild<QPushButton *>(QStringLiteral("btSistem"))->text(),
                  language == QByteArray("SLO") ? QString::fromUtf8("&Začni") : QStringLiteral("&Start"));
        screenshot(window, QStringLiteral("sysCheck_") + language);

        QFile::remove(report);
        window->hide();
        window->show();
        // Showing again arms nothing: the report can only start from the start timer.
        EXPECT_FALSE(window->findChild<QTimer *>(QStringLiteral("tiStart"))->isActive());
        QCoreApplication::processEvents();
        EXPECT_FALSE(QFile::exists(report)) << "the report ran again";
        delete window.data();
    }
}

// The two names are typed as a user types them, Tab between them: the tab order follows the
// window's lines. A name left empty refuses the report instead of writing ".txt" somewhere.
TEST_F(SystemReportTest, NamesTypedWithTabAndAnEmptyNameRefused)
{
    QDir().mkpath(root + QStringLiteral("/Out"));
    const QString previousFolder = QDir::currentPath();
    QDir::setCurrent(root + QStringLiteral("/Out"));
    main->settings().currPrenosDir = settings.prenosFolder;
    main->settings().currBackupDirs = settings.backupFolders.join(QLatin1Char(';'));
    QPointer<TfmSysCheck> window =
        new TfmSysCheck(main->windowContext(), [this] { return header; }, std::make_shared<FakePlatform>(platform));
    window->show();
    auto *reportName = window->findChild<QLineEdit *>(QStringLiteral("edShrani"));
    auto *backupName = window->findChild<QLineEdit *>(QStringLiteral("edShraniSHR"));
    QTest::mouseClick(reportName, Qt::LeftButton);
    ASSERT_EQ(window->focusWidget(), reportName);
    {
        test::DialogScript dialogs;
        dialogs->expect(DialogKind::Error, QStringLiteral("Enter a file name: save SHRANI.SHR to:"), mrOk);
        QTest::keyClicks(window->focusWidget(), root + QStringLiteral("/Out/si"));
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(window->focusWidget(), backupName);
        QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(window->focusWidget()->objectName(), QStringLiteral("btSistem"));
        QTest::keyClick(window->focusWidget(), Qt::Key_Space);
        EXPECT_EQ(window->focusWidget(), backupName) << "the empty name takes the focus";
    }
    EXPECT_EQ(QDir(root + QStringLiteral("/Out")).entryList(QDir::Files), QStringList());

    QTest::keyClicks(window->focusWidget(), root + QStringLiteral("/Out/sh"));
    QTest::keyClick(window->focusWidget(), Qt::Key_Tab);
    QTest::keyClick(window->focusWidget(), Qt::Key_Space);
    EXPECT_EQ(QDir(root + QStringLiteral("/Out")).entryList(QDir::Files),
              QStringList({QStringLiteral("SH!.txt"), QStringLiteral("si!.txt")}));
    QDir::setCurrent(previousFolder);
    delete window.data();
}

TEST(SystemReportHelpers, MountPointsOfDataFiles)
{
    FakePlatform platform;
    platform.mounts = {{QStringLiteral("/"), 1, 1}, {QStringLiteral("/u01"), 1, 1},
                       {QStringLiteral("/u01/data"), 1, 1}, {QStringLiteral("/u0"), 1, 1}};
    platform.existing = {QStringLiteral("/u01/data/b.dbf"), QStringLiteral("/u01/a.dbf"),
                         QStringLiteral("/u01/data/c.dbf"), QStringLiteral("/u0x/h")};
    // A file elsewhere (a server's own disk) names no file system here.
    EXPECT_EQ(oracleMountPoints(platform, platform.mounts,
                                {QStringLiteral("/u01/data/b.dbf"), QStringLiteral("/u01/a.dbf"),
                                 QStringLiteral("/u01/data/c.dbf"), QStringLiteral("/remote/x.dbf")},
                                QStringLiteral("/u0x/h")),
              QStringList({QStringLiteral("/u01/data"), QStringLiteral("/u01"), QStringLiteral("/")}));
    EXPECT_EQ(oracleMountPoints(platform, platform.mounts, {}, QString()), QStringList());
}

TEST(SystemReportHelpers, BackupFileNameUpperCasesOnlyTheFileName)
{
    EXPECT_EQ(reportFileName(QStringLiteral("/home/Ana/izvoz/sh42"), true, true),
              QStringLiteral("/home/Ana/izvoz/SH42!.txt"));
    EXPECT_EQ(reportFileName(QStringLiteral("/home/Ana/izvoz/si42"), false, false),
              QStringLiteral("/home/Ana/izvoz/si42.txt"));
    EXPECT_EQ(reportFileName(QString(), true, false), QStringLiteral(".txt"));
}

}  // namespace
