// The locking server window on demo installations: the DBMS_JOB form (11.2) and the
// scheduler form (19.0). The server job runs in this process.
#include "lockWindow_fixture.h"

#include "admin/adminWindows.h"
#include "common/dmUser.h"
#include "support/screenshot.h"

#include <QComboBox>
#include <QDate>
#include <QFontMetrics>
#include <QHeaderView>
#include <QImage>
#include <QTabBar>
#include <QTableView>

using namespace quvo;
using quvo::test::DialogScript;
using suite::eventually;

namespace {

class LockWindow : public quvo::test::LockWindowTest {
protected:
    // Starts the server through the window and waits until its session shows.
    void startServer(DialogScript &dialogs)
    {
        dialogs->expectNameAndReason(mrOk, "Novak Ana", "");
        click("btStart");
        waitForPanelRefresh();
        ASSERT_TRUE(serverShown());
    }

    bool serverShown()
    {
        return eventually([this] {
            window->refreshJobPanel();
            return !text("edSID").isEmpty() && !text("dbeJob").isEmpty();
        });
    }

    bool serverGone()
    {
        return eventually([this] {
            window->refreshJobPanel();
            return text("edSID").isEmpty() && text("dbeJob").isEmpty();
        });
    }

    QString log() { return rows("select job_action, actor_name, nvl(job_info, '-') from zelk.job_start_log order by log_id"); }

    // The list's rows as "connection:type:value", in the grid's order.
    QStringList listed()
    {
        QStringList out;
        window->quList->FetchAll();
        for (int row = 0; row < window->quList->RecordCount(); ++row) {
            QStringList values;
            for (int column = 0; column < 3; ++column) {
                static const int semaphoreColumns[] = {0, 3, 4};
                const bool alarms = window->quList->FieldIndex("TIP__ALM") >= 0;
                values << window->quList->RowValue(row, alarms ? column : semaphoreColumns[column]).toString();
            }
            out << values.join(':');
        }
        return out;
    }
};

TEST_F(LockWindow, TheLockingEntryOpensTheVersionsFormOnceAndShowsItAgain)
{
    DialogScript dialogs;
    open();
    registerAdminWindows(*main);
    for (const auto &[version, scheduler] : {std::pair{"11", false}, std::pair{"19", true}}) {
        main->ORACLEVersion = version;
        QWidget *first = main->openToolWindow("mmLock");
        ASSERT_NE(first, nullptr) << version;
        EXPECT_EQ(dynamic_cast<TfmLockOra19 *>(first) != nullptr, scheduler);
        EXPECT_TRUE(eventually([first] { return first->windowTitle() == "LOCK ZELK@LOCAL"; }))
            << "activation reads the window";
        first->close();
        EXPECT_EQ(main->openToolWindow("mmLock"), first);
        first->hide();
    }
}

TEST_F(LockWindow, StartShowsTheServerHalfASecondLaterAndStartAgainSaysNok)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    lock.btRefreshClick();
    EXPECT_EQ(text("dbeJob"), "");
    startServer(dialogs);
    EXPECT_EQ(text("dbeUser"), "ZELK");
    EXPECT_EQ(text("edVersion"), "3.2.1");
    EXPECT_EQ(text("edSerial").toInt() > 0, true);
    EXPECT_EQ(log(), "START|Novak Ana|-");

    dialogs->expectNameAndReason(mrOk, "Novak Ana", "");
    dialogs->expect(DialogKind::Information, "Cannot start semaphor server ! Napaka: NOK", mrOk);
    click("btStart");
    waitForPanelRefresh();
    EXPECT_EQ(log(), "START|Novak Ana|-");
}

TEST_F(LockWindow, CancelledPromptsWriteNothing)
{
    DialogScript dialogs;
    open();
    dialogs->expectNameAndReason(mrCancel, "Novak Ana", "");
    click("btStart");
    EXPECT_FALSE(window->tiRefreshJobs.isActive());
    dialogs->expectNameAndReason(mrCancel, "Novak Ana", "why");
    click("btStop");
    EXPECT_EQ(log(), "");
    EXPECT_EQ(rows("select count(*) from dba_jobs"), "0");
    ASSERT_EQ(dialogs->requests().size(), 2);
    EXPECT_FALSE(dialogs->requests()[0].reasonRequired);
    EXPECT_TRUE(dialogs->requests()[1].reasonRequired);
}

