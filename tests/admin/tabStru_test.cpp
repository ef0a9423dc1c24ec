// The table-structure window offscreen on a demo installation: search, every page, the pop-up
// repairs, the foreign-key scripts, a database link, the DATA page and the saved selection;
// and the content and reference windows as the window registry gives them.
#include "admin/tabStru.h"

#include "admin/adminWindows.h"
#include "app/Main.h"
#include "common/iniFile.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleDataSet.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

QStringList treeLines(const QTreeWidget *tree)
{
    QStringList lines;
    std::function<void(QTreeWidgetItem *, const QString &)> walk = [&](QTreeWidgetItem *item, const QString &indent) {
        lines.append(indent + item->text(0));
        for (int child = 0; child < item->childCount(); ++child)
            walk(item->child(child), indent + u"  "_qs);
    };
    for (int index = 0; index < tree->topLevelItemCount(); ++index)
        walk(tree->topLevelItem(index), {});
    return lines;
}

class TabStruTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = test::demoMainWindow();
        main->settings().currOwner = u"zelk"_qs;
        main->settings().currCommentsFile = m_settings.path() + u'/';
        registerAdminWindows(*main);
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        LocalDbTest::TearDown();
    }

    TfmTableStru &open(bool slovene = false)
    {
        main->settings().currLanguage = slovene ? u"SLO"_qs : u"ENG"_qs;
        window = new TfmTableStru(main->windowContext());
        window->resize(1100, 650);
        window->show();
        return *window;
    }

    template <typename T>
    T *control(const char *name)
    {
        return test::namedControl<T>(window, name);
    }

    void search(const QString &owner, const QString &table)
    {
        control<QComboBox>("cbUser")->setEditText(owner);
        control<QLineEdit>("edTabela")->setText(table);
        control<QPushButton>("btStru")->click();
    }

    void showPage(const char *page) { control<QTabWidget>("pcTable")->setCurrentWidget(control<QWidget>(page)); }

    QStringList gridRows(const char *name)
    {
        auto *grid = control<QTableWidget>(name);
        QStringList rows;
        for (int row = 0; row < grid->rowCount(); ++row) {
            QStringList cells;
            for (int column = 0; column < grid->columnCount(); ++column)
                cells.append(grid->item(row, column) ? grid->item(row, column)->text() : QString());
            rows.append(cells.join(u'|'));
        }
        return rows;
    }

    QString constraintStatus(const QString &owner, const QString &name)
    {
        return scalar(*main->osOracle, u"select status||' '||delete_rule from all_constraints where owner='"_qs + owner
                                           + u"' and constraint_name='"_qs + name + u'\'')
            .toString();
    }

    bool tabShown(const char *page)
    {
        auto *tabs = control<QTabWidget>("pcTable");
        return tabs->isTabVisible(tabs->indexOf(control<QWidget>(page)));
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            window->grab().save(folder + u'/' + name + u".png"_qs);
    }

    std::unique_ptr<TfmMain> main;
    QPointer<TfmTableStru> window;
};

