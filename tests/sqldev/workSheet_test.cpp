#include "workSheet_fixture.h"

#include "sqldev/tableUtil.h"

#include "common/dbAction.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleNavigator.h"
#include "support/eventually.h"
#include "support/gridCells.h"
#include "support/scriptedDialogs.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::test;
using suite::eventually;

namespace {

QAction *menuAction(QWidget *sheet, const char *name)
{
    return sheet->findChild<QAction *>(QString::fromLatin1(name));
}

int gridRows(TfmWorkSheet &sheet)
{
    auto *grid = sheet.findChild<QTableView *>(QStringLiteral("dbgSelect"));
    return grid && grid->model() ? grid->model()->rowCount() : -1;
}

}  // namespace

TEST_F(WorkSheetTest, RunsQueriesStatementsAndShowsTheirPages)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    EXPECT_EQ(sheet.windowTitle(), QStringLiteral("WorkSheet  (ZELK@LOCAL)"));

    run(sheet, QStringLiteral("-- the users\r\nselect username from zelk.revu_users"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespGrid"));
    EXPECT_GT(gridRows(sheet), 0);

    run(sheet, QStringLiteral("WITH q AS (SELECT 1 a FROM dual UNION ALL SELECT 2 FROM dual) SELECT * FROM q"));
    EXPECT_EQ(gridRows(sheet), 2);

    run(sheet, QStringLiteral("create table ws_t (id number, name varchar2(30))"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespSQL"));
    EXPECT_TRUE(memo(sheet, "meRespSQL").startsWith(main->texts().nizDone));

    run(sheet, QStringLiteral("insert into ws_t select rownum, 'n' || rownum from zelk.revu_users"));
    run(sheet, QStringLiteral("update ws_t set name = 'x'"));
    const qint64 rows = scalar(*main->osOracle, QStringLiteral("select count(*) from ws_t")).toLongLong();
    EXPECT_TRUE(memo(sheet, "meRespSQL").endsWith(QString::number(rows) + QStringLiteral(" rows processed")));
    EXPECT_TRUE(control<QPushButton>(&sheet, "btCommit")->isEnabled());
    control<QPushButton>(&sheet, "btRollback")->click();
    EXPECT_FALSE(control<QPushButton>(&sheet, "btCommit")->isEnabled());

    // Echo and the output memo kept between runs.
    menuAction(&sheet, "mmEchoON")->trigger();
    menuAction(&sheet, "mmClearOutputON")->trigger();
    run(sheet, QStringLiteral("begin dbms_output.put_line('hello'); end;"));
    const QString output = memo(sheet, "meRespSQL");
    EXPECT_TRUE(output.contains(QStringLiteral(">begin dbms_output.put_line('hello'); end;")));
    EXPECT_TRUE(output.endsWith(QStringLiteral("hello")));
    EXPECT_TRUE(output.contains(QStringLiteral("rows processed")));  // the earlier run stays

    // After a failure the server output goes to the error page.
    run(sheet, QStringLiteral("begin dbms_output.put_line('before'); raise no_data_found; end;"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespError"));
    EXPECT_TRUE(memo(sheet, "meRespError").contains(QStringLiteral("ORA-01403")));

    // A DESC names the owner and table by binds: a quote finds nothing.
    run(sheet, QStringLiteral("desc quvo_util.quvo_hist"));
    EXPECT_EQ(gridRows(sheet), 3);
    run(sheet, QStringLiteral("desc quvo_hist'"));
    EXPECT_EQ(gridRows(sheet), 0);

    // Only blanks and comments: nothing runs.
    editor(sheet).setText(QStringLiteral("  \r\n-- nothing\r\n"));
    control<QToolButton>(&sheet, "spExe")->click();
    EXPECT_FALSE(sheet.running());
    EXPECT_FALSE(control<QToolButton>(&sheet, "spExe")->isChecked());
}

TEST_F(WorkSheetTest, FailedStatementIsMarkedUnderItsLineAndInTheEditor)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("-- one\r\n-- two\r\nselect a,\r\n  b\r\n  from  no_such_t, dual"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespError"));
    const QStringList report = memo(sheet, "meRespError").split(QLatin1Char('\n'));
    ASSERT_GE(report.size(), 7);
    EXPECT_EQ(report.at(4), QStringLiteral("  from  no_such_t, dual"));
    EXPECT_EQ(report.at(5), QStringLiteral("        *********"));
    EXPECT_TRUE(report.last().startsWith(QStringLiteral("ORA-00942")));
    EXPECT_EQ(editor(sheet).errorMarkLine(), 4);

    // The next run clears the marks; the failed text is in the ring all the same.
    run(sheet, QStringLiteral("select 1 from dual"));
    EXPECT_FALSE(editor(sheet).hasErrorMark());
    EXPECT_EQ(sheet.ring().lastStored(), 2);

    // A statement sent as written: the trailing semicolon is the server's to refuse.
    run(sheet, QStringLiteral("select 1 from dual;"));
    EXPECT_TRUE(memo(sheet, "meRespError").contains(QStringLiteral("ORA-00911")));
}

TEST_F(WorkSheetTest, CompileErrorsOfTheProcedureAreListed)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("create or replace procedure ws_good is\r\nbegin\r\n  null;\r\nend;"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespSQL"));

    // Two units with errors since the start: only the first by name is listed.
    run(sheet, QStringLiteral("begin\r\n"
                              "  execute immediate 'create procedure ws_bad_b is begin y := 2; end;';\r\n"
                              "  execute immediate 'create procedure ws_bad_a is\r\nbegin\r\n  x := 1;\r\nend;';\r\n"
                              "exception when others then null;\r\n"
                              "end;"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespError"));
    const QString errors = memo(sheet, "meRespError");
    EXPECT_TRUE(errors.startsWith(QStringLiteral("3/3"))) << errors.toStdString();
    EXPECT_TRUE(errors.contains(QStringLiteral("'X'"))) << errors.toStdString();
    EXPECT_FALSE(errors.contains(QStringLiteral("'Y'"))) << errors.toStdString();
}

TEST_F(WorkSheetTest, RowidQueryEditsWaitForCommitAndRollback)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("create table ws_e (id number, name varchar2(20))"));
    run(sheet, QStringLiteral("insert into ws_e values (1, 'one')"));
    control<QPushButton>(&sheet, "btCommit")->click();

    run(sheet, QStringLiteral("select rowid, e.* from ws_e e"));
    oracle::TOracleDataSet &rows = *sheet.gridDataSet();
    ASSERT_TRUE(rows.CachedUpdates());
    rows.Edit();
    rows.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("uno"));
    rows.Post();
    EXPECT_TRUE(control<QPushButton>(&sheet, "btCommit")->isEnabled());
    EXPECT_TRUE(sheet.jeVTransakciji(QStringLiteral("local")));
    control<QPushButton>(&sheet, "btCommit")->click();
    EXPECT_EQ(scalar(other(), QStringLiteral("select name from zelk.ws_e")).toString(), QStringLiteral("uno"));

    run(sheet, QStringLiteral("select rowid, e.* from ws_e e"));
    rows.Edit();
    rows.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("dropped"));
    rows.Post();
    control<QPushButton>(&sheet, "btRollback")->click();
    EXPECT_EQ(rows.FieldByName(QStringLiteral("NAME")).AsString(), QStringLiteral("uno"));
    EXPECT_FALSE(sheet.jeVTransakciji(QStringLiteral("LOCAL")));
}

// A rollback the server refuses leaves the transaction and its locks where they were: the
// error is shown and the buttons stay on, so that the user can still end it.
TEST_F(WorkSheetTest, ARefusedRollbackIsShownAndTheTransactionStaysOpen)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("create table ws_r (id number)"));
    run(sheet, QStringLiteral("insert into ws_r values (1)"));
    auto *commit = control<QPushButton>(&sheet, "btCommit");
    ASSERT_TRUE(commit->isEnabled());

    refuseNext(QStringLiteral("ROLLBACK"));
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-02049"), mrOk);
    control<QPushButton>(&sheet, "btRollback")->click();
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_TRUE(sheet.jeVTransakciji(QStringLiteral("LOCAL")));
    EXPECT_TRUE(main->osOracle->InTransaction());

    refuseNext(QStringLiteral("COMMIT"));
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-02049"), mrOk);
    commit->click();
    EXPECT_TRUE(commit->isEnabled());
    EXPECT_EQ(scalar(other(), QStringLiteral("select count(*) from zelk.ws_r")).toInt(), 0);

    control<QPushButton>(&sheet, "btRollback")->click();
    EXPECT_FALSE(commit->isEnabled());
    EXPECT_FALSE(main->osOracle->InTransaction());
}

TEST_F(WorkSheetTest, StatisticsReadTheSheetsOwnSession)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    // Another ZELK session busy at the same time must not be taken for the sheet's.
    oracle::TOracleSession &busy = other();
    const int mainSid = scalar(*main->osOracle, QStringLiteral("select sys_context('USERENV','SID') from dual")).toInt();
    EXPECT_EQ(sheet.ORACLESid, mainSid);
    EXPECT_NE(scalar(busy, QStringLiteral("select sys_context('USERENV','SID') from dual")).toInt(), mainSid);

    menuAction(&sheet, "mmStatistics")->trigger();
    run(sheet, QStringLiteral("select count(*) from all_objects"));
    EXPECT_EQ(page(sheet), QStringLiteral("tabSesStat"));
    EXPECT_GT(control<QLabel>(&sheet, "laConsGets")->text().toLongLong(), 0);

    // After an own logon the statistics follow the new session.
    sheet.mmConnectClick();
    EXPECT_EQ(sheet.session().LogonUser(), QStringLiteral("PORVIK"));
    EXPECT_EQ(sheet.ORACLESid,
              scalar(sheet.session(), QStringLiteral("select sys_context('USERENV','SID') from dual")).toInt());
    EXPECT_NE(sheet.ORACLESid, mainSid);
}