TEST_F(LockWindow, ShutDownStopJobAndKillSessionEachEndTheServerAndLogIt)
{
    DialogScript dialogs;
    open();
    startServer(dialogs);
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "maintenance");
    click("btStop");
    waitForPanelRefresh();
    EXPECT_TRUE(serverGone());

    startServer(dialogs);
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "hung");
    dialogs->expect(DialogKind::Information, "JOB IS STOPPED !", mrYes);
    click("btStopJob");
    waitForPanelRefresh();
    EXPECT_EQ(rows("select count(*) from dba_jobs"), "0");
    // The job is gone from the queue; its session serves on until it is told to stop.
    stopServerQuietly();
    EXPECT_TRUE(serverGone());

    startServer(dialogs);
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "stuck");
    dialogs->expect(DialogKind::Information, "SESSION IS KILLED!", mrYes);
    const QString killed = text("edSID") + QStringLiteral(",") + text("edSerial");
    click("btKillSession");
    waitForPanelRefresh();
    // Should the server outlive its kill, the message tells which session and job remain.
    EXPECT_TRUE(eventually([this] {
        return rows("select count(*) from v$session where client_identifier = 'SEMAPHOR'") == "0";
    })) << "killed " << killed.toStdString() << "; left: "
        << rows("select sid, serial#, status, program, to_char(logon_time, 'hh24:mi:ss') from v$session "
                "where client_identifier = 'SEMAPHOR'").toStdString()
        << "; jobs: " << rows("select job, failures, broken, this_date from dba_jobs").toStdString()
        << "; running: " << rows("select sid, job from dba_jobs_running").toStdString();
    EXPECT_EQ(log(), "START|Novak Ana|-\nSTOP|Novak Ana|maintenance\nSTART|Novak Ana|-\n"
                     "STOP JOB|Novak Ana|hung\nSTART|Novak Ana|-\nKILL SID|Novak Ana|stuck");
}

TEST_F(LockWindow, AServerAnotherUserSubmittedCannotBeStartedAgainNorStoppedHere)
{
    DialogScript dialogs;
    auto &system = client("SYSTEM");
    oracle::TOracleQuery submit;
    submit.SetSession(&system);
    // A job runs without its owner's roles: the package must be granted to SYSTEM itself.
    submit.SQL.SetText("grant execute on zelk.pckSemaphorServer to system");
    submit.Execute();
    submit.SQL.SetText("declare j binary_integer; begin dbms_job.submit(j, "
                       "'begin zelk.pckSemaphorServer.server; end;', sysdate, null); commit; end;");
    submit.Execute();
    open();
    ASSERT_TRUE(serverShown());
    EXPECT_EQ(text("dbeUser"), "SYSTEM");
    dialogs->expect(DialogKind::Information, "JOB CAN BE STOP ONLY BY USER, WHO CREATE IT !", mrOk);
    click("btStopJob");
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "");
    dialogs->expect(DialogKind::Information, "NOK", mrOk);
    click("btStart");
    waitForPanelRefresh();
    EXPECT_EQ(rows("select count(*) from dba_jobs"), "1");
    EXPECT_EQ(log(), "");
}

TEST_F(LockWindow, KillSessionAndStopJobDoNothingWithoutAServer)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    lock.btRefreshClick();
    click("btKillSession");
    click("btStopJob");
    EXPECT_TRUE(dialogs->requests().isEmpty());
}

