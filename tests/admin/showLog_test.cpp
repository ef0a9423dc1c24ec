// The login-log window: what the form asks the server for, the grid rows with and without
// sums, and the window offscreen on a demo installation, where Check connections marks a dead
// login as logged out by force for every session to see and leaves a live one alone.
#include "admin/showLog.h"

#include "admin/adminWindows.h"
#include "admin/demoWindow_fixture.h"
#include "app/Main.h"
#include "oracle/oracleQuery.h"
#include "support/queryRows.h"
#include "support/scriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::admin::LoginGrid;
using quvo::admin::LoginLogRow;
using quvo::admin::LoginSums;
using quvo::test::DialogScript;

namespace {

TEST(LoginLogRequest, FormBecomesTheProcedureArguments)
{
    admin::LoginForm form;
    form.status = u'K';
    form.sumPerStation = true;
    form.dateFrom = QStringLiteral("01.12.2026");
    form.user = QStringLiteral("D");
    form.notEqual = true;
    form.order = QStringLiteral("POSTAJA");
    admin::LoginRequest request = admin::loginRequest(form);
    EXPECT_EQ(request.status, QStringLiteral("K"));
    EXPECT_EQ(request.sums, LoginSums::PerStation);
    EXPECT_EQ(request.dateFrom, QStringLiteral("01.12.2026"));
    EXPECT_EQ(request.user, QStringLiteral("D%"));
    EXPECT_EQ(request.station, QStringLiteral("ALL"));
    EXPECT_EQ(request.module, QStringLiteral("ALL"));
    EXPECT_EQ(request.notEqual, QStringLiteral("D"));
    EXPECT_EQ(request.order, QStringLiteral("POSTAJA"));

    // Users idle since a day: status "?" and sums per user, whatever the boxes say.
    form.idleSince = QStringLiteral("13.12.2025");
    request = admin::loginRequest(form);
    EXPECT_EQ(request.status, QStringLiteral("?"));
    EXPECT_EQ(request.sums, LoginSums::PerUser);
    EXPECT_EQ(request.dateFrom, QStringLiteral("13.12.2025"));
}

LoginLogRow login(const char *user, const char *station, const char *status, const char *dateTo, const char *time,
                  const char *blockGets = "")
{
    LoginLogRow row;
    row.iplUser = QString::fromLatin1(user);
    row.osUser = row.iplUser.toLower();
    row.station = QString::fromLatin1(station);
    row.dateFrom = QStringLiteral("01.12.2026 08:00:00");
    row.dateTo = QString::fromLatin1(dateTo);
    row.terminate = QString::fromLatin1(status);
    row.module = QStringLiteral("ORDERS");
    row.version = QStringLiteral("7.2");
    row.time = QString::fromLatin1(time);
    row.blockGets = QString::fromLatin1(blockGets);
    row.blockChanges = QStringLiteral("1");
    row.connection = QStringLiteral("21");
    row.counter = QStringLiteral("5");
    return row;
}

// Cells of each grid row: count, user, OS user, station, date to, status, module, time,
// block gets, block changes.
QString gridText(const LoginGrid &grid)
{
    QStringList rows;
    for (const QStringList &cells : grid.rows) {
        rows << QStringList{cells[0], cells[1], cells[2], cells[3], cells[5], cells[6], cells[7],
                            cells[8], cells[10], cells[11]}
                    .join(u',');
    }
    return rows.join(u'|');
}

TEST(LoginLogGrid, RowsAndSums)
{
    // Sorted by station: user A's rows are not consecutive.
    const QVector<LoginLogRow> rows = {
        login("A", "WS1", "O", "d1", "10", "100"), login("B", "WS1", "P", "", ""),
        login("A", "WS1", "K", "d2", "5", ""),     login("B", "WS2", "O", "d3", "7", "3"),
        login("A", "WS2", "X", "d4", "1", "2"),
    };
    struct Case {
        LoginSums sums;
        const char *grid;
    } cases[] = {
        {LoginSums::None,
         "1,A,a,WS1,d1,O,ORDERS  7.2,10,100,1|1,B,b,WS1,,P,ORDERS  7.2,,,|1,A,a,WS1,d2,K,ORDERS  7.2,5,,1|"
         "1,B,b,WS2,d3,O,ORDERS  7.2,7,3,1|1,A,a,WS2,d4,X,ORDERS  7.2,1,2,1"},
        // Open logins left out; an empty figure counts as 0.
        {LoginSums::PerUser, "2,A,a,,d2,,,15,100,2|1,B,b,,d3,,,7,3,1|1,A,a,,d4,,,1,2,1"},
        {LoginSums::PerStation, "2,,,WS1,d2,,,15,100,2|2,,,WS2,d4,,,8,5,2"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(int(c.sums));
        const LoginGrid grid = admin::loginGrid(rows, c.sums);
        EXPECT_EQ(gridText(grid), QString::fromLatin1(c.grid));
        EXPECT_TRUE(grid.notNumbers.isEmpty());
    }
    const LoginGrid keys = admin::loginGrid(rows.mid(0, 1), LoginSums::None);
    EXPECT_EQ(keys.rows[0][admin::kConnectionColumn], QStringLiteral("21"));
    EXPECT_EQ(keys.rows[0][admin::kCounterColumn], QStringLiteral("5"));
    EXPECT_TRUE(admin::loginGrid({}, LoginSums::PerUser).rows.isEmpty());
}

TEST(LoginLogGrid, AFigureThatIsNoNumberNamesItsRowAndTheWalkGoesOn)
{
    const QVector<LoginLogRow> rows = {login("A", "WS1", "O", "d1", "x"), login("A", "WS1", "O", "d2", "4"),
                                       login("B", "WS1", "O", "d3", "1"), login("B", "WS1", "O", "d4", "2")};
    const LoginGrid grid = admin::loginGrid(rows, LoginSums::PerUser);
    EXPECT_EQ(grid.notNumbers, QVector<int>{1});
    EXPECT_EQ(gridText(grid), QStringLiteral("2,A,a,,d2,,,x,,1|2,B,b,,d4,,,3,,2"));
}

class ShowLogTest : public test::DemoWindowTest {
protected:
    TfmShowLog &openShowLog(bool slovene = false)
    {
        TfmShowLog &log = open<TfmShowLog>(slovene);
        window->resize(1150, 420);
        type("edDatum", QStringLiteral("01.11.2026"));
        return log;
    }

    QTableWidget *grid() { return control<QTableWidget>("sgTerminate"); }

    // Columns of every grid row joined by ",", rows by "|".
    QString gridColumns(std::initializer_list<int> columns)
    {
        QStringList rows;
        for (int row = 0; row < grid()->rowCount(); ++row) {
            QStringList cells;
            for (int column : columns)
                cells << (grid()->item(row, column) ? grid()->item(row, column)->text() : QString());
            rows << cells.join(u',');
        }
        return rows.join(u'|');
    }

    // A login of the application on the main window's own database session.
    void logInOnMainSession()
    {
        commitOnMain(
            "insert into zelk.login_log (log_counter, log_ipluser, log_dbuser, log_osuser, log_station, log_module, "
            "log_version, log_datefrom, log_terminate, log_loginfrom, log_conn) select 10, 'ZE', username, osuser, "
            "'WS09', 'TOOLS', '1.0', logon_time, 'P', logon_time, sid from v$session "
            "where sid = sys_context('USERENV', 'SID')");
    }

    void commitOnMain(const char *sql)
    {
        oracle::TOracleQuery query;
        query.SetSession(main->osOracle);
        query.SQL.SetText(QString::fromLatin1(sql));
        query.Execute();
        main->osOracle->Commit();
    }
};

TEST_F(ShowLogTest, MenuEntryOpensTheWindow)
{
    registerAdminWindows(*main);
    main->action(QStringLiteral("mmTalmoraLOGactivities"))->trigger();
    window = main->findChild<TfmShowLog *>();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Prijava/Odjava"));
}

TEST_F(ShowLogTest, ListsLoginsWithAndWithoutSums)
{
    commitOnMain(
        "insert into zelk.login_log (log_counter, log_ipluser, log_osuser, log_station, log_module, log_version, "
        "log_datefrom, log_dateto, log_terminate, log_time, log_block_gets) values (4, 'DC', 'clerk', 'WS01', "
        "'STOCK', '7.2', to_date('03.12.2026 09:00:05', 'DD.MM.YYYY HH24:MI:SS'), "
        "to_date('03.12.2026 10:00:00', 'DD.MM.YYYY HH24:MI:SS'), 'O', 100, 40)");
    TfmShowLog &log = openShowLog();
    log.btShowClick();
    EXPECT_EQ(gridColumns({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16}),
              QStringLiteral("1,DA,demo,WS01,30.11.2026 08:02:11,30.11.2026 16:10:40,O,ORDERS  7.2,488,"
                             "30.11.2026 08:02:10,21,1|"
                             "1,DC,clerk,WS01,03.12.2026 09:00:05,03.12.2026 10:00:00,O,STOCK  7.2,100,,,4|"
                             "1,DC,clerk,WS02,02.12.2026 07:50:03,,P,ORDERS  7.2,,02.12.2026 07:50:01,35,3|"
                             "1,DC,clerk,WS02,01.12.2026 07:45:00,01.12.2026 12:00:00,K,STOCK  7.2,255,"
                             "01.12.2026 07:44:58,34,2"));
    screenshot(QStringLiteral("showLog_eng"));

    // Per user: the open login left out, DC's two others added up.
    control<QCheckBox>("cbPostaja")->click();
    control<QCheckBox>("cbUser")->click();
    EXPECT_FALSE(control<QCheckBox>("cbPostaja")->isChecked());
    log.btShowClick();
    EXPECT_EQ(gridColumns({0, 1, 2, 3, 5, 8, 10}),
              QStringLiteral("1,DA,demo,,30.11.2026 16:10:40,488,|2,DC,clerk,,01.12.2026 12:00:00,355,40"));

    control<QCheckBox>("cbPostaja")->click();
    EXPECT_FALSE(control<QCheckBox>("cbUser")->isChecked());
    control<QComboBox>("cbSort")->setCurrentText(QStringLiteral("POSTAJA"));
    log.btShowClick();
    EXPECT_EQ(gridColumns({0, 1, 3, 8}), QStringLiteral("2,,WS01,588|1,,WS02,255"));

    // Users whose last login is older than a day, summed per user whatever the boxes say.
    control<QCheckBox>("cbUser")->setChecked(false);
    control<QCheckBox>("cbPostaja")->setChecked(false);
    type("edDolgo", QStringLiteral("01.12.2026"));
    log.btShowClick();
    EXPECT_EQ(gridColumns({0, 1, 2, 4}), QStringLiteral("1,DA,demo,30.11.2026 08:02:11"));

    // Nothing found: one empty row.
    type("edDolgo", QString());
    type("edIpl", QStringLiteral("NOBODY"));
    log.btShowClick();
    EXPECT_EQ(grid()->rowCount(), 1);
    EXPECT_EQ(grid()->item(0, 1), nullptr);
}

TEST_F(ShowLogTest, CheckMarksOnlyDeadLoginsAndCommitsTheMarks)
{
    logInOnMainSession();
    TfmShowLog &log = openShowLog(true);
    log.btCheckClick();  // nothing listed yet: nothing happens
    EXPECT_EQ(grid()->item(0, 1), nullptr);

    log.btShowClick();
    const int dead = grid()->findItems(QStringLiteral("35"), Qt::MatchExactly).first()->row();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("POVEZAVA NI AKTIVNA"), mrOk);
        QTest::mouseClick(grid()->viewport(), Qt::LeftButton, {},
                          grid()->visualRect(grid()->model()->index(dead, 1)).center());
    }
    log.btCheckClick();
    EXPECT_TRUE(control<QRadioButton>("rbP")->isChecked());
    EXPECT_EQ(gridColumns({1, 6, 16}), QStringLiteral("DC,K,3|ZE,P,10"));
    screenshot(QStringLiteral("showLog_slo"));
    EXPECT_EQ(test::queryRows(other(), QStringLiteral("select log_counter || log_terminate from zelk.login_log "
                                                      "where log_counter in (3, 10) order by 1")),
              QStringLiteral("10P\n3K"));
    EXPECT_EQ(test::queryRows(other(), QStringLiteral("select count(*) from zelk.login_log "
                                                      "where log_counter = 3 and log_dateto is not null")),
              QStringLiteral("1"));
}

TEST_F(ShowLogTest, IdleSinceIsFilledOnClickAndTextsFollowTheLanguage)
{
    openShowLog();
    EXPECT_EQ(control<QPushButton>("btCheck")->text(), QStringLiteral("Check connections"));
    EXPECT_EQ(grid()->horizontalHeaderItem(0)->text(), QStringLiteral("Cnt"));
    EXPECT_EQ(control<QPushButton>("btShow")->text(), QString::fromUtf8("&Prikaži"));
    QTest::mouseClick(control<QLineEdit>("edDolgo"), Qt::LeftButton);
    EXPECT_EQ(control<QLineEdit>("edDolgo")->text(),
              QDate::currentDate().addDays(-365).toString(QStringLiteral("dd.MM.yyyy")));
}

}  // namespace