TEST_F(WorkSheetTest, BreakEndsARunningStatementAndTheSessionGoesOn)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    QSignalSpy finished(&sheet, &TfmWorkSheet::runFinished);
    // Long enough that only the break ends it.
    start(sheet, QStringLiteral("begin dbms_lock.sleep(600); end;"));
    ASSERT_TRUE(sheet.running());
    bool posted = false;
    QTimer::singleShot(50, [&] { posted = true; });
    EXPECT_TRUE(eventually([&] { return posted && !control<QLabel>(&sheet, "laTime")->text().isEmpty(); }))
        << "the window goes on while the statement runs";
    EXPECT_FALSE(menuAction(&sheet, "mmConnect")->isEnabled());
    control<QToolButton>(&sheet, "spExe")->click();  // Break
    ASSERT_TRUE(finished.wait(10000));
    EXPECT_TRUE(memo(sheet, "meRespError").contains(QStringLiteral("ORA-01013")));
    run(sheet, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(page(sheet), QStringLiteral("TabRespGrid"));
    EXPECT_TRUE(menuAction(&sheet, "mmConnect")->isEnabled());
}

// The worker thread alone touches the grid's data set while it opens it: nothing of the window
// reads the data set's state meanwhile (the navigator, the transaction buttons), run after run.
TEST_F(WorkSheetTest, NothingReadsTheDataSetWhileTheWorkerOpensIt)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    oracle::TOracleDataSet *data = sheet.gridDataSet();
    int deliveredDuringRun = 0;
    int delivered = 0;
    const auto note = [&] {
        ++delivered;
        if (sheet.running())
            ++deliveredDuringRun;
    };
    QObject::connect(data, &oracle::TOracleDataSet::stateChanged, &sheet, note);
    QObject::connect(data, &oracle::TOracleDataSet::afterScroll, &sheet, note);
    QObject::connect(data, &oracle::TOracleDataSet::dataReset, &sheet, note);
    for (int round = 0; round < 15; ++round) {
        run(sheet, QStringLiteral("select level n, rpad('x', 40, 'x') pad from dual connect by level <= 20000 "
                                  "order by n desc"));
        ASSERT_EQ(page(sheet), QStringLiteral("TabRespGrid"));
    }
    EXPECT_EQ(deliveredDuringRun, 0);
    EXPECT_GT(delivered, 0) << "the window hears of the data set after each run";
    // The navigator reads the state the run left: rows to move to.
    EXPECT_EQ(data->State(), oracle::dsBrowse);
    EXPECT_EQ(data->RecNo(), 1);
    auto *navigator = control<oracle::TOracleNavigator>(&sheet, "oNavigator");
    EXPECT_TRUE(navigator->IsButtonEnabled(oracle::nbNext));
    EXPECT_FALSE(navigator->IsButtonEnabled(oracle::nbPrior));
}

