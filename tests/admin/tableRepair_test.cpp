// Validating tables and saving a damaged table's data, offscreen on a demo installation with a
// table of 1000 rows damaged from a chosen row on: the halving search, the validation window's
// walk and automatic mode, and the repair window's COPY and DBMS_REPAIR methods.
#include "admin/repair.h"
#include "admin/tableRepair.h"
#include "admin/tableValidation.h"
#include "admin/valiStru.h"

#include "admin/demoWindow_fixture.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <optional>
#include <set>

using namespace quvo;
using quvo::test::DialogScript;
using suite::eventually;

namespace {

TEST(ReadableRows, HalvingFindsTheLastReadableRowWithBoundedProbes)
{
    struct Case {
        qint64 total;
        qint64 firstFailing;  // total + 1: a sound table
        qint64 rows;
    };
    const Case cases[] = {
        {7, 4, 3}, {1000, 700, 699}, {1000, 1, 0}, {1000, 1001, 1000}, {1, 2, 1}, {1, 1, 0}, {0, 1, 0}, {2, 2, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.total) + " failing from " + std::to_string(c.firstFailing));
        std::set<qint64> probed;
        const admin::ReadableRows found = admin::findReadableRows(c.total, [&](qint64 count) {
            EXPECT_TRUE(probed.insert(count).second) << "probe " << count << " repeated";
            EXPECT_TRUE(count >= 1 && count <= c.total) << count;
            return count < c.firstFailing;
        });
        EXPECT_EQ(found.rows, c.rows);
        EXPECT_EQ(found.probes, int(probed.size()));
        const int bound = c.total == 0 ? 0 : int(std::ceil(std::log2(double(c.total)))) + 1;
        EXPECT_LE(found.probes, bound);
    }
}

TEST(TableValidation, TheOwnerStaysAsCheckedAndTheTableIsQuoted)
{
    EXPECT_EQ(admin::validateStatement(QStringLiteral("ZELK"), QStringLiteral("A\"B"), true),
              QStringLiteral("ANALYZE TABLE ZELK.\"A\"\"B\" VALIDATE STRUCTURE  CASCADE"));
    EXPECT_EQ(admin::validateStatement(QStringLiteral("ZELK"), QStringLiteral("ORDERS"), false),
              QStringLiteral("ANALYZE TABLE ZELK.\"ORDERS\" VALIDATE STRUCTURE "));
    EXPECT_EQ(admin::firstUnplainName({QStringLiteral("ZELK"), QStringLiteral("T;DROP")}), QStringLiteral("T;DROP"));
    EXPECT_TRUE(admin::firstUnplainName({QStringLiteral("ZELK"), QStringLiteral("PK_T")}).isNull());
}

class RepairTest : public test::DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        main->settings().currOwner = QStringLiteral("zelk");
        exec(*main->osOracle, QStringLiteral("create table w_orders (id number constraint pk_w_orders primary key, "
                                             "note varchar2(20))"));
        exec(*main->osOracle, QStringLiteral("insert into w_orders select level, 'N' || level from dual connect by "
                                             "level <= 1000"));
        exec(*main->osOracle, QStringLiteral("create table w_sound (a number)"));
        exec(*main->osOracle, QStringLiteral("create table w_nokey (a number)"));
        exec(*main->osOracle, QStringLiteral("insert into w_nokey values (1)"));
        main->osOracle->Commit();
    }

    oracle::TOracleSession &sys()
    {
        if (!m_sys)
            m_sys = &logOn(QStringLiteral("SYSTEM"), test::kDemoPassword);
        return *m_sys;
    }
    void damage(const QString &table, int fromRow)
    {
        exec(sys(), QStringLiteral("begin sys.localdb_test.damage_table('ZELK', '%1', %2); end;").arg(table).arg(fromRow));
    }
    qint64 count(const QString &sql) { return scalar(other(), sql).toLongLong(); }

    TfmValiStru &openValidation(bool slovene = false)
    {
        main->settings().currLanguage = QStringLiteral("ENG");
        return open<TfmValiStru>(slovene);
    }
    TfmRepairTable &openRepair(bool slovene = false)
    {
        main->settings().currLanguage = QStringLiteral("ENG");
        return open<TfmRepairTable>(slovene);
    }
    QString label(const char *name) { return control<QLabel>(name)->text(); }

    oracle::TOracleSession *m_sys = nullptr;
};

