// Disabled foreign keys and triggers on a demo installation: the query of the child rows
// without a parent, enabling a key, switching triggers one by one and all at once.
#include "adminDemo_fixture.h"

#include "admin/disRef.h"
#include "admin/disTrigg.h"
#include "admin/foreignKeyCheck.h"
#include "oracle/oracleDataSet.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTest>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

TEST(ViolationQuery, TestsEveryKeyColumnAndQuotesEveryName)
{
    struct Case {
        ForeignKeyShape key;
        const char *expected;
    } cases[] = {
        {{"ZELK", "ORDERS", {"PARTNER_ID"}, "ZELK", "PARTNERS", {"PARTNER_ID"}},
         R"(select * from "ZELK"."ORDERS" tbl where tbl."PARTNER_ID" is not null and not exists (select 1 from "ZELK"."PARTNERS" p where p."PARTNER_ID"=tbl."PARTNER_ID"))"},
        {{"O", "CHILD", {"C1", "C2"}, "RO", "PARENT", {"P1", "P2"}},
         R"(select * from "O"."CHILD" tbl where tbl."C1" is not null and tbl."C2" is not null and not exists (select 1 from "RO"."PARENT" p where p."P1"=tbl."C1" and p."P2"=tbl."C2"))"},
        {{"O", "T", {"A", "B", "C", "D", "E"}, "O", "P", {"V", "W", "X", "Y", "Z"}},
         R"(select * from "O"."T" tbl where tbl."A" is not null and tbl."B" is not null and tbl."C" is not null and tbl."D" is not null and tbl."E" is not null and not exists (select 1 from "O"."P" p where p."V"=tbl."A" and p."W"=tbl."B" and p."X"=tbl."C" and p."Y"=tbl."D" and p."Z"=tbl."E"))"},
        {{"Mixed", "a b", {"col$1"}, "Mixed", "par#", {"id"}},
         R"(select * from "Mixed"."a b" tbl where tbl."col$1" is not null and not exists (select 1 from "Mixed"."par#" p where p."id"=tbl."col$1"))"},
        {{"O", "T", {}, "O", "P", {}}, ""},
        {{"O", "T", {"A", "B"}, "O", "P", {"X"}}, ""},
    };
    for (const auto &[key, expected] : cases)
        EXPECT_EQ(violationQuery(key), QString::fromUtf8(expected)) << key.table.toStdString();
}

class DisRefTest : public quvo::test::AdminDemoTest {
protected:
    TfmDisRef &open(bool slovene = false)
    {
        logOn(slovene);
        return show(new TfmDisRef(main->windowContext()));
    }
    TfmDisRef &disRef() { return *static_cast<TfmDisRef *>(window.data()); }

    // The listed keys as "OWNER.CONSTRAINT".
    QStringList listed()
    {
        auto *list = disRef().quConsNap;
        list->FetchAll();
        QStringList out;
        for (int row = 0; row < list->RecordCount(); ++row)
            out << list->RowValue(row, list->FieldIndex("OWNER")).toString() + '.'
                       + list->RowValue(row, list->FieldIndex("CONSTRAINT_NAME")).toString();
        return out;
    }
    void select(const QString &ownerAndConstraint)
    {
        const int row = listed().indexOf(ownerAndConstraint);
        ASSERT_GE(row, 0) << ownerAndConstraint.toStdString();
        disRef().quConsNap->SetRecNo(row + 1);
        disRef().prepareViolationQuery();
    }
    // The first column of the rows Errors shows.
    QStringList orphans(int column = 0)
    {
        click("btNapake");
        EXPECT_TRUE(control<QWidget>("dbgNapake")->isVisible());
        auto *rows = disRef().quNapake;
        QStringList out;
        if (!rows->Active())
            return out;
        rows->FetchAll();
        for (int row = 0; row < rows->RecordCount(); ++row)
            out << rows->RowValue(row, column).toString();
        return out;
    }
};

TEST_F(DisRefTest, PorviksDisabledKeyShowsItsOrphanAndEnablesOnceTheOrphanIsGone)
{
    open();
    EXPECT_EQ(control<QLineEdit>("edUser")->text(), "ZELK");
    EXPECT_TRUE(listed().isEmpty());
    type("edUser", "PORVIK");
    click("btRefrNap");
    ASSERT_EQ(listed(), QStringList{"PORVIK.STOCK_MOVES_STOCK_FK"});
    EXPECT_EQ(control<QLabel>("laTabela")->text(), "PORVIK.STOCK_MOVES");
    EXPECT_EQ(control<QLabel>("laKolone")->text(), "WAREHOUSE_ID ARTICLE_ID");
    EXPECT_EQ(orphans(1), QStringList{"2"});

    click("spCapture");
    EXPECT_EQ(QApplication::clipboard()->text(),
              R"(select * from "PORVIK"."STOCK_MOVES" tbl where tbl."WAREHOUSE_ID" is not null and tbl."ARTICLE_ID" is not null and not exists (select 1 from "PORVIK"."STOCK" p where p."WAREHOUSE_ID"=tbl."WAREHOUSE_ID" and p."ARTICLE_ID"=tbl."ARTICLE_ID"))");

    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "ORA-02298", mrOk);
        click("btEnable");
    }
    EXPECT_EQ(listed(), QStringList{"PORVIK.STOCK_MOVES_STOCK_FK"}) << "read again after the failure";
    EXPECT_TRUE(control<QLabel>("laStat")->text().isEmpty());

    auto &porvik = sessionAs("PORVIK");
    run(porvik, "delete from porvik.stock_moves where warehouse_id=2 and article_id=4");
    run(porvik, "commit");
    click("btEnable");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(rows(porvik, "select status from user_constraints where constraint_name='STOCK_MOVES_STOCK_FK'"),
              "ENABLED");
}