TEST_F(TabStruTest, SearchAndEveryPageOfATable)
{
    for (const bool slovene : {false, true}) {
        TfmTableStru &stru = open(slovene);
        auto *owners = control<QComboBox>("cbUser");
        EXPECT_EQ(owners->itemText(0), u"ZELK"_qs);
        EXPECT_EQ(owners->itemText(1), u"PORVIK"_qs);
        EXPECT_EQ(owners->findText(u"ZELK"_qs), 0) << "each built-in schema once";
        EXPECT_EQ(owners->currentText(), u"ZELK"_qs);
        search(u"ZELK"_qs, u"ART"_qs);
        EXPECT_EQ(stru.currTableName, u"ARTICLES"_qs);
        EXPECT_EQ(control<QLabel>("laCurrTable")->text(), u"ARTICLES"_qs);
        const QString lang = slovene ? u"slo"_qs : u"eng"_qs;
        screenshot(u"tabStru_tables_"_qs + lang);
        showPage("TabColumns");
        const QStringList columns = gridRows("sgColumns");
        ASSERT_EQ(columns.size(), 5);
        EXPECT_TRUE(columns.at(0).startsWith(u" |ARTICLE_ID|NUMBER|"_qs)) << columns.at(0).toStdString();
        EXPECT_TRUE(columns.at(1).startsWith(u" |CODE|VARCHAR2|"_qs)) << columns.at(1).toStdString();
        screenshot(u"tabStru_columns_"_qs + lang);
        showPage("tabIndexs");
        EXPECT_TRUE(gridRows("sgIndex").contains(u"ARTICLES_PK|ARTICLE_ID"_qs)) << gridRows("sgIndex").join(u';').toStdString();
        screenshot(u"tabStru_indexes_"_qs + lang);
        showPage("tabConstr");
        const QStringList constraints = gridRows("sgConstraint");
        EXPECT_TRUE(constraints.contains(u"ARTICLES_PK|ARTICLE_ID|PK|ENABLED"_qs)) << constraints.join(u';').toStdString();
        EXPECT_TRUE(constraints.contains(u"ARTICLES_PRICE_CK|PRICE >= 0|Cons.|ENABLED"_qs));
        screenshot(u"tabStru_constraints_"_qs + lang);
        showPage("tabDep");
        const QStringList dependencies = treeLines(control<QTreeWidget>("tvDep"));
        ASSERT_FALSE(dependencies.isEmpty());
        EXPECT_EQ(dependencies.first(), u"ARTICLES_PK (ZELK)   ARTICLE_ID"_qs);
        EXPECT_TRUE(dependencies.contains(u"  ORDER_ITEMS"_qs)) << dependencies.join(u';').toStdString();
        EXPECT_TRUE(dependencies.contains(u"  STOCK"_qs)) << "referenced from another schema";
        screenshot(u"tabStru_dependencies_"_qs + lang);
        showPage("tabData");
        EXPECT_EQ(stru.dataSet().RecordCount(), 4);
        screenshot(u"tabStru_data_"_qs + lang);
        showPage("tabRef");
        EXPECT_TRUE(treeLines(control<QTreeWidget>("tvRef")).isEmpty());
        search(u"ZELK"_qs, u"ORDER_ITEMS"_qs);
        EXPECT_EQ(stru.currTableName, u"ORDER_ITEMS"_qs);
        showPage("tabRef");
        const QStringList references = treeLines(control<QTreeWidget>("tvRef"));
        EXPECT_TRUE(references.contains(u"  ARTICLES_PK   ARTICLES (ZELK)  ARTICLE_ID"_qs)) << references.join(u';').toStdString();
        EXPECT_TRUE(references.contains(u"  ORDERS_PK   ORDERS (ZELK)  ORDER_ID"_qs));
        screenshot(u"tabStru_references_"_qs + lang);
        search(u"ZELK"_qs, u"ORDERS"_qs);
        showPage("tabTrigg");
        auto *triggers = control<QTableView>("dbgTrigger");
        ASSERT_EQ(triggers->model()->rowCount(), 1);
        EXPECT_EQ(triggers->model()->index(0, 0).data().toString(), u"AUDIT_ORDERS"_qs);
        EXPECT_FALSE(control<QPlainTextEdit>("DBMemo1")->toPlainText().isEmpty());
        screenshot(u"tabStru_triggers_"_qs + lang);
        search(u"PORVIK"_qs, u"STOCK"_qs);
        control<QLineEdit>("edTabela")->setText(u"ARTICLES"_qs);
        showPage("tabView");
        EXPECT_TRUE(stru.p_viewAll);
        auto *views = control<QTableView>("dbgViews");
        ASSERT_EQ(views->model()->rowCount(), 1);
        EXPECT_TRUE(control<QPlainTextEdit>("DBMemo2")->toPlainText().contains(u"ARTICLES"_qs, Qt::CaseInsensitive));
        screenshot(u"tabStru_views_"_qs + lang);
        showPage("tabEnDis");
        screenshot(u"tabStru_endis_"_qs + lang);
        control<QCheckBox>("cbCol")->click();
        control<QLineEdit>("edKolona")->setText(u"ARTICLE"_qs);
        control<QLineEdit>("edTabela")->setText(QString());
        search(u"PORVIK"_qs, QString());
        auto *columnGrid = control<QTableView>("dbgKolone");
        EXPECT_TRUE(columnGrid->isVisible());
        EXPECT_EQ(columnGrid->model()->rowCount(), 3) << "STOCK, STOCK_MOVES and the view V_STOCK";
        screenshot(u"tabStru_columnSearch_"_qs + lang);
        control<QComboBox>("cbDBLink")->setCurrentIndex(1);
        screenshot(u"tabStru_link_"_qs + lang);
        delete window.data();
    }
}

TEST_F(TabStruTest, TablesEntryOpensANewWindowEachTime)
{
    QPointer<QWidget> first = main->openToolWindow(u"mmTabStru"_qs);
    QPointer<QWidget> second = main->openToolWindow(u"mmTabStru"_qs);
    ASSERT_TRUE(qobject_cast<TfmTableStru *>(first.data()));
    ASSERT_TRUE(qobject_cast<TfmTableStru *>(second.data()));
    EXPECT_NE(first, second);
    first->close();
    second->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "frees itself on closing";
}