TEST_F(WorkSheetTest, BreakEndsAFetchOfAllRecords)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    menuAction(&sheet, "mmQueryAllRecords")->trigger();
    QSignalSpy finished(&sheet, &TfmWorkSheet::runFinished);
    const QString sid =
        scalar(sheet.session(), QStringLiteral("select sys_context('USERENV', 'SID') from dual")).toString();
    oracle::TOracleSession &watcher = other();
    start(sheet, QStringLiteral("select level n, rpad('x', 50, 'x') pad from dual connect by level <= 1000000"));
    ASSERT_TRUE(sheet.running());
    // The break comes while the fetch is under way, as a user's would.
    ASSERT_TRUE(eventually([&] {
        return scalar(watcher, QStringLiteral("select status from v$session where sid = ") + sid).toString()
               == QStringLiteral("ACTIVE");
    }));
    control<QToolButton>(&sheet, "spExe")->click();
    ASSERT_TRUE(finished.wait(30000));
    EXPECT_TRUE(memo(sheet, "meRespError").contains(QStringLiteral("ORA-01013")));
    run(sheet, QStringLiteral("select 1 from dual"));
    EXPECT_EQ(gridRows(sheet), 1);
}

TEST_F(WorkSheetTest, ClosingDuringARunBreaksAndWaits)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    start(sheet, QStringLiteral("begin dbms_lock.sleep(5); end;"));
    ASSERT_TRUE(sheet.running());
    QPointer<TfmWorkSheet> watched = &sheet;
    sheet.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(scalar(*main->osOracle, QStringLiteral("select 1 from dual")).toInt(), 1);
}

