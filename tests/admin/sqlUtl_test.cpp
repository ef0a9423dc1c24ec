// The index clean-up window on a demo installation, as ZELK.
#include "adminDemo_fixture.h"

#include "admin/adminWindows.h"
#include "admin/sqlUtl.h"
#include "oracle/oracleDataSet.h"
#include "support/scriptedDialogs.h"

#include <QStackedWidget>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

class SqlUtlTest : public quvo::test::AdminDemoTest {
protected:
    TfmSQLUtl &open()
    {
        logOn();
        auto &made = show(new TfmSQLUtl(main->windowContext()));
        click("mmDropIndexes");
        return made;
    }
    TfmSQLUtl &util() { return *static_cast<TfmSQLUtl *>(window.data()); }
    QStringList listed()
    {
        auto *list = util().quDropIndexes;
        list->FetchAll();
        QStringList out;
        for (int row = 0; row < list->RecordCount(); ++row)
            out << list->RowValue(row, list->FieldIndex("OWNER")).toString() + '.'
                       + list->RowValue(row, list->FieldIndex("INDEX_NAME")).toString();
        return out;
    }
    QString indexes(const QString &owner)
    {
        return rows(sessionAs("SYSTEM"), "select index_name from all_indexes where owner='" + owner
                                             + "' order by index_name");
    }
};

TEST_F(SqlUtlTest, ListsIndexesThatBackNoKeyWithPrefixFilters)
{
    // A key enforced by an index of another name is not offered either.
    auto &zelk = sessionAs("ZELK");
    run(zelk, "create table zelk.key_notes (note_id number, note varchar2(20))");
    run(zelk, "create unique index zelk.notes_key_ix on zelk.key_notes (note_id)");
    run(zelk, "alter table zelk.key_notes add constraint notes_pk primary key (note_id) using index zelk.notes_key_ix");
    open();
    EXPECT_EQ(control<QStackedWidget>("pcUtil")->currentWidget(), control<QWidget>("tsDrop"));
    EXPECT_EQ(control<QLineEdit>("edOwner")->text(), "ZELK");
    click("btRefresh");
    EXPECT_EQ(listed(), (QStringList{"ZELK.LOGIN_LOG_DATE_I", "ZELK.ORDERS_DATE_I", "ZELK.ORDERS_PARTNER_I",
                                     "ZELK.ORDER_ITEMS_ARTICLE_I", "ZELK.PR107PAR_ATTR_I",
                                     "ZELK.QUVOSEMAPHOR_CONN_I"}));
    type("edIdxFilter", "ORDERS_");
    click("btRefresh");
    EXPECT_EQ(listed(), (QStringList{"ZELK.ORDERS_DATE_I", "ZELK.ORDERS_PARTNER_I"}));
    type("edIdxFilter", "");
    type("edTabFilter", "ORDER_I");
    click("btRefresh");
    EXPECT_EQ(listed(), QStringList{"ZELK.ORDER_ITEMS_ARTICLE_I"});
    type("edTabFilter", "");
    type("edOwner", "");
    click("btRefresh");
    EXPECT_TRUE(listed().contains("PORVIK.STOCK_MOVES_DATE_I"));
    EXPECT_FALSE(listed().contains("ZELK.NOTES_KEY_IX"));
}

TEST_F(SqlUtlTest, DropsEveryListedIndexOfTheListedOwnerOnYesOnly)
{
    open();
    type("edOwner", "PORVIK");
    click("btRefresh");
    const QStringList porvik = listed();
    ASSERT_FALSE(porvik.isEmpty());
    const QString before = indexes("PORVIK");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "Are you sure", mrNo);
        click("btDrop");
    }
    EXPECT_EQ(indexes("PORVIK"), before);
    // The owner box edited after Refresh: the listed rows still name their owner.
    type("edOwner", "ZELK");
    const QString zelkBefore = indexes("ZELK");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "Are you sure", mrYes);
        click("btDrop");
    }
    for (const QString &index : porvik)
        EXPECT_FALSE(indexes("PORVIK").contains(index.section('.', 1))) << index.toStdString();
    EXPECT_EQ(indexes("ZELK"), zelkBefore);
    EXPECT_EQ(listed(), porvik) << "the list is not read again";
}

TEST_F(SqlUtlTest, StopsAtTheFirstIndexThatCannotBeDropped)
{
    open();
    click("btRefresh");
    const QStringList zelk = listed();
    ASSERT_GE(zelk.size(), 3);
    run(sessionAs("ZELK"), "drop index " + zelk[1]);
    DialogScript dialogs;
    dialogs->expect(DialogKind::Confirmation, "Are you sure", mrYes);
    dialogs->expect(DialogKind::Error, "ERROR ON DELETING INDEX :" + zelk[1].section('.', 1), mrOk);
    click("btDrop");
    const QString left = indexes("ZELK");
    EXPECT_FALSE(left.contains(zelk[0].section('.', 1)));
    EXPECT_TRUE(left.contains(zelk[2].section('.', 1)));
}

TEST_F(SqlUtlTest, TheHiddenEntryStaysDisabledAndTheRegistryOpensTheWindow)
{
    logOn();
    registerAdminWindows(*main);
    QAction *entry = main->findChild<QAction *>("mmSQLUtil");
    ASSERT_NE(entry, nullptr);
    EXPECT_FALSE(entry->isEnabled());
    EXPECT_FALSE(entry->isVisible());
    for (const char *action : {"mmSQLUtil", "mmConstraints", "mmSearchfordisabledtriggers", "mmLongLogin",
                               "mmPipe", "mmShowOraclesfile"}) {
        QWidget *opened = main->openToolWindow(action);
        EXPECT_NE(opened, nullptr) << action;
        delete opened;
    }
}

}  // namespace
