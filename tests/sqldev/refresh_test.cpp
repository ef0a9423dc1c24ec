// The table refresher offscreen on a demo installation: runs on the window's own session with
// progress through the pipe (locally and over the link), row errors, a locked table, commit and
// rollback, a procedure, a failing pipe read, refresh files with their keys and refused values,
// dragging column names, closing.
#include "sqldev/refresh.h"

#include "app/Main.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "support/demoInstance.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest/QTest>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;
using suite::eventually;

namespace {

class RefreshTest : public oracle::test::LocalDbTest {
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
        zelk = &logOn(QStringLiteral("ZELK"), kDemoPassword);
        // R: 250 rows; D: 248 of them, three with another price, and one R lacks.
        exec(*zelk, QStringLiteral("create table zelk.rf_r (id number(10) primary key, code varchar2(20), "
                                   "price number(12,2), datumipl date, user_ipl varchar2(30))"));
        exec(*zelk, QStringLiteral("create table zelk.rf_d (id number(10) primary key, code varchar2(20) unique, "
                                   "price number(12,2), datumipl date, user_ipl varchar2(30))"));
        exec(*zelk, QStringLiteral("insert into zelk.rf_r select level, 'C'||level, level, sysdate, 'HQ' "
                                   "from dual connect by level <= 250"));
        exec(*zelk, QStringLiteral("insert into zelk.rf_d select id, code, price, datumipl, 'SHOP' from zelk.rf_r "
                                   "where id <= 248"));
        exec(*zelk, QStringLiteral("update zelk.rf_d set price = 0 where id in (10, 20, 30)"));
        exec(*zelk, QStringLiteral("insert into zelk.rf_d values (999, 'GONE', 1, sysdate, 'SHOP')"));
        zelk->Commit();
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    TfmRefresh &open()
    {
        window = new TfmRefresh(main->windowContext());
        window->resize(760, 540);
        window->show();
        return *window;
    }

    template <typename T>
    T *control(const char *name)
    {
        T *found = window->findChild<T *>(QString::fromLatin1(name));
        if (!found)
            ADD_FAILURE() << "no control " << name;
        return found;
    }

    QString text(const char *label) { return control<QLabel>(label)->text(); }
    QString memo(const char *name) { return control<QPlainTextEdit>(name)->toPlainText(); }
    QString page() { return control<QTabWidget>("pcRefresh")->currentWidget()->objectName(); }

    void choose(const QString &link, const QString &read, const QString &refreshed)
    {
        control<QComboBox>("cbDBLDest")->setEditText(link);
        control<QComboBox>("cbUserSource")->setEditText(QStringLiteral("ZELK"));
        control<QComboBox>("cbTableSource")->setEditText(read);
        control<QComboBox>("cbUserDest")->setEditText(QStringLiteral("ZELK"));
        control<QComboBox>("cbTableDest")->setEditText(refreshed);
        window->loadTableColumns();
    }

    void mark(const QString &column)
    {
        auto *grid = control<QTableWidget>("sgSelCol");
        for (int row = 0; row < grid->rowCount(); ++row)
            if (grid->item(row, 1)->text() == column)
                grid->item(row, 0)->setText(QStringLiteral(" + "));
    }

    qlonglong scalar(const QString &sql)
    {
        oracle::TOracleQuery query;
        query.SetSession(zelk);
        query.SQL.SetText(sql);
        query.Execute();
        return query.Field(0).toLongLong();
    }

    // Every value the counter showed while the run went.
    QStringList runRecordingCounters()
    {
        QStringList seen;
        QTimer sampler;
        sampler.setInterval(0);
        QObject::connect(&sampler, &QTimer::timeout, [&] {
            const QString now = text("laCounter");
            if (!now.isEmpty() && (seen.isEmpty() || seen.last() != now))
                seen << now;
        });
        sampler.start();
        window->btRefreshClick();
        sampler.stop();
        if (seen.isEmpty() || seen.last() != text("laCounter"))
            seen << text("laCounter");
        return seen;
    }

    // Writes every page as it looks when QUVO_SCREENSHOT_DIR names a folder.
    void screenshots(const QString &prefix)
    {
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        if (folder.isEmpty())
            return;
        auto *pages = control<QTabWidget>("pcRefresh");
        for (int index = 0; index < pages->count(); ++index) {
            if (!pages->isTabVisible(index))
                continue;
            pages->setCurrentIndex(index);
            window->grab().save(QStringLiteral("%1/%2_%3.png").arg(folder, prefix, pages->widget(index)->objectName()));
        }
    }