TEST_F(WorkSheetTest, ClosingAsksAboutTheTransaction)
{
    for (const bool commit : {true, false}) {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), commit ? mrYes : mrNo);
        TfmWorkSheet &sheet = open();
        run(sheet, QStringLiteral("create table ws_c%1 (id number, name varchar2(20))").arg(int(commit)));
        run(sheet, QStringLiteral("insert into ws_c%1 values (1, 'one')").arg(int(commit)));
        control<QPushButton>(&sheet, "btCommit")->click();
        run(sheet, QStringLiteral("select rowid, c.* from ws_c%1 c").arg(int(commit)));
        oracle::TOracleDataSet &rows = *sheet.gridDataSet();
        rows.Edit();
        rows.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("edited"));
        rows.Post();
        sheet.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(scalar(other(), QStringLiteral("select name from zelk.ws_c%1").arg(int(commit))).toString(),
                  commit ? QStringLiteral("edited") : QStringLiteral("one"));
    }
}

// A commit refused at closing leaves the work unsaved and the transaction open: the sheet says
// so and stays, and the next close that commits saves the work.
TEST_F(WorkSheetTest, ACommitRefusedAtClosingKeepsTheSheetOpen)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    QPointer<TfmWorkSheet> watched = &sheet;
    run(sheet, QStringLiteral("create table ws_rc (id number)"));
    run(sheet, QStringLiteral("insert into ws_rc values (7)"));

    refuseNext(QStringLiteral("COMMIT"));
    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-02049"), mrOk);
    sheet.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_FALSE(watched.isNull());
    EXPECT_TRUE(control<QPushButton>(&sheet, "btCommit")->isEnabled());
    EXPECT_TRUE(main->osOracle->InTransaction());
    EXPECT_EQ(scalar(other(), QStringLiteral("select count(*) from zelk.ws_rc")).toInt(), 0);

    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    sheet.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(watched.isNull());
    EXPECT_EQ(scalar(other(), QStringLiteral("select count(*) from zelk.ws_rc")).toInt(), 1);
}