TEST_F(TabStruTest, SamePageForTheSameTableIsNotReadAgainRefreshIs)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    showPage("tabConstr");
    ASSERT_FALSE(gridRows("sgConstraint").isEmpty());
    control<QTableWidget>("sgConstraint")->setRowCount(0);
    showPage("tabIndexs");
    showPage("tabConstr");
    EXPECT_TRUE(gridRows("sgConstraint").isEmpty());
    stru.btRefreshClick();
    EXPECT_FALSE(gridRows("sgConstraint").isEmpty());
}

TEST_F(TabStruTest, DictionaryFailureKeepsThePageAndReadsAgainLater)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    showPage("tabConstr");
    const QStringList before = gridRows("sgConstraint");
    ASSERT_FALSE(before.isEmpty());
    exec(*main->osOracle, u"begin sys.localdb_test.inject_fault('ALL_CONSTRAINTS con', 1013); end;"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"ORA-01013"_qs, mrOk);
        stru.btRefreshClick();
    }
    EXPECT_EQ(gridRows("sgConstraint"), before);
    showPage("tabIndexs");
    control<QTableWidget>("sgConstraint")->setRowCount(0);
    showPage("tabConstr");
    EXPECT_EQ(gridRows("sgConstraint"), before) << "read again after the failure";
}

TEST_F(TabStruTest, ViewsWithoutTheSearchFunctionListTheOwnersViews)
{
    exec(*main->osOracle, u"drop package zelk.pckQuvoMemo"_qs);
    TfmTableStru &stru = open();
    EXPECT_FALSE(stru.p_viewAll);
    search(u"ZELK"_qs, u"ORDERS"_qs);
    showPage("tabView");
    auto *views = control<QTableView>("dbgViews");
    EXPECT_EQ(views->model()->rowCount(), 2) << "V_OPEN_ORDERS and V_ORDER_TOTALS";
}

TEST_F(TabStruTest, PopupRepairsChangeTheServerAndShowErrors)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    showPage("tabConstr");
    const int check = int(gridRows("sgConstraint").indexOf(u"ARTICLES_PRICE_CK|PRICE >= 0|Cons.|ENABLED"_qs));
    ASSERT_GE(check, 0);
    stru.switchConstraint(check);
    EXPECT_EQ(gridRows("sgConstraint").at(check), u"ARTICLES_PRICE_CK|PRICE >= 0|Cons.|DISABLED"_qs);
    EXPECT_EQ(constraintStatus(u"ZELK"_qs, u"ARTICLES_PRICE_CK"_qs), u"DISABLED "_qs);
    stru.switchConstraint(check);
    EXPECT_EQ(constraintStatus(u"ZELK"_qs, u"ARTICLES_PRICE_CK"_qs), u"ENABLED "_qs);

    showPage("tabIndexs");
    const int primary = int(gridRows("sgIndex").indexOf(u"ARTICLES_PK|ARTICLE_ID"_qs));
    ASSERT_GE(primary, 0);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"ORA-02429"_qs, mrOk);
        stru.dropIndex(primary);
    }
    EXPECT_EQ(gridRows("sgIndex").at(primary), u"ARTICLES_PK|ARTICLE_ID"_qs);

    search(u"ZELK"_qs, u"ORDERS"_qs);
    showPage("tabTrigg");
    stru.switchTrigger(false);
    EXPECT_EQ(scalar(*main->osOracle, u"select status from all_triggers where trigger_name='AUDIT_ORDERS'"_qs),
              u"DISABLED"_qs);
    stru.switchTrigger(true);
    EXPECT_EQ(scalar(*main->osOracle, u"select status from all_triggers where trigger_name='AUDIT_ORDERS'"_qs),
              u"ENABLED"_qs);
}