TEST_F(DisRefTest, CrossSchemaKeysAndNullKeyColumnsWithTheOwnerBoxEmptyOrEditedAfterRefresh)
{
    auto &porvik = sessionAs("PORVIK");
    // A key on another owner's table, and a two-column key whose rows have a null column.
    run(porvik, "alter table porvik.stock disable constraint stock_article_fk");
    run(porvik, "insert into porvik.stock (warehouse_id, article_id, quantity) values (2, 999, 1)");
    run(porvik, "create table porvik.move_notes (note_id number, warehouse_id number, article_id number, "
                "constraint move_notes_stock_fk foreign key (warehouse_id, article_id) references porvik.stock (warehouse_id, article_id))");
    run(porvik, "alter table porvik.move_notes disable constraint move_notes_stock_fk");
    run(porvik, "insert into porvik.move_notes values (1, 2, null)");
    run(porvik, "insert into porvik.move_notes values (2, null, 77)");
    run(porvik, "insert into porvik.move_notes values (3, 1, 1)");
    run(porvik, "insert into porvik.move_notes values (4, 1, 55)");
    run(porvik, "commit");

    open();
    type("edUser", "");
    click("btRefrNap");
    const QStringList all = listed();
    EXPECT_TRUE(all.contains("PORVIK.STOCK_ARTICLE_FK"));
    EXPECT_TRUE(all.contains("PORVIK.MOVE_NOTES_STOCK_FK"));
    EXPECT_TRUE(all.contains("PORVIK.STOCK_MOVES_STOCK_FK"));

    select("PORVIK.STOCK_ARTICLE_FK");
    EXPECT_EQ(orphans(1), QStringList{"999"}) << "the parent is ZELK.ARTICLES";
    EXPECT_TRUE(disRef().quNapake->SQL.Text().contains(R"("ZELK"."ARTICLES")"));

    select("PORVIK.MOVE_NOTES_STOCK_FK");
    EXPECT_EQ(orphans(), QStringList{"4"}) << "rows with a null key column are never checked";

    // The owner box edited after Refresh: the listed row's owner still decides.
    type("edUser", "ZELK");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-02298", mrOk);
    click("btEnable");
    EXPECT_EQ(rows(porvik, "select status from user_constraints where constraint_name='MOVE_NOTES_STOCK_FK'"),
              "DISABLED");
    EXPECT_TRUE(listed().isEmpty()) << "Enable reads the list again with the box's owner";
}

TEST_F(DisRefTest, AFailingQueryIsShownAndTheWindowGoesOn)
{
    open();
    type("edUser", "PORVIK");
    click("btRefrNap");
    auto &porvik = sessionAs("PORVIK");
    run(porvik, "drop table porvik.stock_moves");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-00942", mrOk);
    click("btNapake");
    EXPECT_TRUE(control<QLabel>("laStat")->text().isEmpty());
    click("btRefrNap");
    EXPECT_TRUE(listed().isEmpty());
}