TEST_F(WorkSheetTest, OwnLogonSwitchesTheSheetAndCancelKeepsTheMainSession)
{
    DialogScript dialogs;
    TfmWorkSheet &cancelled = open(QString());
    cancelled.mmConnectClick();
    EXPECT_EQ(logonsShown, 1);
    EXPECT_EQ(&cancelled.session(), main->osOracle);
    EXPECT_TRUE(main->osOracle->Connected());

    TfmWorkSheet &sheet = open();
    sheet.mmConnectClick();
    EXPECT_EQ(sheet.session().Name(), QStringLiteral("ORA_TMP2"));
    run(sheet, QStringLiteral("select user from dual"));
    EXPECT_EQ(sheet.gridDataSet()->Session(), &sheet.session());
    EXPECT_EQ(sheet.gridDataSet()->RowValue(0, 0).toString(), QStringLiteral("PORVIK"));
    run(sheet, QStringLiteral("create table ws_own (id number)"));
    run(sheet, QStringLiteral("insert into ws_own values (1)"));
    EXPECT_TRUE(sheet.jeVTransakciji(QStringLiteral("LOCAL")));
    sheet.setObjectName(QStringLiteral("WorkSheet_2"));
    EXPECT_TRUE(SessionInTransaction(QStringLiteral("LOCAL")));
    EXPECT_FALSE(hasPendingChanges(*main->osOracle));

    // Disconnect ends the own session only; the sheet can no longer execute.
    control<QPushButton>(&sheet, "btRollback")->click();
    sheet.mmDisconnectClick();
    EXPECT_FALSE(sheet.session().Connected());
    EXPECT_TRUE(main->osOracle->Connected());
    EXPECT_FALSE(control<QWidget>(&sheet, "paSQLLeft")->isEnabled());
}

namespace {

QList<std::pair<int, QString>> historyOf(oracle::TOracleSession &session, const QString &owner)
{
    oracle::TOracleQuery query;
    query.SetSession(&session);
    query.SQL.SetText(QStringLiteral("select hist_zpst, hist_ukaz from quvo_util.quvo_hist where hist_user = :u "
                                     "order by hist_zpst"));
    query.DeclareVariable(QStringLiteral("u"), oracle::otString);
    query.SetVariable(QStringLiteral("u"), owner);
    QList<std::pair<int, QString>> rows;
    for (query.Execute(); !query.Eof(); query.Next())
        rows.append({int(query.Field(0).toLongLong()), query.FieldAsString(1)});
    return rows;
}

void selectHistoryRow(TfmWorkSheet &sheet, int row)
{
    auto *grid = sheet.findChild<QTableView *>(QStringLiteral("dbgHist"));
    grid->setCurrentIndex(grid->model()->index(row, 0));
}

}  // namespace

TEST_F(WorkSheetTest, HistorySavesWrapsAndFillsTheRing)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    editor(sheet).setText(QStringLiteral("select 'first' from dual"));
    sheet.spSaveHistClick();
    QList<std::pair<int, QString>> rows = historyOf(*main->osOracle, QStringLiteral("ZELK"));
    ASSERT_EQ(rows.size(), 101);
    EXPECT_EQ(rows.at(0).second, QStringLiteral("1"));
    EXPECT_EQ(rows.at(1).second, QStringLiteral("select 'first' from dual\r\n"));
    for (int save = 2; save <= 101; ++save) {
        editor(sheet).setText(QStringLiteral("select %1 from dual").arg(save));
        sheet.spSaveHistClick();
    }
    rows = historyOf(*main->osOracle, QStringLiteral("ZELK"));
    EXPECT_EQ(rows.at(0).second, QStringLiteral("1"));
    EXPECT_EQ(rows.at(1).second, QStringLiteral("select 101 from dual\r\n"));

    // A new sheet's ring holds them in time order: the newest in slot 100.
    TfmWorkSheet &second = open();
    EXPECT_EQ(second.ring().slot(100), QStringLiteral("select 101 from dual\r\n"));
    EXPECT_EQ(second.ring().slot(1), QStringLiteral("select 2 from dual\r\n"));
    second.spBackClick();  // right after opening: slot 99
    EXPECT_EQ(editor(second).text(), QStringLiteral("select 100 from dual\r\n"));

    // Refused while a transaction is open.
    dialogs->expect(DialogKind::Error, QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!"), mrOk);
    run(sheet, QStringLiteral("update quvo_util.quvo_hist set hist_user = hist_user where 1 = 0"));
    exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (500, 'x', 'NOBODY')"));
    sheet.spSaveHistClick();
    main->osOracle->Rollback();
}