TEST_F(TabStruTest, ForeignKeyScriptsInBothModes)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    showPage("tabEnDis");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"ZELK_ARTICLES.SQL!"_qs, mrOk);
        stru.btPrepareClick();
        screenshot(u"tabStru_endisPrepared_eng"_qs);
        dialogs->expect(DialogKind::Information, u"Disable References  SUCCESFULL"_qs, mrOk);
        control<QPushButton>("btDisable")->click();
    }
    const QString takeAway = control<QPlainTextEdit>("meBrisi")->toPlainText();
    EXPECT_TRUE(takeAway.contains(u"alter table \"PORVIK\".\"STOCK\" disable constraint \"STOCK_ARTICLE_FK\""_qs))
        << takeAway.toStdString();
    EXPECT_TRUE(takeAway.contains(u"alter table \"ZELK\".\"ORDER_ITEMS\" disable constraint \"ORDER_ITEMS_ARTICLE_FK\""_qs));
    EXPECT_EQ(takeAway.count(u"\n/"_qs), takeAway.count(u"disable constraint"_qs)) << "each statement followed by /";
    EXPECT_EQ(constraintStatus(u"PORVIK"_qs, u"STOCK_ARTICLE_FK"_qs), u"DISABLED NO ACTION"_qs);
    EXPECT_EQ(constraintStatus(u"ZELK"_qs, u"ORDER_ITEMS_ARTICLE_FK"_qs), u"DISABLED NO ACTION"_qs);
    EXPECT_FALSE(control<QPushButton>("btPrepare")->isEnabled());
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"Enable References  SUCCESFULL"_qs, mrOk);
        control<QPushButton>("btEnable")->click();
    }
    EXPECT_EQ(constraintStatus(u"PORVIK"_qs, u"STOCK_ARTICLE_FK"_qs), u"ENABLED NO ACTION"_qs);
    EXPECT_EQ(constraintStatus(u"ZELK"_qs, u"ORDER_ITEMS_ARTICLE_FK"_qs), u"ENABLED NO ACTION"_qs);
    EXPECT_TRUE(QFile::exists(m_settings.path() + u"/ZELK_ARTICLES.SQL"_qs));

    search(u"ZELK"_qs, u"ORDERS"_qs);
    control<QCheckBox>("cbDrop")->click();
    EXPECT_EQ(control<QPushButton>("btDisable")->text(), u"Drop References"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"ZELK_ORDERS.SQL!"_qs, mrOk);
        stru.btPrepareClick();
        dialogs->expect(DialogKind::Information, u"Drop References  SUCCESFULL"_qs, mrOk);
        control<QPushButton>("btDisable")->click();
        EXPECT_EQ(scalar(*main->osOracle, u"select count(*) from all_constraints where constraint_name='ORDER_ITEMS_ORDER_FK'"_qs)
                      .toInt(),
                  0);
        dialogs->expect(DialogKind::Information, u"Create References  SUCCESFULL"_qs, mrOk);
        control<QPushButton>("btEnable")->click();
    }
    EXPECT_EQ(constraintStatus(u"ZELK"_qs, u"ORDER_ITEMS_ORDER_FK"_qs), u"ENABLED CASCADE"_qs);

    // The disabled key over its violating row is left as it is.
    search(u"PORVIK"_qs, u"STOCK"_qs);
    control<QCheckBox>("cbDrop")->click();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"PORVIK_STOCK.SQL!"_qs, mrOk);
        stru.btPrepareClick();
        dialogs->expect(DialogKind::Information, u"Disable References  "_qs, mrOk);
        control<QPushButton>("btDisable")->click();
    }
    EXPECT_TRUE(control<QPlainTextEdit>("meBrisi")->toPlainText().isEmpty());
    EXPECT_EQ(constraintStatus(u"PORVIK"_qs, u"STOCK_MOVES_STOCK_FK"_qs), u"DISABLED NO ACTION"_qs);
}

TEST_F(TabStruTest, ScriptLineThatFailsMakesTheRunUnsuccessful)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, u"ZELK_ARTICLES.SQL!"_qs, mrOk);
        stru.btPrepareClick();
    }
    auto *script = control<QPlainTextEdit>("meBrisi");
    script->setPlainText(u"alter table zelk.nothing disable constraint x\n/\n"_qs + script->toPlainText());
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, u"alter table zelk.nothing disable constraint x\r\nORA-00942"_qs, mrOk);
    dialogs->expect(DialogKind::Information, u"Disable References  UNSUCCESFULL"_qs, mrOk);
    control<QPushButton>("btDisable")->click();
    EXPECT_EQ(constraintStatus(u"PORVIK"_qs, u"STOCK_ARTICLE_FK"_qs), u"DISABLED NO ACTION"_qs);
}

TEST_F(TabStruTest, DatabaseLinkHidesPagesAndTakesTheLinkUser)
{
    open();
    auto *links = control<QComboBox>("cbDBLink");
    ASSERT_EQ(links->findText(u"KELMAR"_qs), 1);
    links->setCurrentIndex(1);
    EXPECT_EQ(control<QComboBox>("cbUser")->currentText(), u"KELMAR_LINK"_qs);
    for (const char *page : {"tabConstr", "tabDep", "tabEnDis", "tabRef", "tabView"})
        EXPECT_FALSE(tabShown(page)) << page;
    EXPECT_TRUE(tabShown("tabIndexs"));
    screenshot(u"tabStru_link_eng"_qs);
    search(u"ZELK"_qs, u"ZGODOVINA"_qs);
    EXPECT_EQ(window->currTableName, u"ZGODOVINA"_qs);
    showPage("tabIndexs");
    EXPECT_TRUE(gridRows("sgIndex").contains(u"ZGODOVINA_PK|ZGODOVINA_ID"_qs));
    links->setCurrentIndex(0);
    EXPECT_TRUE(tabShown("tabRef"));
    EXPECT_TRUE(control<QComboBox>("cbUser")->currentText().isEmpty());
}