    QString writeFile(const QString &name, const QByteArray &content)
    {
        QFile file(files.filePath(name));
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return file.fileName();
    }

    std::unique_ptr<TfmMain> main;
    oracle::TOracleSession *zelk = nullptr;
    QPointer<TfmRefresh> window;
    QTemporaryDir files;
};

TEST_F(RefreshTest, RunsLocallyAndOverTheLinkWithProgressAndWaitsForCommit)
{
    for (const QString &link : {QString(), QStringLiteral("LOOPBACK")}) {
        SCOPED_TRACE(link.toStdString());
        open();
        choose(link, QStringLiteral("RF_R"), QStringLiteral("RF_D"));
        EXPECT_EQ(control<QListWidget>("lbUnique")->item(0)->text(), QStringLiteral("ID NUMBER"));
        mark(QStringLiteral("PRICE"));

        const QStringList counters = runRecordingCounters();

        EXPECT_EQ(counters, (QStringList{QStringLiteral("101"), QStringLiteral("201"), QStringLiteral("250")}));
        EXPECT_EQ(text("laUpdated"), QStringLiteral("3"));
        EXPECT_EQ(text("laInserted"), QStringLiteral("2"));
        EXPECT_EQ(text("laDeleted"), QStringLiteral("0"));
        EXPECT_EQ(text("laStatus"), QStringLiteral("ENDED"));
        EXPECT_EQ(page(), QStringLiteral("tabRefresh"));
        EXPECT_TRUE(memo("meErr").isEmpty()) << memo("meErr").toStdString();
        screenshots(QStringLiteral("refresh_run") + link);
        const QString read = QStringLiteral("ZELK.RF_R") + (link.isEmpty() ? QString() : QStringLiteral("@") + link);
        EXPECT_TRUE(memo("meBlock").contains(QStringLiteral("select * from %1;").arg(read)));
        // Not committed yet: another session still sees the old rows.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d")), 249);
        ASSERT_TRUE(control<QPushButton>("btCommit")->isEnabled());
        control<QPushButton>("btCommit")->click();
        EXPECT_FALSE(control<QPushButton>("btCommit")->isEnabled());
        EXPECT_TRUE(text("laStatus").isEmpty());
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d")), 251);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 0);
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where user_ipl = 'HQ'")), 2);
        // The run's pipe is gone.
        EXPECT_EQ(scalar(QStringLiteral("select count(*) from v$db_pipes where name like 'REFRESH%'")), 0);
        window->close();
        exec(*zelk, QStringLiteral("delete zelk.rf_d where id > 248"));
        exec(*zelk, QStringLiteral("insert into zelk.rf_d values (999, 'GONE', 1, sysdate, 'SHOP')"));
        exec(*zelk, QStringLiteral("update zelk.rf_d set price = 0 where id in (10, 20, 30)"));
        zelk->Commit();
    }
}

// The block sends faster than the window shows: the messages that gather in the pipe meanwhile
// are all shown, in the order they were sent.
TEST_F(RefreshTest, EveryProgressMessageIsShownInTurnWhenTheyComeFasterThanTheyAreShown)
{
    exec(*zelk, QStringLiteral("insert into zelk.rf_r select 1000 + level, 'C'||(1000 + level), 1, sysdate, 'HQ' "
                               "from dual connect by level <= 2750"));
    zelk->Commit();
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));

    const QStringList counters = runRecordingCounters();

    QStringList everyHundred;
    for (int row = 101; row < 3000; row += 100)
        everyHundred << QString::number(row);
    everyHundred << QStringLiteral("3000");
    EXPECT_EQ(counters, everyHundred);
    EXPECT_EQ(text("laInserted"), QStringLiteral("2752"));
    EXPECT_EQ(text("laStatus"), QStringLiteral("ENDED"));
    EXPECT_TRUE(memo("meErr").isEmpty()) << memo("meErr").toStdString();
}