TEST_F(WorkSheetTest, HistoryOfAnotherOwnerIsUpdatedAndDeletedWhereListed)
{
    DialogScript dialogs;
    oracle::TOracleSession &porvik = other(QStringLiteral("PORVIK"));
    // PORVIK's history wrapped: counter 2, slots 1..100 used.
    exec(porvik, QStringLiteral("insert into quvo_util.quvo_hist values (0, '2', 'PORVIK')"));
    for (int slot = 1; slot <= 100; ++slot)
        exec(porvik, QStringLiteral("insert into quvo_util.quvo_hist values (%1, 'select %1 from porvik_t', 'PORVIK')")
                         .arg(slot));
    porvik.Commit();
    // ZELK's own history has the same slots with other texts.
    exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (0, '1', 'ZELK')"));
    exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (1, 'select zelk_own from dual', 'ZELK')"));
    exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (2, null, 'ZELK')"));
    main->osOracle->Commit();

    TfmWorkSheet &sheet = open();
    control<QLineEdit>(&sheet, "edOwner")->setText(QStringLiteral("porvik"));
    sheet.mmHistoryClick();
    EXPECT_EQ(page(sheet), QStringLiteral("tabHist"));
    selectHistoryRow(sheet, 0);  // slot 1
    EXPECT_EQ(editor(sheet).text(), QStringLiteral("select 1 from porvik_t"));
    editor(sheet).setText(QStringLiteral("select 'changed' from dual"));
    sheet.spUpdateHistClick();
    EXPECT_TRUE(control<QPushButton>(&sheet, "btCommit")->isEnabled());
    control<QPushButton>(&sheet, "btCommit")->click();
    EXPECT_EQ(historyOf(porvik, QStringLiteral("PORVIK")).at(1).second, QStringLiteral("select 'changed' from dual\r\n"));
    EXPECT_EQ(historyOf(porvik, QStringLiteral("ZELK")).at(1).second, QStringLiteral("select zelk_own from dual"));

    // Deleting slot 50, above the counter: the later ones move down, wrapping from 100 to 1.
    selectHistoryRow(sheet, 49);
    sheet.spDeleteHistClick();
    control<QPushButton>(&sheet, "btCommit")->click();
    const QList<std::pair<int, QString>> rows = historyOf(porvik, QStringLiteral("PORVIK"));
    EXPECT_EQ(rows.at(0).second, QStringLiteral("1"));
    EXPECT_EQ(rows.at(50).second, QStringLiteral("select 51 from porvik_t"));
    EXPECT_EQ(rows.at(100).second, QStringLiteral("select 'changed' from dual\r\n"));
    EXPECT_EQ(rows.at(1).second, QStringLiteral("select 2 from porvik_t"));
    EXPECT_TRUE(rows.at(2).second.isEmpty());
}

TEST_F(WorkSheetTest, HistoryCounterThatIsNoNumberIsRepairedOnce)
{
    DialogScript dialogs;
    exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (0, 'abc', 'ZELK')"));
    for (int slot = 1; slot <= 100; ++slot)
        exec(*main->osOracle, QStringLiteral("insert into quvo_util.quvo_hist values (%1, %2, 'ZELK')")
                                  .arg(slot)
                                  .arg(slot <= 5 ? QStringLiteral("'select %1 from dual'").arg(slot) : QStringLiteral("null")));
    main->osOracle->Commit();
    TfmWorkSheet &sheet = open();
    EXPECT_EQ(historyOf(*main->osOracle, QStringLiteral("ZELK")).at(0).second, QStringLiteral("5"));
    EXPECT_EQ(sheet.ring().slot(100), QStringLiteral("select 5 from dual"));
}