TEST_F(LockWindow, AUserWithoutTheRightIsRefusedAndItsVersionFailureIsShownOnce)
{
    DialogScript dialogs;
    TfmLock &lock = open("DEMO_ADMIN");
    dialogs->expect(DialogKind::Error, "ORA-00904", mrOk);
    lock.FormActivate();
    // Closing the error box activates the window again: no second refresh, no loop.
    lock.FormActivate();
    EXPECT_EQ(dialogs->requests().size(), 1);
    dialogs->expect(DialogKind::Information, "User DEMO_ADMIN need EXECUTE ANY PROCEDURE privilegee", mrOk);
    click("btStart");
    EXPECT_EQ(log(), "");
}

TEST_F(LockWindow, ListsSemaphoresOfTwoClientsWithFiltersAndTotals)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    startServer(dialogs);
    auto &clerk = client("DEMO_CLERK");
    auto &admin = client("DEMO_ADMIN");
    ASSERT_EQ(call(clerk, "lockRecord", "ORDERS", "12"), "OK");
    ASSERT_EQ(call(clerk, "lockRecord", "ORDERS", "13"), "OK");
    ASSERT_EQ(call(admin, "lockRecord", "PARTNERS", "7"), "OK");
    const QString clerkConn = sid(clerk), adminConn = sid(admin);

    lock.btListClick();
    EXPECT_EQ(control<QLabel>("laVseh")->text(), "3");
    EXPECT_EQ(control<QPlainTextEdit>("meResults")->toPlainText(),
              "conn:" + clerkConn + " : 2\nconn:" + adminConn + " : 1");
    EXPECT_EQ(listed().size(), 3);

    const struct {
        QString connections, users, type;
        QStringList expected;
    } filters[] = {
        {clerkConn + ", 9999", "", "", {clerkConn + ":ORDERS:13", clerkConn + ":ORDERS:12"}},
        {"", "DEMO_ADMIN", "", {adminConn + ":PARTNERS:7"}},
        {"", "", "PART", {adminConn + ":PARTNERS:7"}},
        {"x'y", "", "", {}},
        {"", "O'Brien, \"A B\"", "", {}},
    };
    for (const auto &filter : filters) {
        control<QLineEdit>("edConn")->setText(filter.connections);
        control<QLineEdit>("edFltUser")->setText(filter.users);
        control<QLineEdit>("edTip")->setText(filter.type);
        lock.RefreshSemAlm();
        EXPECT_EQ(listed(), filter.expected) << filter.connections.toStdString() << "/" << filter.users.toStdString();
    }
}

TEST_F(LockWindow, AlarmsAreListedWithAndWithoutAConnectionFilter)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    startServer(dialogs);
    auto &clerk = client("DEMO_CLERK");
    auto &admin = client("DEMO_ADMIN");
    ASSERT_EQ(call(clerk, "setAlarm", "ORDERS", "12"), "OK");
    ASSERT_EQ(call(admin, "setAlarm", "ORDERS", "14"), "OK");
    control<QRadioButton>("rbAlarm")->click();
    EXPECT_TRUE(control<QLineEdit>("edFltUser")->isHidden());
    lock.RefreshSemAlm();
    EXPECT_EQ(listed().size(), 2);
    control<QLineEdit>("edConn")->setText(sid(admin));
    lock.RefreshSemAlm();
    EXPECT_EQ(listed(), QStringList{sid(admin) + ":ORDERS:14"});
    lock.btListClick();
    EXPECT_EQ(control<QLabel>("laVseh")->text(), "2");
}