TEST_F(TabStruTest, DataPageFilterTitleClickAndCommittedEdit)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    stru.dbgTablesCellClick();
    EXPECT_EQ(control<QTabWidget>("pcTable")->currentWidget(), control<QWidget>("tabData"));
    EXPECT_TRUE(window->windowTitle().startsWith(u"ARTICLES  (ZELK@LOCAL)"_qs));
    oracle::TOracleDataSet &data = stru.dataSet();
    EXPECT_EQ(data.SQL.Text(), u"SELECT XX.*,ROWID FROM ZELK.ARTICLES XX"_qs);
    EXPECT_EQ(data.RecordCount(), 4);
    screenshot(u"tabStru_data_eng"_qs);

    auto *filter = control<QLineEdit>("edFilter");
    filter->setText(u"WHERE "_qs);
    stru.btWhereClick();
    EXPECT_EQ(data.RecordCount(), 4) << "the box's WHERE alone filters nothing";
    filter->setText(u"where name like 'Sugar%'"_qs);
    stru.btWhereClick();
    EXPECT_EQ(filter->text(), u"WHERE NAME LIKE 'Sugar%'"_qs);
    ASSERT_EQ(data.RecordCount(), 1);
    stru.dataTitleClick(data.FieldIndex(u"PRICE"_qs));
    EXPECT_EQ(filter->text(), u"WHERE NAME LIKE 'Sugar%'  AND PRICE="_qs);
    stru.dataTitleClick(data.FieldIndex(u"NAME"_qs));
    EXPECT_TRUE(control<QPlainTextEdit>("dbCelMemo")->isVisible());
    EXPECT_EQ(control<QPlainTextEdit>("dbCelMemo")->toPlainText(), u"Sugar 1 kg"_qs);
    stru.dataTitleClick(0);
    EXPECT_FALSE(control<QPlainTextEdit>("dbCelMemo")->isVisible());

    filter->setText(u"where price >"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"Line : 2  Pos:"_qs, mrOk);
        stru.btWhereClick();
    }
    filter->setText(u"where code = 'SG-002'"_qs);
    stru.btWhereClick();
    ASSERT_EQ(data.RecordCount(), 1);
    data.Edit();
    data.FieldByName(u"PRICE"_qs).SetValue(1.15);
    data.Post();
    oracle::TOracleSession &other = logOn(u"PORVIK"_qs, kDemoPassword);
    EXPECT_EQ(scalar(other, u"select price from zelk.articles where code='SG-002'"_qs).toDouble(), 1.15);
    EXPECT_FALSE(main->osOracle->InTransaction());
}

// A filter that brings other rows fits the columns to them: the note of the row found shows
// whole, as it would had the table been opened on that row.
TEST_F(TabStruTest, DataPageColumnsAreFittedAgainAfterAFilter)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ORDERS"_qs);
    stru.dbgTablesCellClick();
    oracle::TOracleDataSet &data = stru.dataSet();
    auto *grid = control<QTableView>("dbgData");
    const int note = data.FieldIndex(u"NOTE"_qs);
    const QString text = u"Deliver before noon"_qs;
    const auto enter = [&](const QString &filter) {
        auto *box = control<QLineEdit>("edFilter");
        box->selectAll();
        QTest::keyClicks(box, filter);
        QTest::mouseClick(control<QPushButton>("btWhere"), Qt::LeftButton);
    };
    enter(u"where note is null"_qs);
    ASSERT_EQ(data.RecordCount(), 2);
    EXPECT_LT(grid->columnWidth(note), grid->fontMetrics().horizontalAdvance(text));
    enter(u"where order_id = 2"_qs);
    ASSERT_EQ(data.RecordCount(), 1);
    EXPECT_GE(grid->columnWidth(note), grid->fontMetrics().horizontalAdvance(text) + 4);
    screenshot(u"tabStru_data_filtered_eng"_qs);
}