TEST_F(RepairTest, ValidationOfASoundOwnerEndsWithItsMessageOrClosesItself)
{
    TfmValiStru &validation = openValidation();
    EXPECT_EQ(control<QLineEdit>("edUser")->text(), QStringLiteral("ZELK"));
    control<QLineEdit>("edTabFilter")->setText(QStringLiteral("W_"));
    validation.btRefreshClick();
    EXPECT_EQ(control<QTableView>("dbgTables")->model()->rowCount(), 3);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("END OF ANALYZING TABLES"), mrOk);
        validation.btAnalAllClick();
    }
    EXPECT_TRUE(control<QPlainTextEdit>("meNapake")->toPlainText().isEmpty());
    delete window.data();

    auto &automatic = openValidation();
    automatic.pAuto = true;
    control<QLineEdit>("edTabFilter")->setText(QStringLiteral("W_"));
    std::optional<bool> clean;
    QObject::connect(&automatic, &TfmValiStru::walkFinished, [&clean](bool walkClean) { clean = walkClean; });
    automatic.tiStart.start();
    ASSERT_TRUE(eventually([&] { return window.isNull(); }));
    EXPECT_EQ(clean, std::optional<bool>(true));
}

TEST_F(RepairTest, ValidationListsDamagedRowsAndFailingTablesAndStaysOpenWhenAutomatic)
{
    damage(QStringLiteral("W_ORDERS"), 998);
    exec(sys(), QStringLiteral("begin sys.localdb_test.inject_fault('ZELK.\"W_SOUND\"', 1555, 1); end;"));
    auto &validation = openValidation();
    validation.pAuto = true;
    control<QLineEdit>("edTabFilter")->setText(QStringLiteral("W_"));
    control<QCheckBox>("cbCascade")->setChecked(true);
    std::optional<bool> clean;
    QObject::connect(&validation, &TfmValiStru::walkFinished, [&clean](bool walkClean) { clean = walkClean; });
    validation.tiStart.start();
    ASSERT_TRUE(eventually([&] { return clean.has_value(); }));
    EXPECT_FALSE(*clean);
    ASSERT_FALSE(window.isNull());
    EXPECT_EQ(validation.failedTables(), 1);
    EXPECT_TRUE(control<QPlainTextEdit>("meNapake")->toPlainText().startsWith(QStringLiteral("W_SOUND: ORA-01555")))
        << control<QPlainTextEdit>("meNapake")->toPlainText().toStdString();
    EXPECT_EQ(control<QTableView>("dbgTables")->model()->rowCount(), 3);  // rows 998 to 1000
    EXPECT_TRUE(control<QWidget>("paGumbi")->isVisible());  // for the table that failed
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.invalid_rows where table_name = 'W_ORDERS'")), 3);
    screenshot(QStringLiteral("valiStru_rows_eng"));
}

TEST_F(RepairTest, CancelStopsTheWalkAfterTheCurrentTable)
{
    exec(sys(), QStringLiteral("begin sys.localdb_test.inject_fault('VALIDATE STRUCTURE', 1555, 10); end;"));
    TfmValiStru &validation = openValidation(true);
    control<QLineEdit>("edTabFilter")->setText(QStringLiteral("W_"));
    validation.btRefreshClick();
    QTimer::singleShot(0, &validation, &TfmValiStru::btCancelClick);
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("KONEC ANALIZIRANJA TABEL"), mrOk);
    validation.btAnalAllClick();
    EXPECT_EQ(validation.failedTables(), 1);
    EXPECT_EQ(control<QPushButton>("btAnalAll")->text(), QStringLiteral("Analiza vseh tabel"));
    screenshot(QStringLiteral("valiStru_slo"));
    delete window.data();
    openValidation().btRefreshClick();
    screenshot(QStringLiteral("valiStru_eng"));
}