// The demo's server logs its requests as the Action history page reads them: the page lists
// them by kind, the listing names kind, connection, user, type and value, and the open-lock
// report keeps only the lock that was not released.
TEST_F(LockWindow, TheServersLogIsReadByTheActionHistoryPage)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    startServer(dialogs);
    auto &clerk = client("DEMO_CLERK");
    ASSERT_EQ(call(clerk, "lockRecord", "ORDERS", "12"), "OK");
    ASSERT_EQ(call(clerk, "lockRecord", "ORDERS", "13"), "OK");
    ASSERT_EQ(call(clerk, "unlockRecord", "ORDERS", "12"), "OK");
    ASSERT_EQ(call(clerk, "setAlarm", "PARTNERS", "7"), "OK");
    const QString c = sid(clerk);
    lock.show();
    control<QTabWidget>("pcList")->setCurrentWidget(control("tabHist"));
    control<QLineEdit>("edLDate")->setText(QDate::currentDate().toString("dd.MM.yyyy"));
    control<QLineEdit>("edTimeFrom")->setText("00:00");
    click("btLRefresh");
    lock.quLog->FetchAll();
    QStringList messages;
    for (int row = 0; row < lock.quLog->RecordCount(); ++row)
        messages << lock.quLog->RowValue(row, lock.quLog->FieldIndex("LOCKMESS")).toString();
    EXPECT_EQ(messages, (QStringList{"O#LOCK" + c + "#DEMO_CLERK#" + c + "#ORDERS#12#",
                                     "Z#LOCK" + c + "#DEMO_CLERK#" + c + "#ORDERS#13#",
                                     "Z#LOCK" + c + "#DEMO_CLERK#" + c + "#ORDERS#12#"}));

    click("spPrint");
    const QString listing = control<QPlainTextEdit>("meResults")->toPlainText();
    EXPECT_TRUE(listing.contains("\t\tUnlock  \t" + c + " \tDEMO_CLERK \tORDERS \t12 \t")) << listing.toStdString();
    EXPECT_TRUE(listing.contains("\t\tLock  \t" + c + " \tDEMO_CLERK \tORDERS \t13 \t")) << listing.toStdString();
    click("btNazaj");
    click("btListOpen");
    const QStringList open = control<QPlainTextEdit>("meResults")->toPlainText().split('\n');
    ASSERT_EQ(open.size(), 1) << open.join('\n').toStdString();
    EXPECT_TRUE(open[0].contains("(" + c + ")  \t13  \t")) << open[0].toStdString();
    click("btNazaj");

    control<QRadioButton>("rbLAlarm")->click();
    click("btLRefresh");
    EXPECT_EQ(lock.quLog->RecordCount(), 1);
    EXPECT_EQ(lock.quLog->RowValue(0, lock.quLog->FieldIndex("LOCKMESS")).toString(),
              "AI#ALARM" + c + "#DEMO_CLERK#" + c + "#PARTNERS#7#");
}

TEST_F(LockWindow, EraseConnectionAsksAndRemovesItsSemaphores)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    startServer(dialogs);
    auto &clerk = client("DEMO_CLERK");
    ASSERT_EQ(call(clerk, "lockRecord", "ORDERS", "12"), "OK");
    lock.RefreshSemAlm();
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE POVEZAVE " + sid(clerk) + " !", mrNo);
    click("btCloseConn");
    EXPECT_EQ(rows("select count(*) from zelk.quvosemaphor"), "1");
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE POVEZAVE " + sid(clerk) + " !", mrYes);
    click("btCloseConn");
    EXPECT_EQ(rows("select count(*) from zelk.quvosemaphor"), "0");
    EXPECT_TRUE(listed().isEmpty());
}

class LockParameters : public LockWindow {
protected:
    void openParameters(const QString &user)
    {
        open(user);
        control<QTabWidget>("pcList")->setCurrentWidget(control("tabParam"));
    }
    QString modes() { return rows("select sifra107, val1_107 from zelk.pr107par where attr_007 = 'aiLockingMode' order by sifra107"); }
    void setMode(int row, const QString &mode)
    {
        window->quLocking->SetRecNo(row + 1);
        window->quLocking->Edit();
        window->quLocking->FieldByName("VAL1_107").SetAsString(mode);
        window->quLocking->Post();
    }
};