TEST_F(RefreshTest, RowErrorsAreListedAndRollbackRestoresTheTable)
{
    exec(*zelk, QStringLiteral("update zelk.rf_r set code = 'C1' where id = 250"));  // clashes with row 1
    zelk->Commit();
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    control<QCheckBox>("cbDelete")->setChecked(true);

    window->btRefreshClick();

    EXPECT_EQ(text("laStatus"), QStringLiteral("ENDED"));
    EXPECT_EQ(text("laInserted"), QStringLiteral("1"));
    EXPECT_EQ(text("laDeleted"), QStringLiteral("1"));
    EXPECT_TRUE(memo("meErr").startsWith(QLatin1String("ERROR ON INSERTING:   250\n    ORA-00001")))
        << memo("meErr").toStdString();
    EXPECT_EQ(page(), QStringLiteral("tabError"));
    screenshots(QStringLiteral("refresh_row_errors"));
    control<QPushButton>("btRollback")->click();
    EXPECT_TRUE(text("laCounter").isEmpty());
    EXPECT_FALSE(control<QPushButton>("btRollback")->isEnabled());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where id = 999 or price = 0")), 4);
}

TEST_F(RefreshTest, LockedTableFailsAtOnceWithNothingToCommit)
{
    exec(*zelk, QStringLiteral("lock table zelk.rf_d in exclusive mode nowait"));
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));

    window->btRefreshClick();

    EXPECT_EQ(text("laStatus"), QStringLiteral("ERROR"));
    EXPECT_TRUE(memo("meErr").startsWith(QStringLiteral("ERROR ON REFRESHING TABLE RF_D\n") + QString(37, u'-')
                                         + QStringLiteral("\nORA-00054")))
        << memo("meErr").toStdString();
    EXPECT_EQ(page(), QStringLiteral("tabError"));
    EXPECT_FALSE(control<QPushButton>("btCommit")->isEnabled());
    zelk->Rollback();
}

TEST_F(RefreshTest, AProcedureIsCreatedAndEndsWithoutMessages)
{
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    control<QCheckBox>("cbProc")->setChecked(true);
    control<QLineEdit>("edProcedure")->setText(QStringLiteral("REFRESH_RF"));

    window->btRefreshClick();

    EXPECT_EQ(text("laStatus"), QStringLiteral("ENDED"));
    EXPECT_TRUE(memo("meErr").isEmpty()) << memo("meErr").toStdString();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from user_objects where object_name = 'REFRESH_RF' and status = 'VALID'")), 1);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 3);
}

TEST_F(RefreshTest, AnotherSessionsEndMessageOnRefreshChangesNothing)
{
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    bool sent = false;
    QTimer midRun;
    midRun.setInterval(0);
    QObject::connect(&midRun, &QTimer::timeout, [&] {
        if (sent || text("laStatus") != QLatin1String("RUNNING"))
            return;
        exec(*zelk, QStringLiteral("begin sendtoPipe('REFRESH', '#/?S1?U0?I0?D0?'); end;"));
        sent = true;
    });
    midRun.start();
    window->btRefreshClick();
    midRun.stop();

    ASSERT_TRUE(sent);
    EXPECT_EQ(text("laCounter"), QStringLiteral("250"));
    EXPECT_EQ(text("laUpdated"), QStringLiteral("248"));
    oracle::TOracleQuery read;
    read.SetSession(zelk);
    read.SQL.SetText(QStringLiteral("begin readPipe('REFRESH', 0, :m); end;"));
    read.DeclareVariable(QStringLiteral("m"), oracle::otString);
    read.Execute();
    EXPECT_EQ(read.GetVariable(QStringLiteral("m")).toString(), QStringLiteral("#/?S1?U0?I0?D0?"));
}

TEST_F(RefreshTest, AFailingPipeReadIsReportedAndTheBlocksOutcomeShown)
{
    exec(*zelk, QStringLiteral("create or replace procedure zelk.readPipe(p IN VARCHAR2, w IN NUMBER, m OUT VARCHAR2) is "
                               "begin raise_application_error(-20123, 'pipe broken'); end;"));
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));

    window->btRefreshClick();

    EXPECT_TRUE(memo("meErr").startsWith(QLatin1String("ERROR ON READING PIPE\nORA-20123: pipe broken")))
        << memo("meErr").toStdString();
    EXPECT_EQ(text("laStatus"), QStringLiteral("ENDED"));
    EXPECT_TRUE(control<QPushButton>("btCommit")->isEnabled());
}