TEST_F(WorkSheetTest, ExplainShowsTheSheetsOwnPlan)
{
    for (const QString &user : {QStringLiteral("ZELK"), QStringLiteral("PORVIK")}) {
        DialogScript dialogs;
        TfmWorkSheet &first = open(user);
        TfmWorkSheet &second = open(user);
        first.mmConnectClick();
        second.mmConnectClick();
        run(first, QStringLiteral("create table ws_plan (id number)"));
        editor(first).setText(QStringLiteral("select *\r\n-- the rows\r\nfrom ws_plan"));
        first.spExplainClick();
        EXPECT_EQ(page(first), QStringLiteral("tabExplain"));
        const QString firstPlan = memo(first, "meExplain");
        EXPECT_TRUE(firstPlan.contains(QStringLiteral("WS_PLAN"))) << user.toStdString() << firstPlan.toStdString();
        editor(second).setText(QStringLiteral("select * from dual"));
        second.spExplainClick();
        EXPECT_FALSE(memo(second, "meExplain").isEmpty()) << user.toStdString();
        EXPECT_FALSE(memo(second, "meExplain").contains(QStringLiteral("WS_PLAN"))) << user.toStdString();
        first.spExplainClick();
        EXPECT_EQ(memo(first, "meExplain"), firstPlan);

        dialogs->expect(DialogKind::Error, QStringLiteral("FIRST CLOSE CURRENT TRANSACTION!"), mrOk);
        run(first, QStringLiteral("insert into ws_plan values (1)"));
        control<QPushButton>(&first, "btCommit")->setEnabled(false);
        first.spExplainClick();
        EXPECT_TRUE(control<QPushButton>(&first, "btCommit")->isEnabled());
        first.session().Rollback();
    }
}

TEST_F(WorkSheetTest, SheetKeysWinOverTheEditorsBindings)
{
    DialogScript dialogs;
    main->settings().currLargeRBName = QStringLiteral("LARGERB");
    TfmWorkSheet &sheet = open();
    SqlCodeEditor &code = editor(sheet);
    QSignalSpy finished(&sheet, &TfmWorkSheet::runFinished);
    for (const auto &[text, key] : {std::pair{"select 1 from dual", Qt::Key_Return}, std::pair{"select 2 from dual", Qt::Key_F9}}) {
        code.setText(QString::fromLatin1(text));
        QTest::keyClick(&code, key, key == Qt::Key_F9 ? Qt::NoModifier : Qt::ControlModifier);
        if (sheet.running()) {
            ASSERT_TRUE(finished.wait(10000));
        }
        EXPECT_EQ(code.text(), QString::fromLatin1(text));  // no line break typed
    }
    EXPECT_EQ(finished.size(), 2);

    QTest::keyClick(&code, Qt::Key_T, Qt::ControlModifier);
    EXPECT_EQ(code.text(), QStringLiteral("SET TRANSACTION USE ROLLBACK SEGMENT LARGERB"));
    QTest::keyClick(&code, Qt::Key_D, Qt::ControlModifier);
    EXPECT_TRUE(code.text().isEmpty());
    QTest::keyClick(&code, Qt::Key_P, Qt::ControlModifier);
    EXPECT_EQ(code.text(), QStringLiteral("select 1 from dual\r\n"));
}

