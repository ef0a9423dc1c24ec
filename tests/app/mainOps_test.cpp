// The main window's shared operations that need the session or the open windows,
// and the menu gates that count server tables, on a fresh local instance.
#include "app/Main.h"
#include "app/mainOps.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include "localdb/localdb.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "oracle/oracleSession.h"

#include <QAction>
#include <QDir>
#include <QPointer>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::TempSettingsFolder;

namespace {

class MainOps : public ::testing::Test {
protected:
    void SetUp() override
    {
        const QString folder = settings.path() + QStringLiteral("/localdb/LOCAL");
        QDir().mkpath(folder);
        instance = localdb::Instance::create(folder.toStdString(), "manager");
        main = std::make_unique<TfmMain>(QStringList());
        session().SetLogonUsername("SYSTEM");
        session().SetLogonPassword("manager");
        session().SetLogonDatabase("LOCAL");
        session().LogOn();
    }
    void TearDown() override
    {
        main.reset();
        instance->close();
    }

    oracle::TOracleSession &session() { return *main->osOracle; }
    void exec(const QString &sql)
    {
        oracle::TOracleQuery query;
        query.SetSession(&session());
        query.SQL.SetText(sql);
        query.Execute();
    }
    // Runs `statements` and commits, so that what the operations see is settled.
    void setUpServer(const QStringList &statements)
    {
        for (const QString &sql : statements)
            exec(sql);
        session().Commit();
    }

    TempSettingsFolder settings;
    std::shared_ptr<localdb::Instance> instance;
    std::unique_ptr<TfmMain> main;
};

const QStringList kParameterTable = {
    "create user zelk identified by zelk",
    "create table zelk.pr107par (sifra107 number, attr_007 varchar2(40), "
    "val1_107 varchar2(200), stat_107 varchar2(1))",
};

TEST_F(MainOps, MissingParameterTableGivesEmptyValuesSilently)
{
    EXPECT_EQ(main->GetParam107("aiOrganization"), "");  // no dialog expected
    main->userVhodniParametri();
    EXPECT_EQ(main->meVhod, QStringList({QString(48, '*'), "", ",", "", QString(48, '*'), "", "",
                                         ""}));
    QString value = "old", description = "old";
    main->BeriParameter("OracleVersion", value, description);
    EXPECT_TRUE(value.isEmpty() && description.isEmpty());
}

TEST_F(MainOps, ReportHeaderComesFromTheParameterTable)
{
    setUpServer(kParameterTable
                + QStringList{
                    "insert into zelk.pr107par values (1, 'aiOrganization', 'Talmora d.o.o.', '0')",
                    "insert into zelk.pr107par values (2, 'aiAddress', 'Cesta 7', '1')",
                    "insert into zelk.pr107par values (3, 'aiCity', 'Kranj', '1')",
                    "insert into zelk.pr107par values (4, 'it''s', 'quoted', '1')",
                });
    main->meVhod = QStringList({"left over"});
    main->userVhodniParametri();
    EXPECT_EQ(main->meVhod,
              QStringList({QString(48, '*'), "TALMORA D.O.O.", "Cesta 7,Kranj", "",
                           QString(48, '*'), "", "", ""}));
    // A key is a value, never part of the statement.
    EXPECT_EQ(main->GetParam107("it's"), "quoted");
    EXPECT_EQ(main->GetParam107("x' or '1'='1"), "");
}

TEST_F(MainOps, SystemParameterHasValueAndDescription)
{
    setUpServer({"create user quvo_util identified by u",
                 "create table quvo_util.talmorasys (syssprem varchar2(40), sysvred varchar2(200), "
                 "sysopis varchar2(200))",
                 "insert into quvo_util.talmorasys values ('OracleVersion', '9', 'forced')"});
    QString value, description;
    main->BeriParameter("OracleVersion", value, description);
    EXPECT_EQ(value, "9");
    EXPECT_EQ(description, "forced");
    main->BeriParameter("Missing", value, description);
    EXPECT_TRUE(value.isEmpty() && description.isEmpty());
}

TEST_F(MainOps, ExecDynRunsWithoutCommitAndReportsErrors)
{
    setUpServer({"create table t (id number)"});
    EXPECT_TRUE(main->execDyn("insert into t values (1)"));
    EXPECT_TRUE(session().InTransaction());

    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-00942", mrOk);
    EXPECT_FALSE(main->execDyn("insert into no_such_table values (1)"));
}

TEST_F(MainOps, SporociloIsTrueOnlyForYes)
{
    for (const int answer : {int(mrYes), int(mrNo), int(mrCancel)}) {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "Nadaljujem?", answer);
        EXPECT_EQ(main->sporocilo("Nadaljujem?"), answer == mrYes);
    }
}

TEST_F(MainOps, DateFormatReachesTheSession)
{
    EXPECT_TRUE(main->changeDateFormat("YYYY-MM-DD"));
    EXPECT_EQ(session().NlsDateFormat(), "YYYY-MM-DD");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "Wrong DATE FORMAT", mrOk);
    EXPECT_FALSE(main->changeDateFormat("DD\"'"));
    EXPECT_EQ(session().NlsDateFormat(), "YYYY-MM-DD");
}

TEST_F(MainOps, TextOperationsUseTheMainWindowsSettings)
{
    main->currUserAsZelk = "Z123";
    main->currUserAsPorvik = "P123";
    EXPECT_EQ(main->zamenjave("GRANT SELECT ON X TO ZDR", "SKRIPTA"), "GRANT SELECT ON X TO G123");
    EXPECT_EQ(main->zamenjave("x ZELK PORVIK ", "UKAZ"), "x Z123 P123 ");
    main->settings().currDescriptor = "#9";
    EXPECT_EQ(main->pretvoriDescriptor(), "\t");

    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, "GROUP BY ukazom", mrOk);
    const QString grouped = "select a, count(*) from t group by a";
    EXPECT_EQ(main->postaviLiveQuery(nullptr, grouped), grouped);
}