// At its own width the window shows every page's tab, in either language.
TEST_F(TabStruTest, EveryTabShowsAtTheWindowsOwnWidth)
{
    for (const bool slovene : {false, true}) {
        main->settings().currLanguage = slovene ? u"SLO"_qs : u"ENG"_qs;
        QPointer<TfmTableStru> own = new TfmTableStru(main->windowContext());
        own->show();
        QCoreApplication::processEvents();
        const QTabBar *tabs = test::namedControl<QTabWidget>(own, "pcTable")->tabBar();
        EXPECT_LE(tabs->tabRect(tabs->count() - 1).right(), tabs->width()) << (slovene ? "SLO" : "ENG");
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        if (!folder.isEmpty())
            own->grab().save(folder + (slovene ? u"/tabStru_own_width_slo.png"_qs : u"/tabStru_own_width_eng.png"_qs));
        delete own.data();
    }
}

TEST_F(TabStruTest, CellMemoEditsTheRowThatPostingCommits)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    stru.dbgTablesCellClick();
    oracle::TOracleDataSet &data = stru.dataSet();
    ASSERT_EQ(data.RecordCount(), 4);
    data.SetRecNo(2);
    const QString code = data.FieldByName(u"CODE"_qs).AsString();
    const QString secondCode = [&] { data.SetRecNo(3); return data.FieldByName(u"CODE"_qs).AsString(); }();
    data.SetRecNo(2);
    auto *memo = control<QPlainTextEdit>("dbCelMemo");
    stru.dataTitleClick(data.FieldIndex(u"NAME"_qs));
    ASSERT_TRUE(memo->isVisible());
    EXPECT_EQ(memo->toPlainText(), data.FieldByName(u"NAME"_qs).AsString());
    EXPECT_FALSE(memo->isReadOnly());
    screenshot(u"tabStru_dataMemo_eng"_qs);
    oracle::TOracleSession &other = logOn(u"PORVIK"_qs, kDemoPassword);
    auto nameOf = [&](const QString &articleCode) {
        return scalar(other, u"select name from zelk.articles where code='"_qs + articleCode + u'\'').toString();
    };

    memo->setPlainText(u"Edited in the memo"_qs);
    EXPECT_EQ(data.State(), oracle::dsEdit);
    control<QToolButton>("nbPost")->click();
    EXPECT_EQ(data.State(), oracle::dsBrowse);
    EXPECT_EQ(nameOf(code), u"Edited in the memo"_qs);
    EXPECT_FALSE(main->osOracle->InTransaction());

    // The memo follows the row; moving on writes what was typed.
    data.SetRecNo(3);
    EXPECT_EQ(memo->toPlainText(), data.FieldByName(u"NAME"_qs).AsString());
    memo->setPlainText(u"Second edit"_qs);
    data.SetRecNo(1);
    EXPECT_EQ(nameOf(secondCode), u"Second edit"_qs);
    EXPECT_FALSE(main->osOracle->InTransaction());

    // Hidden, it is no longer tied to the column.
    QMouseEvent doubleClick(QEvent::MouseButtonDblClick, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton, Qt::LeftButton,
                            Qt::NoModifier);
    QApplication::sendEvent(memo, &doubleClick);
    EXPECT_FALSE(memo->isVisible());
    const QString firstName = data.FieldByName(u"NAME"_qs).AsString();
    memo->setPlainText(u"Not for the row"_qs);
    EXPECT_EQ(data.State(), oracle::dsBrowse);
    EXPECT_EQ(data.FieldByName(u"NAME"_qs).AsString(), firstName);
}

TEST_F(TabStruTest, NavigatorQueryByExampleFiltersTheRowsUntilTheFilterIsApplied)
{
    TfmTableStru &stru = open();
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    stru.dbgTablesCellClick();
    oracle::TOracleDataSet &data = stru.dataSet();
    ASSERT_EQ(data.RecordCount(), 4);
    auto *model = control<QTableView>("dbgData")->model();
    control<QToolButton>("nbEnterQuery")->click();
    ASSERT_EQ(data.State(), oracle::dsQBE);
    EXPECT_EQ(model->rowCount(), 1) << "one example row";
    model->setData(model->index(0, data.FieldIndex(u"NAME"_qs)), u"Sugar%"_qs);
    control<QToolButton>("nbExecuteQuery")->click();
    ASSERT_EQ(data.RecordCount(), 1);
    EXPECT_EQ(data.FieldByName(u"NAME"_qs).AsString(), u"Sugar 1 kg"_qs);
    control<QToolButton>("nbRefresh")->click();
    EXPECT_EQ(data.RecordCount(), 1) << "Refresh keeps the example";
    // A bad example is reported; the window stays.
    control<QToolButton>("nbEnterQuery")->click();
    model->setData(model->index(0, data.FieldIndex(u"PRICE"_qs)), u"cheap"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"ORA-01722"_qs, mrOk);
        control<QToolButton>("nbExecuteQuery")->click();
    }
    // The filter box's statement replaces the example.
    control<QLineEdit>("edFilter")->setText(u"where price >= 0"_qs);
    stru.btWhereClick();
    EXPECT_EQ(data.State(), oracle::dsBrowse);
    EXPECT_EQ(data.RecordCount(), 4);
}