TEST_F(WorkSheetTest, QueryByExampleRunsTheTypedCriteria)
{
    DialogScript dialogs;
    TfmWorkSheet &sheet = open();
    menuAction(&sheet, "mmQueryByExample")->trigger();
    EXPECT_EQ(control<QWidget>(&sheet, "oNavigator")->width(), 156);
    run(sheet, QStringLiteral("select username, user_id from all_users"));
    oracle::TOracleDataSet &rows = *sheet.gridDataSet();
    ASSERT_EQ(rows.State(), oracle::dsQBE);
    rows.FieldByName(QStringLiteral("USERNAME")).SetAsString(QStringLiteral("PORVIK"));
    rows.ExecuteQBE();
    ASSERT_EQ(rows.RecordCount(), 1);
    EXPECT_EQ(rows.FieldByName(QStringLiteral("USERNAME")).AsString(), QStringLiteral("PORVIK"));
    menuAction(&sheet, "mmQueryByExample")->trigger();
    EXPECT_EQ(control<QWidget>(&sheet, "oNavigator")->width(), 104);
}

TEST_F(WorkSheetTest, ConnectAsksAboutPendingGridEditsAndAppliesThem)
{
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("Commit current transaction"), mrYes);
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("create table ws_g (id number, name varchar2(20))"));
    run(sheet, QStringLiteral("insert into ws_g values (1, 'one')"));
    control<QPushButton>(&sheet, "btCommit")->click();
    run(sheet, QStringLiteral("select rowid, g.* from ws_g g"));
    oracle::TOracleDataSet &rows = *sheet.gridDataSet();
    rows.Edit();
    rows.FieldByName(QStringLiteral("NAME")).SetAsString(QStringLiteral("kept"));
    rows.Post();
    sheet.mmConnectClick();
    EXPECT_EQ(scalar(other(), QStringLiteral("select name from zelk.ws_g")).toString(), QStringLiteral("kept"));
    EXPECT_EQ(sheet.session().LogonUser(), QStringLiteral("PORVIK"));
}

// The fitted widths leave room for a whole date and time.
TEST_F(WorkSheetTest, DateColumnsAreFittedToTheirWholeValue)
{
    DialogScript dialogs;
    for (const QString &language : {QStringLiteral("ENG"), QStringLiteral("SLO")}) {
        SCOPED_TRACE(language.toStdString());
        main->settings().currLanguage = language;
        TfmWorkSheet &sheet = open();
        sheet.resize(900, 600);
        sheet.show();
        run(sheet, QStringLiteral("alter session set nls_date_format = 'DD.MM.YYYY HH24:MI:SS'"));
        run(sheet, QStringLiteral("select username, created, to_date('28.12.2026 23:58:59', "
                                  "'DD.MM.YYYY HH24:MI:SS') as due from all_users"));
        auto *grid = sheet.findChild<QTableView *>(QStringLiteral("dbgSelect"));
        ASSERT_TRUE(grid && grid->model() && grid->model()->rowCount() > 0);
        for (int column = 1; column <= 2; ++column) {
            EXPECT_TRUE(cellShowsWholeText(*grid, 0, column))
                << grid->model()->index(0, column).data().toString().toStdString();
        }
        if (const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR"); !folder.isEmpty())
            sheet.grab().save(folder + QStringLiteral("/workSheet_dates_") + language + QStringLiteral(".png"));
    }
}

// Server output is off in a session until a window enables it, as on Oracle: the record-count
// window's totals put before any sheet enabled it are gone, so the next sheet statement shows its
// own lines only; once a sheet has enabled it, what the session puts is the sheet's to read.
TEST_F(WorkSheetTest, OutputPutBeforeASheetEnabledItIsNotShown)
{
    countAllRows(*main->osOracle);
    TfmWorkSheet &sheet = open();
    run(sheet, QStringLiteral("begin dbms_output.put_line('mine'); end;"));
    QString output = memo(sheet, "meRespSQL");
    EXPECT_TRUE(output.endsWith(QStringLiteral("mine"))) << output.toStdString();
    EXPECT_FALSE(output.contains(QStringLiteral("Tabel"))) << output.toStdString();

    countAllRows(*main->osOracle);
    run(sheet, QStringLiteral("begin dbms_output.put_line('again'); end;"));
    output = memo(sheet, "meRespSQL");
    EXPECT_TRUE(output.contains(QStringLiteral("Tabel   : "))) << output.toStdString();
    EXPECT_TRUE(output.endsWith(QStringLiteral("again"))) << output.toStdString();
}
