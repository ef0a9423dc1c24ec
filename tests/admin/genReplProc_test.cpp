// The replace-procedure generator: its replace list lines, column rules and block, and the
// window on a demo installation as ZELK changing the references to a partner's key.
#include "adminDemo_fixture.h"

#include "admin/genReplProc.h"
#include "admin/replaceList.h"
#include "common/textFile.h"
#include "support/scriptedDialogs.h"

#include <QFile>
#include <QListWidget>
#include <QTableWidget>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

TEST(ReplaceList, ReadsLinesAsTheSignAndThreeWords)
{
    struct Case {
        const char *line;
        bool removed;
        ColumnRef ref;
    } cases[] = {
        {"-ZELK ORDERS PARTNER_ID", true, {"ZELK", "ORDERS", "PARTNER_ID"}},
        {"+PORVIK STOCK ARTICLE_ID  ", false, {"PORVIK", "STOCK", "ARTICLE_ID"}},
        {"- ZELK ORDERS PARTNER_ID", true, {"", "ZELK", "ORDERS PARTNER_ID"}},
        {"*A B C", false, {"A", "B", "C"}},
        {"+A   B C", false, {"A", "B", "C"}},
        {"+ONLY", false, {"ONLY", "", ""}},
    };
    for (const auto &[line, removed, ref] : cases) {
        const RplLine parsed = parseRplLine(QString::fromLatin1(line));
        EXPECT_EQ(parsed.removed, removed) << line;
        EXPECT_EQ(parsed.ref, ref) << line << " -> [" << parsed.ref.owner.toStdString() << "|"
                                   << parsed.ref.table.toStdString() << "|"
                                   << parsed.ref.column.toStdString() << "]";
    }
    const QList<ColumnRef> removed{{"ZELK", "ORDERS", "PARTNER_ID"}, {"", "GONE", "X"}};
    const QList<ColumnRef> added{{"ELK", "NOTES", "PARTNER_ID"}};
    const QStringList lines = rplLines(removed, added);
    EXPECT_EQ(lines, (QStringList{"-ZELK ORDERS PARTNER_ID", "+ELK NOTES PARTNER_ID"}));
    for (const QString &line : lines)
        EXPECT_EQ(parseRplLine(line).ref, line.startsWith('-') ? removed[0] : added[0]);
}

TEST(ReplaceList, BlockOwnersTypesAndFileNames)
{
    EXPECT_EQ(replaceBlock("VARCHAR2", "5", "'AAAAA'", "'BBBBB'",
                           {{"ZELK", "ORDERS", "CODE"}, {"", "ORDERS", "DELETED"}, {"ELK", "T", "C"}}),
              (QStringList{"DECLARE", "  stariNiz VARCHAR2(5):='AAAAA';", "  noviNiz  VARCHAR2(5):='BBBBB';",
                           "BEGIN", "    update ZELK.ORDERS set CODE=NoviNiz where CODE=stariNiz;",
                           "    update ELK.T set C=NoviNiz where C=stariNiz;", "END;"}));
    EXPECT_EQ(ownersList(" ZELK", "ELK, PORVIK ,,"), "ZELK,ELK,PORVIK");
    EXPECT_EQ(ownersList("ZELK", ""), "ZELK");
    struct TypeCase {
        const char *key, *column;
        bool accepted;
    } types[] = {{"CHAR", "VARCHAR2", true}, {"VARCHAR2", "CHAR", true}, {"CHAR", "NUMBER", false},
                 {"NUMBER", "NUMBER", true}, {"NUMBER", "VARCHAR2", false}, {"DATE", "DATE", true}};
    for (const auto &[key, column, accepted] : types)
        EXPECT_EQ(typeAccepted(key, column), accepted) << key << " " << column;
    EXPECT_EQ(replaceFileStem("ZELK", "A/B..C"), "ZELK_A_B__C");
    EXPECT_EQ(replaceFileStem("Z$#", "T 1"), "Z$#_T_1");
}

class GenReplProcTest : public quvo::test::AdminDemoTest {
protected:
    void SetUp() override
    {
        AdminDemoTest::SetUp();
        auto &system = sessionAs("SYSTEM");
        run(system, "create user elk identified by " + test::kDemoPassword);
        run(system, "grant connect, resource, unlimited tablespace to elk");
        auto &elk = sessionAs("ELK");
        run(elk, "create table elk.notes (note_id number(10), partner_id number(10))");
        run(elk, "insert into elk.notes values (1, 1)");
        run(elk, "grant select on elk.notes to zelk");
        run(elk, "commit");
        auto &porvik = sessionAs("PORVIK");
        run(porvik, "create table porvik.contacts (contact_id number(10), partner_id number(10), "
                    "partner_code varchar2(10), partner_ref number(10))");
        run(porvik, "insert into porvik.contacts values (1, 1, 'P1', 1)");
        run(porvik, "grant select, update on porvik.contacts to zelk");
        run(porvik, "commit");
        logOn();
        main->settings().currReplaceDir = files.path();
    }
    TfmGenReplProc &open()
    {
        auto &made = show(new TfmGenReplProc(main->windowContext()));
        type("edTabela", "PARTNERS");
        made.edTabelaExit();
        return made;
    }
    TfmGenReplProc &gen() { return *static_cast<TfmGenReplProc *>(window.data()); }
    QStringList grid()
    {
        auto *table = control<QTableWidget>("sgTab");
        QStringList out;
        for (int row = 0; row < table->rowCount(); ++row)
            out << table->item(row, 0)->text() + '.' + table->item(row, 1)->text() + '.'
                       + table->item(row, 2)->text();
        return out;
    }
    void selectRow(const QString &entry)
    {
        const int row = grid().indexOf(entry);
        ASSERT_GE(row, 0) << entry.toStdString();
        control<QTableWidget>("sgTab")->selectRow(row);
    }
    QTemporaryDir files;
};