TEST_F(RepairTest, RetryTellsSoundDamagedMissingAndKeylessTablesApart)
{
    damage(QStringLiteral("W_ORDERS"), 700);
    TfmRepairTable &repair = openRepair();
    auto *tabs = control<QTabWidget>("pcRepair");
    EXPECT_FALSE(tabs->isTabVisible(tabs->indexOf(control<QWidget>("tabRocno"))));
    EXPECT_FALSE(control<QPushButton>("btFIndErrorRepair")->isEnabled());
    EXPECT_TRUE(control<QPushButton>("btFix")->isEnabled());

    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_ORDERS"));
    repair.btOsveziClick();
    EXPECT_TRUE(tabs->isTabVisible(tabs->indexOf(control<QWidget>("tabRocno"))));
    EXPECT_EQ(label("laTrenutna"), QStringLiteral("ZELK.W_ORDERS"));
    EXPECT_EQ(label("laPK"), QStringLiteral("PK_W_ORDERS"));
    EXPECT_EQ(label("laPKKljuc"), QStringLiteral("ID"));
    EXPECT_EQ(label("laZapisi"), QStringLiteral("1000"));  // through the index
    EXPECT_EQ(label("laStatus"), QStringLiteral("POKVARJENA TABELA"));
    EXPECT_EQ(control<QLineEdit>("edIndexFields")->text(), QStringLiteral("ID"));

    control<QLineEdit>("edTabela")->setText(QStringLiteral("NO_SUCH"));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, QStringLiteral("Table does not exists"), mrOk);
        repair.btOsveziClick();
    }
    EXPECT_EQ(label("laTrenutna"), QString());
    EXPECT_EQ(label("laPK"), QString());

    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_NOKEY"));
    repair.btOsveziClick();
    EXPECT_EQ(control<QLineEdit>("edUseIndex")->text(), QString());
    EXPECT_EQ(label("laZapisi"), QString());
    control<QLineEdit>("edNewTable")->setText(QStringLiteral("W_NEW"));
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QStringLiteral("No parameters"), mrOk);
    repair.btAddRecClick();
    dialogs->expect(DialogKind::Information, QStringLiteral("No parameters"), mrOk);
    repair.btFindErrorClick();
    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_ORDERS; drop table x"));
    dialogs->expect(DialogKind::Error, QStringLiteral("is not a valid name"), mrOk);
    repair.btOsveziClick();
}

TEST_F(RepairTest, CopyMethodMovesTheReadableRowsAndCountsTheRest)
{
    damage(QStringLiteral("W_ORDERS"), 700);
    TfmRepairTable &repair = openRepair();
    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_ORDERS"));
    repair.btOsveziClick();
    repair.btFindErrorClick();
    EXPECT_EQ(label("laNapaka"), QString::fromUtf8("Napaka se začne pri zapisu : 700"));
    EXPECT_EQ(control<QLineEdit>("edRownum")->text(), QStringLiteral("700"));
    EXPECT_LE(repair.lastProbes(), 11);
    EXPECT_TRUE(control<QPushButton>("btCreateNew")->isEnabled());

    DialogScript dialogs;
    control<QLineEdit>("edNewTable")->setText(QStringLiteral("W_SAVED"));
    control<QLineEdit>("edRownum")->setText(QStringLiteral("5 or 1=1"));
    dialogs->expect(DialogKind::Error, QStringLiteral("is not a positive whole number"), mrOk);
    repair.btCreateNewClick();

    // A failing delete undoes the copy and takes the new table away again.
    control<QLineEdit>("edRownum")->setText(QStringLiteral("700"));
    exec(sys(), QStringLiteral("begin sys.localdb_test.inject_fault('delete ZELK', 1555, 1); end;"));
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-01555"), mrOk);
    repair.btCreateNewClick();
    EXPECT_EQ(count(QStringLiteral("select /*+INDEX(W_ORDERS,PK_W_ORDERS)*/ count(*) from zelk.w_orders")), 1000);
    EXPECT_EQ(count(QStringLiteral("select count(*) from all_tables where table_name = 'W_SAVED'")), 0);

    dialogs->expect(DialogKind::Information, QStringLiteral("End of creating table"), mrOk);
    repair.btCreateNewClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.w_saved")), 699);
    EXPECT_EQ(count(QStringLiteral("select /*+INDEX(W_ORDERS,PK_W_ORDERS)*/ count(*) from zelk.w_orders")), 301);
    EXPECT_EQ(count(QStringLiteral("select max(id) from zelk.w_saved")), 699);

    // What remains is damaged: every row fails and stays.
    dialogs->expect(DialogKind::Information, QStringLiteral("End of copying records: 0 / 301"), mrOk);
    repair.btAddRecClick();
    screenshot(QStringLiteral("repair_copy_eng"));
}