TEST_F(DisRefTest, SloveneTexts)
{
    open(true);
    EXPECT_EQ(window->windowTitle(), "Nevklopljeni konstrainti");
    EXPECT_EQ(control<QAbstractButton>("btNapake")->text(), "&Napake");
    EXPECT_EQ(control<QLabel>("laUser")->text(), "Lastnik:");
}

class DisTriggTest : public quvo::test::AdminDemoTest {
protected:
    TfmDisTrigg &open(bool slovene = false)
    {
        logOn(slovene);
        auto &made = show(new TfmDisTrigg(main->windowContext()));
        made.btRefreshClick();
        return made;
    }
    TfmDisTrigg &disTrigg() { return *static_cast<TfmDisTrigg *>(window.data()); }

    QStringList listed()
    {
        auto *list = disTrigg().quTrigg;
        list->FetchAll();
        QStringList out;
        for (int row = 0; row < list->RecordCount(); ++row)
            out << list->RowValue(row, list->FieldIndex("TRIGGER_NAME")).toString();
        out.sort();
        return out;
    }
    QString statuses()
    {
        return rows(*main->osOracle, "select trigger_name || '=' || status from all_triggers "
                                     "where owner='ZELK' order by trigger_name");
    }
};

TEST_F(DisTriggTest, ListsWithTheMemoSwitchesOneOrAllAndEscapeChangesNothing)
{
    run(sessionAs("ZELK"), "alter trigger zelk.audit_orders disable");
    run(sessions.back().operator*(), "alter trigger zelk.audit_partners disable");
    open();
    EXPECT_EQ(listed(), (QStringList{"AUDIT_ORDERS", "AUDIT_PARTNERS"}));
    EXPECT_FALSE(control<QWidget>("DBMemo")->isVisible());
    click("cbShowMemo");
    EXPECT_TRUE(control<QWidget>("DBMemo")->isVisible());
    disTrigg().quTrigg->SetRecNo(listed().indexOf("AUDIT_ORDERS") + 1);
    EXPECT_TRUE(control<QPlainTextEdit>("DBMemo")->toPlainText().contains("AUD_ORDERS"));

    // Escape closes the window and switches nothing, with one row or "All".
    const QString before = statuses();
    click("cbAll");
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(statuses(), before);
    window->show();

    click("cbAll");
    const QString selected = disTrigg().quTrigg->RowValue(disTrigg().quTrigg->RecNo() - 1, 2).toString();
    click("btEnable");
    EXPECT_TRUE(statuses().contains(selected + "=ENABLED"));
    EXPECT_EQ(listed().size(), 2) << "one trigger changed leaves the list as it was";

    click("btRefresh");
    EXPECT_EQ(listed().size(), 1);
    click("cbAll");
    click("btEnable");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(statuses().contains("DISABLED"));

    control<QAbstractButton>("rbEnabled")->click();
    click("btRefresh");
    EXPECT_GE(listed().size(), 3);
    click("btDisable");
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(statuses().contains("=ENABLED"));
}

TEST_F(DisTriggTest, ATriggerDroppedDuringAllStopsTheRunThere)
{
    open();
    control<QAbstractButton>("rbEnabled")->click();
    click("btRefresh");
    const QStringList enabled = [this] {
        auto *list = disTrigg().quTrigg;
        list->FetchAll();
        QStringList out;
        for (int row = 0; row < list->RecordCount(); ++row)
            out << list->RowValue(row, list->FieldIndex("TRIGGER_NAME")).toString();
        return out;
    }();
    ASSERT_GE(enabled.size(), 3);
    run(sessionAs("ZELK"), "drop trigger zelk." + enabled[1]);
    click("cbAll");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-04080", mrOk);
    click("btDisable");
    const QString now = statuses();
    EXPECT_TRUE(now.contains(enabled[0] + "=DISABLED"));
    EXPECT_TRUE(now.contains(enabled[2] + "=ENABLED")) << "the triggers after the failure stay";
    EXPECT_EQ(listed().size(), enabled.size()) << "the list is not read again";
}

TEST_F(DisTriggTest, SloveneTexts)
{
    open(true);
    EXPECT_EQ(window->windowTitle(), "Triggerji");
    EXPECT_EQ(control<QAbstractButton>("btDisable")->text(), "&Izklopi");
}

}  // namespace