// A work sheet as far as the transaction test sees it.
class FakeWorkSheet : public QWidget, public TransactionHolder {
public:
    FakeWorkSheet(const QString &name, const QString &database, bool open)
        : m_database(database), m_open(open)
    {
        setObjectName(name);
    }
    bool jeVTransakciji(const QString &database) const override
    {
        return m_open && database == m_database;
    }

private:
    QString m_database;
    bool m_open;
};

TEST_F(MainOps, SessionInTransactionAsksTheWorkSheetsOfTheDatabase)
{
    struct Case {
        const char *name;
        const char *database;
        bool open;
        bool expected;
    };
    const Case cases[] = {
        {"WorkSheet_3", "LOCAL", true, true},
        {"WorkSheet_3", "OTHER", true, false},  // a transaction on another database
        {"WorkSheet_3", "LOCAL", false, false},
        {"fmEdit", "LOCAL", true, false},  // only work sheets count
    };
    for (const Case &c : cases) {
        FakeWorkSheet sheet(c.name, c.database, c.open);
        EXPECT_EQ(main->SessionInTransaction(), c.expected) << c.name << " " << c.database;
    }
    // Windows that are no work sheets, even when named so, are passed over.
    QWidget plain;
    plain.setObjectName("WorkSheet_9");
    EXPECT_FALSE(workSheetsInTransaction({&plain, nullptr}, "LOCAL"));
}

// ---------------------------------------------------------------- menu gates

class MenuGates : public MainOps {
protected:
    void SetUp() override
    {
        MainOps::SetUp();
        setUpServer({"create user quvo_util identified by u"});
        for (const char *windowClass : {"TfmQuvoMonitor", "TFmDolTabel"}) {
            main->windowRegistry().provide(windowClass, [this](const quvo::WindowContext &) {
                auto *window = new QWidget;
                opened.append(window);
                return window;
            });
        }
    }
    void createUtilTables(const QString &prefix, int from, int to)
    {
        QStringList statements;
        for (int i = from; i <= to; ++i)
            statements << QStringLiteral("create table quvo_util.%1%2 (id number)")
                              .arg(prefix)
                              .arg(i);
        setUpServer(statements);
    }
    QList<QPointer<QWidget>> opened;
};

TEST_F(MenuGates, MonitorNeedsMoreThanOneRuvuTable)
{
    createUtilTables("RUVU_", 1, 1);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, kMonitorNotSetUp, mrOk);
        main->action("mmMonitor")->trigger();
    }
    EXPECT_TRUE(opened.isEmpty());
    createUtilTables("RUVU_", 2, 2);
    main->action("mmMonitor")->trigger();
    EXPECT_EQ(opened.size(), 1);
}

TEST_F(MenuGates, TableLengthNeedsExactlyThreeQuvoDtTables)
{
    createUtilTables("QUVO_DT_", 1, 4);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, kTableLengthNotSetUp, mrOk);
        main->action("mmTableLength")->trigger();
    }
    EXPECT_TRUE(opened.isEmpty());
    setUpServer({"drop table quvo_util.quvo_dt_4"});
    main->action("mmTableLength")->trigger();
    EXPECT_EQ(opened.size(), 1);
}

// ---------------------------------------------------------------- restricted session

TEST_F(MainOps, LargeSegmentGoesOnlineOnTheServer)
{
    setUpServer({"create public rollback segment rbs_big",
                 "create user quvo_util identified by u",
                 // A definer-rights procedure needs the privilege granted directly.
                 "grant alter rollback segment to quvo_util",
                 "create procedure quvo_util.activateLARGERB(p_seg varchar2, p_mode varchar2) is "
                 "begin execute immediate 'alter rollback segment ' || p_seg || ' ' || p_mode; "
                 "end;"});
    const auto onlineRows = [this] {
        oracle::TOracleQuery query;
        query.SetSession(&session());
        query.SQL.SetText("select count(*) from v$rollstat s, v$rollname n "
                          "where s.usn = n.usn and n.name = 'RBS_BIG' and s.status = 'ONLINE'");
        query.Execute();
        return query.Field(0).toInt();
    };
    main->settings().currLargeRBName = "RBS_BIG";
    main->batchRun().commandLine.declRunParam = true;  // as in a batch: no message
    main->mmActivateLargeRBClick();
    EXPECT_TRUE(main->action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(onlineRows(), 1);
    main->mmActivateLargeRBClick();
    EXPECT_FALSE(main->action("mmActivateLargeRB")->isChecked());
    EXPECT_EQ(onlineRows(), 0);
}

TEST_F(MainOps, RestrictedSessionKeepsOutUsersWithoutThePrivilege)
{
    setUpServer({"create user clerk identified by clerk", "grant create session to clerk"});
    ASSERT_TRUE(main->setRestrictedSession("ENABLE"));
    oracle::TOracleSession clerk;
    clerk.SetLogonUsername("CLERK");
    clerk.SetLogonPassword("clerk");
    clerk.SetLogonDatabase("LOCAL");
    try {
        clerk.LogOn();
        ADD_FAILURE() << "a user without RESTRICTED SESSION logged on";
    } catch (const oracle::EOracleError &error) {
        EXPECT_EQ(error.ErrorCode(), 1035) << error.Message().toStdString();
    }
    ASSERT_TRUE(main->setRestrictedSession("DISABLE"));
    EXPECT_NO_THROW(clerk.LogOn());
}

}  // namespace