TEST_F(LockParameters, RowsAreSavedEachToItsOwnRowOnlyByAnApplicationUser)
{
    DialogScript dialogs;
    const QString before = [this] {
        open("ZELK");
        const QString m = modes();
        delete window;
        return m;
    }();
    openParameters("ZELK");
    EXPECT_EQ(control<QComboBox>("cbLockEnabled")->currentText(), "TRUE");
    EXPECT_EQ(text("edDurationTime"), "30");
    EXPECT_EQ(text("edJobQueue").isEmpty(), false);
    setMode(0, "LockingModeNone");
    dialogs->expect(DialogKind::Information, TfmLock::kSaveNeedsLogin, mrOk);
    click("btSaveParam");
    EXPECT_EQ(modes(), before);
    delete window;

    openParameters("DEMO_ADMIN");
    setMode(0, "LockingModeNone");
    setMode(2, "LockingModeNone");
    control<QLineEdit>("edDurationTime")->setText("45");
    click("btSaveParam");
    EXPECT_EQ(modes(), "7|LockingModeNone\n8|LockingModeNew\n9|LockingModeNone");
    EXPECT_EQ(rows("select val1_107 from zelk.pr107par where attr_007 = 'aiLockingDurationTime'"), "45");
}

// The Results page has no tab and only "Back" leaves it; the parameters' application column
// shows its title and a three-letter code whole.
TEST_F(LockParameters, ResultsPageIsLeftOnlyByBackAndTheApplicationColumnFits)
{
    DialogScript dialogs;
    for (const bool slovene : {false, true}) {
        open(QStringLiteral("ZELK"), slovene);
        window->resize(900, 600);
        window->show();
        auto *pages = control<QTabWidget>("pcList");
        const int results = pages->indexOf(control("tabMemo"));
        click("btCheckResults");
        EXPECT_EQ(pages->currentIndex(), results);
        EXPECT_FALSE(pages->isTabVisible(results));
        QTabBar *tabs = pages->tabBar();
        const int other = pages->indexOf(control("tabParam"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        EXPECT_EQ(pages->currentIndex(), results) << "a tab does not leave the Results page";
        test::saveScreenshot(window, slovene ? u"lock_results_slo"_qs : u"lock_results_en"_qs);
        // The Results page's hidden tab draws nothing over the others: the rows above the tabs
        // stay as the bar's background.
        const QImage bar = tabs->grab().toImage();
        int drawn = 0;
        for (int y = 0; y < tabs->tabRect(other).top() + 2; ++y)
            for (int x = 0; x < bar.width(); ++x)
                drawn += bar.pixel(x, y) != bar.pixel(bar.width() - 1, 0);
        EXPECT_EQ(drawn, 0);
        click("btNazaj");
        EXPECT_EQ(pages->currentWidget(), control("tabList"));
        QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(other).center());
        EXPECT_EQ(pages->currentIndex(), other);

        auto *grid = control<QTableView>("dbgLockingMode");
        const int application = window->quLocking->FieldIndex(u"APP__007"_qs);
        const QString title = grid->model()->headerData(application, Qt::Horizontal).toString();
        EXPECT_EQ(title, u"Aplikacija"_qs);
        const QFontMetrics metrics(grid->font());
        EXPECT_GE(grid->columnWidth(application), grid->horizontalHeader()->sectionSizeHint(application));
        EXPECT_GT(grid->columnWidth(application), metrics.horizontalAdvance(u"WWW"_qs));
        test::saveScreenshot(window, slovene ? u"lock_param_slo"_qs : u"lock_param_en"_qs);
        delete window;
    }
}

TEST_F(LockParameters, DurationBelowTenOrNoNumberIsToldAndJobQueueTakesOnlyANumber)
{
    DialogScript dialogs;
    openParameters("ZELK");
    auto *duration = control<QLineEdit>("edDurationTime");
    for (const auto &[typed, extra] : {std::pair{"9", ""}, std::pair{"", "EConvertError: '' is not a valid integer value"}}) {
        duration->setText(typed);
        dialogs->expect(DialogKind::Information, TfmLock::kMinimumDuration + "\n" + extra, mrOk);
        window->edDurationTimeExit();
    }
    duration->setText("10");
    window->edDurationTimeExit();

    control<QLineEdit>("edJobQueue")->setText("10 scope=memory");
    dialogs->expect(DialogKind::Information, "job_queue_processes must be", mrOk);
    click("btChangeJob");
    control<QLineEdit>("edJobQueue")->setText("12");
    click("btChangeJob");
    EXPECT_EQ(text("edJobQueue"), "12");
    EXPECT_EQ(rows("select value from v$parameter where upper(name)='JOB_QUEUE_PROCESSES'"), "12");
}

TEST_F(LockWindow, CanSaveParamFollowsTheApplicationUser)
{
    open("ZELK");
    TdmUsers zelk(*main->osOracle);
    EXPECT_FALSE(zelk.CanSaveParam());
    auto &admin = client("DEMO_ADMIN");
    TdmUsers users(admin);
    EXPECT_TRUE(users.CanSaveParam());
    EXPECT_EQ(scalar(admin, TdmUsers::quUser), "DA");
    // Set once, the user is known without reading the table.
    auto &system = client("SYSTEM");
    for (const char *sql : {"delete from zelk.revu_users where username = 'DEMO_ADMIN'",
                            "create user notab identified by \"Demo1pass\"",
                            "grant create session to notab",
                            "grant execute on zelk.pcklogparam to notab"}) {
        oracle::TOracleQuery statement;
        statement.SetSession(&system);
        statement.SQL.SetText(sql);
        statement.Execute();
    }
    system.Commit();
    EXPECT_TRUE(users.CanSaveParam());
    EXPECT_FALSE(TdmUsers(client("DEMO_ADMIN")).CanSaveParam()) << "no longer in the table";
    EXPECT_FALSE(TdmUsers(client("NOTAB")).CanSaveParam()) << "the table cannot be seen";
}

TEST_F(LockWindow, AHundredThousandSemaphoresAreFetchedOnlyAsFarAsShown)
{
    DialogScript dialogs;
    auto &system = client("SYSTEM");
    oracle::TOracleQuery fill;
    fill.SetSession(&system);
    fill.SQL.SetText("begin for i in 1..100000 loop insert into zelk.quvosemaphor (conn_sem, user_sem, "
                     "seja_sem, tip__sem, vred_sem, datumsem) values ('5', 'U', 5, 'T', to_char(i), systimestamp); "
                     "end loop; commit; end;");
    fill.Execute();
    TfmLock &lock = open();
    lock.RefreshSemAlm();
    EXPECT_LT(lock.quList->RecordCount(), 1000);
    EXPECT_FALSE(lock.quList->AllFetched());
}

class SchedulerLockWindow : public LockWindow {
protected:
    QString serverVersion() const override { return QStringLiteral("19.0.0.0.0"); }
    QString state() { return rows("select state from all_scheduler_jobs where job_name = 'LOCK_JOB'"); }
};

TEST_F(SchedulerLockWindow, StartStopJobAndStartAgainRunTheSchedulerJob)
{
    DialogScript dialogs;
    TfmLock &lock = open();
    EXPECT_NE(dynamic_cast<TfmLockOra19 *>(&lock), nullptr);
    startServer(dialogs);
    EXPECT_EQ(text("dbeJob"), "LOCK_JOB");
    EXPECT_EQ(text("dbeBroken"), "RUNNING");
    EXPECT_EQ(text("edVersion"), "3.2.1");

    dialogs->expectNameAndReason(mrOk, "Novak Ana", "");
    dialogs->expect(DialogKind::Information, "NOK", mrOk);
    click("btStart");
    waitForPanelRefresh();

    dialogs->expectNameAndReason(mrOk, "Novak Ana", "hung");
    dialogs->expect(DialogKind::Information, "JOB IS STOPPED !", mrYes);
    click("btStopJob");
    waitForPanelRefresh();
    EXPECT_TRUE(eventually([this] { return state() == "DISABLED"; })) << state().toStdString();

    startServer(dialogs);
    dialogs->expectNameAndReason(mrOk, "Novak Ana", "done");
    click("btStop");
    waitForPanelRefresh();
    EXPECT_TRUE(serverGone());
    // A one-time job that has run does not start again by its past start date.
    settleJobQueue();
    EXPECT_TRUE(serverGone());
    EXPECT_EQ(state(), "SUCCEEDED");
    EXPECT_EQ(log(), "START|Novak Ana|-\nSTOP JOB|Novak Ana|hung\nSTART|Novak Ana|-\nSTOP|Novak Ana|done");
}

}  // namespace