TEST_F(RefreshTest, NoCloseWhileRunningAndAnOpenTransactionIsAskedAbout)
{
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    bool closedMidRun = true;
    bool mainMayClose = true;
    bool buttonsMidRun = true;
    QTimer::singleShot(0, [&] {
        closedMidRun = window->close();
        mainMayClose = TfmRefresh::mayMainWindowClose();
        buttonsMidRun = control<QPushButton>("btRefresh")->isEnabled() || control<QPushButton>("Button1")->isEnabled()
                        || control<QPushButton>("btCommit")->isEnabled();
    });
    window->btRefreshClick();
    EXPECT_FALSE(closedMidRun);
    EXPECT_FALSE(mainMayClose);
    EXPECT_FALSE(buttonsMidRun);
    EXPECT_TRUE(control<QPushButton>("btRefresh")->isEnabled());
    EXPECT_TRUE(TfmRefresh::mayMainWindowClose());
    ASSERT_TRUE(window);

    DialogScript dialogs;
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("Commit"), mrCancel);
    dialogs->expect(DialogKind::Confirmation, QStringLiteral("Commit"), mrYes);
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->close());
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 0);
}

TEST_F(RefreshTest, RefreshFileRunsItsClosedBlocksWithEveryKey)
{
    exec(*zelk, QStringLiteral("create sequence zelk.rf_d_seq start with 5000"));
    exec(*zelk, QStringLiteral("create table zelk.rf_e as select * from zelk.rf_d"));
    const QString path = writeFile(
        QStringLiteral("Prices.RFS"),
        "#refresh of two tables\r\n"
        "OWNERS=ZELK\r\nTABLES=RF_E\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUNIQUE=ID NUMBER\r\n"
        "SEQUENCE=ID RF_D_SEQ\r\nUPDATE=FALSE\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n"
        "#\r\n"
        "\r\n"  // opens a block of its own, which the choice check refuses
        "#\r\n"
        "owners=zelk\r\nTABLES=rf_d\r\nDBLD=loopback\r\nOWNERD=zelk\r\nTABLED=rf_r\r\n"
        "FIELDS=PRICE,NOSUCH\r\nUPDATE=TRUE\r\nDELETE=FALSE\r\nUNIQUE=ID NUMBER\r\n"
        "SEQUENCE=ID  ,  RF_D_SEQ\r\nCOMMIT=FALSE\r\n"
        "#\r\n"
        "OWNERS=ZELK\r\nTABLES=RF_E\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUPDATE=TRUE\r\n");  // no closing "#"
    open();
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("Same tables!"), mrOk);

    const RefreshFileOutcome outcome = window->runRefreshFile(files.filePath(QStringLiteral("PRICES.rfs")));

    EXPECT_FALSE(outcome.failed) << memo("meScriptErr").toStdString();
    // Block 1, committed by itself: update off, the value without "," ignored, keys as read.
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_e where price = 0")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_e where id in (249, 250)")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_e where id = 999")), 0);
    // Block 3 over the link, left open: the marked column, keys from the sequence.
    EXPECT_EQ(text("laUpdated"), QStringLiteral("3"));
    EXPECT_EQ(text("laInserted"), QStringLiteral("2"));
    EXPECT_TRUE(memo("meBlock").contains(QLatin1String("IF ((rS.PRICE<> rD.PRICE)")));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 3);
    ASSERT_TRUE(control<QPushButton>("btCommit")->isEnabled());
    control<QPushButton>("btCommit")->click();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 0);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where id >= 5000")), 2);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where id = 999")), 1);
}

TEST_F(RefreshTest, RefusedValuesGoToScriptErrorsAndTheFileGoesOn)
{
    const QString path = writeFile(
        QStringLiteral("bad.rfs"),
        "OWNERS=ZELK\r\nTABLES=RF_D\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUNIQUE=ID' NUMBER\r\n#\r\n"
        "OWNERS=ZELK\r\nTABLES=RF_D;DROP\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUNIQUE=ID NUMBER\r\n#\r\n"
        "OWNERS=ZELK\r\nTABLES=NO_SUCH\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUNIQUE=ID NUMBER\r\n#\r\n"
        "OWNERS=ZELK\r\nTABLES=RF_D\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nUNIQUE=ID VARCHAR2\r\n#\r\n"
        "OWNERS=ZELK\r\nTABLES=RF_D\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nCOMMIT=TRUE\r\n#\r\n");
    open();
    DialogScript dialogs;
    for (const char *refused : {"UNIQUE=\"ID' NUMBER\"", "TABLES=\"RF_D;DROP\"", "TABLES=\"NO_SUCH\": no such table",
                                "UNIQUE=\"ID VARCHAR2\": the column's type is NUMBER"})
        dialogs->expect(DialogKind::Error, QString::fromUtf8(refused), mrOk);

    const RefreshFileOutcome outcome = window->runRefreshFile(path);

    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(memo("meScriptErr").count(QLatin1String("ERROR ON REFRESHING TABLE : ")), 4) << memo("meScriptErr").toStdString();
    EXPECT_EQ(page(), QStringLiteral("tabScriptErr"));
    screenshots(QStringLiteral("refresh_file"));
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 0);  // the last block ran
}