TEST_F(TabStruTest, TriggersAreReadOnEnteringTheirPageAndLetGoOnLeavingIt)
{
    open();
    search(u"ZELK"_qs, u"ORDERS"_qs);
    showPage("tabTrigg");
    auto *triggers = control<QTableView>("dbgTrigger");
    ASSERT_EQ(triggers->model()->rowCount(), 1);
    EXPECT_EQ(triggers->model()->index(0, 1).data().toString(), u"ENABLED"_qs);
    showPage("tabIndexs");
    EXPECT_EQ(triggers->model()->rowCount(), 0);
    EXPECT_TRUE(control<QPlainTextEdit>("DBMemo1")->toPlainText().isEmpty());
    exec(logOn(u"SYSTEM"_qs, kDemoPassword), u"alter trigger zelk.audit_orders disable"_qs);
    showPage("tabTrigg");
    ASSERT_EQ(triggers->model()->rowCount(), 1);
    EXPECT_EQ(triggers->model()->index(0, 1).data().toString(), u"DISABLED"_qs);
    EXPECT_FALSE(control<QPlainTextEdit>("DBMemo1")->toPlainText().isEmpty());
}

TEST_F(TabStruTest, ColumnSearchShowsTypeNamesAsLongAsTheServerVersionHasThem)
{
    exec(*main->osOracle, u"create table stamps (id number, made timestamp)"_qs);
    for (const auto &[version, shown] : {std::pair{u"7"_qs, u"TIMESTAMP"_qs}, std::pair{u"19"_qs, u"TIMESTAMP(6)"_qs}}) {
        main->ORACLEVersion = version;
        open();
        control<QCheckBox>("cbCol")->click();
        control<QLineEdit>("edKolona")->setText(u"MADE"_qs);
        search(u"ZELK"_qs, u"STAMPS"_qs);
        auto *columns = control<QTableView>("dbgKolone")->model();
        ASSERT_EQ(columns->rowCount(), 1);
        int typeColumn = -1;
        for (int column = 0; column < columns->columnCount(); ++column)
            if (columns->headerData(column, Qt::Horizontal).toString() == u"TYPE"_qs)
                typeColumn = column;
        EXPECT_EQ(columns->index(0, typeColumn).data().toString(), shown) << version.toStdString();
        delete window.data();
    }
}

TEST_F(TabStruTest, MarkedColumnsAndLobRetryOverALink)
{
    oracle::TOracleSession &system = logOn(u"SYSTEM"_qs, kDemoPassword);
    exec(system, u"grant select on quvo_util.quvo_hist to kelmar_link"_qs);
    exec(system, u"insert into quvo_util.quvo_hist values (7, 'select 1 from dual', 'ZELK')"_qs);
    system.Commit();
    TfmTableStru &stru = open();
    control<QComboBox>("cbDBLink")->setCurrentIndex(1);
    search(u"QUVO_UTIL"_qs, u"QUVO_HIST"_qs);
    showPage("TabColumns");
    ASSERT_EQ(gridRows("sgColumns").size(), 3);
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, u"ORA-22992"_qs, mrOk);
    showPage("tabData");
    EXPECT_EQ(stru.dataSet().SQL.Text(), u"SELECT HIST_ZPST,HIST_USER FROM QUVO_UTIL.QUVO_HIST@KELMAR"_qs);
    ASSERT_EQ(stru.dataSet().RecordCount(), 1);
    EXPECT_EQ(stru.dataSet().FieldByName(u"HIST_USER"_qs).AsString(), u"ZELK"_qs);
    screenshot(u"tabStru_lobRetry_eng"_qs);
}