TEST_F(GenReplProcTest, ListsTheKeysReferencesAndSameNamedColumnsOfWholeOwnerNames)
{
    open();
    EXPECT_EQ(control<QLineEdit>("edPolje")->text(), "PARTNER_ID");
    EXPECT_EQ(control<QLineEdit>("edPK")->text(), "PARTNERS_PK");
    EXPECT_EQ(control<QLineEdit>("edType")->text(), "NUMBER");
    EXPECT_EQ(control<QLineEdit>("edLength")->text(), "10");
    click("btRefresh");
    EXPECT_EQ(grid(), QStringList{"ZELK.ORDERS.PARTNER_ID"}) << "ELK is not ZELK";
    type("edLastniki", "PORVIK, ELK");
    click("btRefresh");
    EXPECT_EQ(grid(), (QStringList{"ELK.NOTES.PARTNER_ID", "PORVIK.CONTACTS.PARTNER_ID", "ZELK.ORDERS.PARTNER_ID"}));

    // A table without a key.
    type("edTabela", "NOTES");
    type("edLastnik", "ELK");
    gen().edTabelaExit();
    EXPECT_EQ(control<QLineEdit>("edPK")->text(), "******");
    EXPECT_EQ(control<QLineEdit>("edPolje")->text(), "*****");
    EXPECT_EQ(control<QLineEdit>("edLength")->text(), "6");
}

TEST_F(GenReplProcTest, EditsTheListKeepsItInTheReplaceFileAndWritesABlockThatChangesTheReferences)
{
    open();
    type("edLastniki", "PORVIK,ELK");
    click("btRefresh");
    selectRow("ELK.NOTES.PARTNER_ID");
    click("spDelete");
    EXPECT_FALSE(grid().contains("ELK.NOTES.PARTNER_ID"));

    click("spInsert");
    EXPECT_TRUE(control<QWidget>("spSaveInsert")->isEnabled());
    auto *table = control<QTableWidget>("sgTab");
    const int last = table->rowCount() - 1;
    table->item(last, 0)->setText("PORVIK");
    table->item(last, 1)->setText("CONTACTS");
    table->item(last, 2)->setText("PARTNER_REF");
    click("spSaveInsert");
    EXPECT_FALSE(control<QWidget>("spSaveInsert")->isEnabled());

    // Similar columns by pattern; the listed and removed ones are not offered.
    type("edFilter", "partner%");
    click("btDodat");
    auto *offered = control<QListWidget>("cbDodatno");
    QStringList items;
    for (int i = 0; i < offered->count(); ++i)
        items << offered->item(i)->text();
    EXPECT_TRUE(items.isEmpty()) << items.join(',').toStdString();
    EXPECT_FALSE(control<QWidget>("paDodatno")->isVisible());
    click("spSave");
    const TextFileContent saved = readTextFile(files.filePath("ZELK_PARTNERS.rpl"));
    EXPECT_EQ(saved.lines, (QStringList{"-ELK NOTES PARTNER_ID", "+PORVIK CONTACTS PARTNER_REF"}));
    EXPECT_EQ(saved.lineEnd, LineEnd::CrLf);

    // Read back on leaving the table edit; Refresh keeps both hand changes.
    gen().aIzbMinus.clear();
    gen().aIzbPlus.clear();
    gen().edTabelaExit();
    click("btRefresh");
    EXPECT_EQ(grid(), (QStringList{"PORVIK.CONTACTS.PARTNER_ID", "ZELK.ORDERS.PARTNER_ID",
                                   "PORVIK.CONTACTS.PARTNER_REF"}));

    type("edOldNiz", "1");
    type("edNewNiz", "9001");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "ZELK_PARTNERS.sql  IS CREATED !", mrOk);
        click("btPripraviProc");
    }
    const TextFileContent block = readTextFile(files.filePath("ZELK_PARTNERS.sql"));
    EXPECT_EQ(block.encoding, TextEncoding::Utf8) << "plain ASCII reads as UTF-8";
    auto &zelk = sessionAs("ZELK");
    run(zelk, "insert into zelk.partners (partner_id, name) select 9001, name || ' (new)' from zelk.partners where partner_id = 1");
    run(zelk, block.lines.join('\n'));
    run(zelk, "commit");
    EXPECT_EQ(rows(zelk, "select count(*) from zelk.orders where partner_id = 1"), "0");
    EXPECT_NE(rows(zelk, "select count(*) from zelk.orders where partner_id = 9001"), "0");
    EXPECT_EQ(rows(zelk, "select partner_id || ',' || partner_ref from porvik.contacts"), "9001,9001");
    EXPECT_EQ(rows(sessionAs("ELK"), "select partner_id from elk.notes"), "1");
}

TEST_F(GenReplProcTest, SimilarColumnsAreOfferedAndTransferred)
{
    open();
    type("edLastniki", "PORVIK");
    click("btRefresh");
    type("edFilter", "partner%");
    click("btDodat");
    auto *offered = control<QListWidget>("cbDodatno");
    ASSERT_EQ(offered->count(), 1);
    EXPECT_EQ(offered->item(0)->text(), "PORVIK CONTACTS PARTNER_REF") << "same type and length only";
    offered->item(0)->setCheckState(Qt::Checked);
    click("spPrenos");
    EXPECT_TRUE(grid().contains("PORVIK.CONTACTS.PARTNER_REF"));
    EXPECT_EQ(control<QLineEdit>("edFilter")->text(), "%");
    EXPECT_FALSE(control<QWidget>("paDodatno")->isVisible());
}

}  // namespace