TEST_F(RefreshTest, RunSkriptAsksForTheFileAndRemembersItsFolder)
{
    const QString path = writeFile(QStringLiteral("one.rfs"),
                                   "OWNERS=ZELK\r\nTABLES=RF_D\r\nOWNERD=ZELK\r\nTABLED=RF_R\r\nCOMMIT=TRUE\r\n#\r\n");
    main->settings().currentRefreshDir = QStringLiteral("/start/here");
    open();
    DialogScript dialogs;
    dialogs->expect(DialogKind::OpenFile, {}, mrOk, path);

    control<QPushButton>("btRunSkript")->click();

    EXPECT_EQ(main->settings().currentRefreshDir, files.path());
    EXPECT_TRUE(memo("meErr").isEmpty()) << memo("meErr").toStdString();
    EXPECT_EQ(text("laStatus"), QString());  // committed by the file, so the counters are cleared
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 0);
}

// The demo's refresh file, run from "Run skript" and left open: its names are the chosen items
// of the boxes, so the focus passing through them (and Qt choosing what a box holds when it is
// left) changes no list, and Rollback and "Create PL/SQL" still work on the file's tables.
TEST_F(RefreshTest, TheFilesTablesStayChosenWhenTheFocusPassesThroughTheBoxes)
{
    const QString demoFile = QStringLiteral(QUVO_SOURCE_DIR "/deploy/rfs/PRICE.RFS");
    const QString shopPrices = QStringLiteral("select count(*) from zelk.price_list where price in (1.20, 3.49)");
    ASSERT_EQ(scalar(shopPrices), 2);
    open();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    DialogScript dialogs;
    dialogs->expect(DialogKind::OpenFile, {}, mrOk, demoFile);

    QTest::mouseClick(control<QPushButton>("btRunSkript"), Qt::LeftButton);

    EXPECT_TRUE(memo("meScriptErr").isEmpty()) << memo("meScriptErr").toStdString();
    EXPECT_TRUE(memo("meErr").isEmpty()) << memo("meErr").toStdString();
    EXPECT_EQ(text("laUpdated"), QStringLiteral("2"));
    EXPECT_EQ(text("laInserted"), QStringLiteral("2"));
    EXPECT_EQ(text("laDeleted"), QStringLiteral("1"));
    const struct {
        const char *box;
        const char *name;
    } chosen[] = {{"cbDBLDest", "LOOPBACK"}, {"cbUserSource", "ZELK"}, {"cbTableSource", "PRICE_LIST_CENTRAL"},
                  {"cbUserDest", "ZELK"}, {"cbTableDest", "PRICE_LIST"}};
    for (const auto &box : chosen)
        QTest::mouseClick(control<QComboBox>(box.box)->lineEdit(), Qt::LeftButton);
    ASSERT_TRUE(control<QPushButton>("btRollback")->isEnabled());
    QTest::mouseClick(control<QPushButton>("btRollback"), Qt::LeftButton);

    EXPECT_FALSE(control<QPushButton>("btRollback")->isEnabled());
    EXPECT_EQ(scalar(shopPrices), 2);
    for (const auto &box : chosen)
        EXPECT_EQ(control<QComboBox>(box.box)->currentText(), QString::fromLatin1(box.name)) << box.box;
    auto *columns = control<QTableWidget>("sgSelCol");
    EXPECT_FALSE(columns->isHidden());
    EXPECT_EQ(columns->rowCount(), 6);
    // The whole name shows in its box.
    auto *readTable = control<QComboBox>("cbTableSource");
    EXPECT_GE(readTable->lineEdit()->width(), readTable->fontMetrics().horizontalAdvance(readTable->currentText()));

    QTest::mouseClick(control<QPushButton>("btSkript"), Qt::LeftButton);
    EXPECT_EQ(page(), QStringLiteral("tabBlock"));
    EXPECT_TRUE(memo("meBlock").contains(QLatin1String("ZELK.PRICE_LIST_CENTRAL@LOOPBACK"))) << memo("meBlock").toStdString();
    control<QTabWidget>("pcRefresh")->setCurrentIndex(0);
    screenshots(QStringLiteral("refresh_price_file"));
}