TEST_F(RepairTest, AddRecordsCopiesTheRowsThatReadThroughTheIndex)
{
    damage(QStringLiteral("W_ORDERS"), 996);
    exec(*main->osOracle, QStringLiteral("create table w_saved as select * from w_orders where 1=0"));
    TfmRepairTable &repair = openRepair(true);
    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_ORDERS"));
    repair.btOsveziClick();
    control<QLineEdit>("edNewTable")->setText(QStringLiteral("W_SAVED"));
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, QString::fromUtf8("Kopiranje zapisov končano: 995 / 5"), mrOk);
    repair.btAddRecClick();
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.w_saved")), 995);
    screenshot(QStringLiteral("repair_slo"));
}

TEST_F(RepairTest, RepairPackageFindsMarksAndSkipsTheDamagedBlocksForSys)
{
    damage(QStringLiteral("W_ORDERS"), 700);
    main = std::make_unique<TfmMain>(QStringList());
    main->osOracle->SetConnectAs(oracle::caSYSDBA);
    main->osOracle->SetLogonUsername(QStringLiteral("SYS"));
    main->osOracle->SetLogonPassword(test::kDemoPassword);
    main->osOracle->SetLogonDatabase(QStringLiteral("LOCAL"));
    main->osOracle->LogOn();
    main->settings().connUser = QStringLiteral("SYS");
    main->settings().currOwner = QStringLiteral("ZELK");
    TfmRepairTable &repair = openRepair();
    ASSERT_TRUE(control<QPushButton>("btFIndErrorRepair")->isEnabled());
    control<QLineEdit>("edUser")->setText(QStringLiteral("ZELK"));
    control<QLineEdit>("edTabela")->setText(QStringLiteral("W_ORDERS"));
    repair.btFIndErrorRepairClick();
    EXPECT_EQ(label("laNapaka"), QStringLiteral("6"));  // rows 700 to 1000 in blocks 140 to 145
    repair.btFixClick();
    EXPECT_EQ(label("laPoprZap"), QStringLiteral("6"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from zelk.w_orders")), 699);
    screenshot(QStringLiteral("repair_dbms_eng"));
}

}  // namespace

namespace {

// Every caption of the repair window has its Slovene text: only "PK:" and "Rownum< :", the
// server's own terms, read alike.
TEST_F(RepairTest, SloveneRepairWindowShowsNoEnglishCaption)
{
    std::map<QString, QString> english;
    openRepair();
    for (const QLabel *caption : window->findChildren<QLabel *>())
        if (!caption->text().trimmed().isEmpty())
            english[caption->objectName()] = caption->text();
    delete window.data();
    openRepair(true);
    screenshot(QStringLiteral("repair_captions_slo"));
    for (const auto &[name, text] : english) {
        if (name == QLatin1String("laPKNaslov") || name == QLatin1String("Label1"))
            continue;
        EXPECT_NE(control<QLabel>(name.toLatin1().constData())->text(), text) << name.toStdString();
    }
}

}  // namespace