TEST_F(TabStruTest, SelectionIsSavedAndShownAgain)
{
    main->settings().CurrStructureSelected = u"N"_qs;
    TfmTableStru &stru = open();
    EXPECT_FALSE(control<QWidget>("paSelected")->isVisible());
    stru.SpeedButton1Click();
    EXPECT_EQ(main->settings().CurrStructureSelected, u"D"_qs);
    search(u"ZELK"_qs, u"ARTICLES"_qs);
    stru.spInsertClick();
    search(u"ZELK"_qs, u"ORDERS"_qs);
    stru.spInsertClick();
    auto *tree = control<QTreeWidget>("tvSelected");
    ASSERT_EQ(tree->topLevelItemCount(), 2);
    stru.chooseSelectionEntry(tree->topLevelItem(0));
    EXPECT_EQ(stru.currTableName, u"ARTICLES"_qs);
    showPage("TabColumns");
    auto *columns = control<QTableWidget>("sgColumns");
    stru.toggleColumnMark(1);
    stru.toggleColumnMark(2);
    stru.storeMarkedColumns();
    EXPECT_EQ(tree->topLevelItem(0)->child(0)->text(0), u"CODE,NAME"_qs);
    showPage("tabData");
    EXPECT_EQ(stru.dataSet().SQL.Text(), u"SELECT XX.CODE ,XX.NAME ,ROWID FROM ZELK.ARTICLES XX"_qs);
    control<QLineEdit>("edFilter")->setText(u"where code like 'S%'"_qs);
    stru.btWhereClick();
    EXPECT_EQ(tree->topLevelItem(0)->child(1)->text(0), u"WHERE CODE LIKE 'S%'"_qs);
    // A child selected deletes its whole entry.
    tree->setCurrentItem(tree->topLevelItem(1)->child(1));
    stru.spDeleteClick();
    stru.btSaveSelectedClick();
    screenshot(u"tabStru_selection_eng"_qs);
    delete window.data();
    ASSERT_EQ(IniFile(monitorIniPath()).readString(u"SELECTED"_qs, u"S_STEVILO"_qs), u"1"_qs);

    open(true);
    tree = control<QTreeWidget>("tvSelected");
    EXPECT_TRUE(control<QWidget>("paSelected")->isVisible());
    ASSERT_EQ(tree->topLevelItemCount(), 1);
    window->chooseSelectionEntry(tree->topLevelItem(0));
    columns = control<QTableWidget>("sgColumns");
    EXPECT_EQ(columns->item(1, 0)->text(), u"+"_qs);
    EXPECT_EQ(columns->item(0, 0)->text(), u" "_qs);
    EXPECT_EQ(control<QLineEdit>("edFilter")->text(), u"WHERE CODE LIKE 'S%'"_qs);
    screenshot(u"tabStru_selection_slo"_qs);
}

TEST_F(TabStruTest, ContentAndReferenceWindowsFromTheRegistry)
{
    for (const bool slovene : {false, true}) {
        main->settings().currLanguage = slovene ? u"SLO"_qs : u"ENG"_qs;
        const QString lang = slovene ? u"slo"_qs : u"eng"_qs;
        QPointer<QWidget> content = main->windowRegistry().create(u"TfmTableContent"_qs, main->windowContext());
        ASSERT_TRUE(content);
        content->setProperty("cUpor", u"ZELK"_qs);
        content->setProperty("cTabela", u"ORDER_ITEMS"_qs);
        content->show();
        const QStringList lines = treeLines(content->findChild<QTreeWidget *>(u"TvTable"_qs));
        EXPECT_TRUE(lines.contains(u"  ZELK.ORDER_ITEMS_ORDER_FK      (ORDER_ID)   ORDERS_PK  (CASCADE)"_qs))
            << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.first(), u"primary key "_qs);
        if (!qEnvironmentVariable("QUVO_SCREENSHOT_DIR").isEmpty())
            content->grab().save(qEnvironmentVariable("QUVO_SCREENSHOT_DIR") + u"/tabConte_"_qs + lang + u".png"_qs);
        content->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(content) << "frees itself on closing";

        QPointer<QWidget> ref = main->windowRegistry().create(u"TfmRef"_qs, main->windowContext());
        ASSERT_TRUE(ref);
        ref->setProperty("currUser", u"ZELK"_qs);
        ref->setProperty("currTable", u"ORDER_ITEMS"_qs);
        ref->show();
        ref->findChild<QPushButton *>(u"btPrikazi"_qs)->click();
        const QStringList references = treeLines(ref->findChild<QTreeWidget *>(u"tvRef"_qs));
        EXPECT_TRUE(references.contains(u"  ORDERS_PK   ORDERS (ZELK)  ORDER_ID"_qs)) << references.join(u'\n').toStdString();
        ref->findChild<QLineEdit *>(u"edTabela"_qs)->setText(u"ORDERS"_qs);
        ref->findChild<QPushButton *>(u"btDep"_qs)->click();
        EXPECT_EQ(treeLines(ref->findChild<QTreeWidget *>(u"tvRef"_qs)),
                  (QStringList{u"ORDERS_PK (ZELK)   ORDER_ID"_qs, u"  ORDER_ITEMS"_qs}));
        if (!qEnvironmentVariable("QUVO_SCREENSHOT_DIR").isEmpty())
            ref->grab().save(qEnvironmentVariable("QUVO_SCREENSHOT_DIR") + u"/tableRef_"_qs + lang + u".png"_qs);
        delete ref.data();
    }
}

}  // namespace