// The program ending while a block runs destroys the window: it breaks the block and waits for
// its worker before the worker's query and session go, and nothing of the run is kept.
TEST_F(RefreshTest, AWindowDestroyedWhileItsBlockRunsBreaksItAndWaitsForTheWorker)
{
    exec(*zelk, QStringLiteral("create or replace trigger zelk.rf_d_slow before update on zelk.rf_d for each row "
                               "begin dbms_lock.sleep(600); end;"));
    open();
    choose(QString(), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    mark(QStringLiteral("PRICE"));
    QTimer ending;
    QObject::connect(&ending, &QTimer::timeout, [&] {
        if (window && window->workerRunning())
            delete window.data();
    });
    ending.start(0);

    window->btRefreshClick();

    EXPECT_TRUE(window.isNull());
    // The window's session rolled back and went: the table is free and as it was.
    exec(*zelk, QStringLiteral("lock table zelk.rf_d in exclusive mode nowait"));
    zelk->Rollback();
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d where price = 0")), 3);
    EXPECT_EQ(scalar(QStringLiteral("select count(*) from zelk.rf_d")), 249);
}

TEST_F(RefreshTest, ColumnsComeByTheTimerAndTheirNamesAreDraggedOntoTheKeyAndTheSequenceField)
{
    open();
    control<QComboBox>("cbUserSource")->setEditText(QStringLiteral("zelk"));
    control<QComboBox>("cbTableSource")->setEditText(QStringLiteral("rf_r"));
    auto *grid = control<QTableWidget>("sgSelCol");
    EXPECT_FALSE(grid->isVisible());
    ASSERT_TRUE(eventually([&] { return grid->isVisible(); }));
    EXPECT_EQ(grid->rowCount(), 5);
    QMimeData data;
    data.setData(QStringLiteral("application/x-quvo-refresh-column"), "1");
    EXPECT_TRUE(window->dropColumn(control<QListWidget>("lbUnique"), data));
    EXPECT_TRUE(window->dropColumn(control<QLineEdit>("edSeqField"), data));
    EXPECT_EQ(control<QListWidget>("lbUnique")->item(1)->text(), QStringLiteral("CODE VARCHAR2"));
    EXPECT_EQ(control<QLineEdit>("edSeqField")->text(), QStringLiteral("CODE"));
    QMimeData plain;
    plain.setText(QStringLiteral("ID"));
    EXPECT_FALSE(window->dropColumn(control<QListWidget>("lbUnique"), plain));
}

TEST_F(RefreshTest, CreatePlsqlShowsTheBlockWithThePipeAsTicked)
{
    open();
    choose(QStringLiteral("LOOPBACK"), QStringLiteral("RF_R"), QStringLiteral("RF_D"));
    window->btSkriptClick();
    EXPECT_EQ(page(), QStringLiteral("tabBlock"));
    EXPECT_TRUE(memo("meBlock").contains(QLatin1String("f_error('UNIQUE+'")));
    control<QCheckBox>("cbPipe")->setChecked(true);
    window->btSkriptClick();
    EXPECT_TRUE(memo("meBlock").contains(QLatin1String("dbms_pipe.create_pipe('REFRESH',20000);")));
    control<QCheckBox>("cbSequence")->click();
    control<QCheckBox>("cbProc")->setChecked(true);
    EXPECT_EQ(control<QComboBox>("cbSeqName")->currentText(), QString());  // no sequence named after RF_D
    screenshots(QStringLiteral("refresh_options"));
    control<QCheckBox>("cbSequence")->click();
    control<QCheckBox>("cbProc")->setChecked(false);

    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("Same tables!"), mrOk);
    dialogs->expect(DialogKind::Information, QStringLiteral("Data is Missing !"), mrOk);
    choose(QString(), QStringLiteral("RF_D"), QStringLiteral("RF_D"));
    window->btSkriptClick();
    control<QComboBox>("cbUserDest")->setEditText(QString());
    window->btSkriptClick();
}

}  // namespace
