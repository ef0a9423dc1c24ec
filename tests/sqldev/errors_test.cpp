// The invalid-objects window offscreen on a demo installation, logged on as ZELK.
#include "workSheet_fixture.h"

#include "oracle/oracleQuery.h"
#include "sqldev/errors.h"
#include "support/screenshot.h"
#include "support/scriptedDialogs.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::test;

namespace {

class ErrorsWindowTest : public WorkSheetTest {
protected:
    void SetUp() override
    {
        WorkSheetTest::SetUp();
        main->settings().currOwner = QStringLiteral("ZELK");
    }

    void TearDown() override
    {
        for (const QPointer<TfmErrors> &window : windows)
            delete window.data();
        WorkSheetTest::TearDown();
    }

    TfmErrors &openWindow()
    {
        auto *window = new TfmErrors(main->windowContext());
        windows.append(window);
        return *window;
    }

    void execute(const QString &statement)
    {
        oracle::TOracleQuery query;
        query.SetSession(main->osOracle);
        query.SQL.SetText(statement);
        query.Execute();
    }

    QString status(const QString &owner, const QString &name, const QString &type)
    {
        return scalar(*main->osOracle, QStringLiteral("select status from all_objects where owner='%1' and "
                                                      "object_name='%2' and object_type='%3'")
                                           .arg(owner, name, type))
            .toString();
    }

    // Column `column` of every listed row.
    static QStringList listed(TfmErrors &window, int column = 0, const char *grid = "DBGrid1")
    {
        QStringList values;
        QAbstractItemModel *model = control<QTableView>(&window, grid)->model();
        while (model->canFetchMore({}))
            model->fetchMore({});
        for (int row = 0; row < model->rowCount(); ++row)
            values << model->index(row, column).data().toString().trimmed();
        return values;
    }

    // A package (spec and body) and functions that all turn invalid when the table goes.
    void makeInvalidObjects()
    {
        execute("create table zelk.inv_base (a number, b number)");
        execute("create or replace package zelk.pck_inv is function f return zelk.inv_base.a%type; end;");
        execute("create or replace package body zelk.pck_inv is function f return zelk.inv_base.a%type is n number; "
                "begin select count(b) into n from zelk.inv_base; return n; end; end;");
        execute("create or replace function zelk.fun_inv return number is n number; begin "
                "select count(b) into n from zelk.inv_base; return n; end;");
        execute("create or replace view zelk.v_inv as select a, b from zelk.inv_base");
        execute("drop table zelk.inv_base");
        execute("create table zelk.inv_base (a number, b number)");
    }

    QList<QPointer<TfmErrors>> windows;
};

}  // namespace

TEST_F(ErrorsWindowTest, InvalidViewListsInRecompileOrderAndCompileAllMakesThemValid)
{
    DialogScript dialogs;
    makeInvalidObjects();
    execute("create or replace function zelk.getsequence return number is begin return zelk.fun_inv; end;");
    execute("alter function zelk.getsequence compile");
    execute("drop table zelk.inv_base");
    execute("create table zelk.inv_base (a number, b number)");
    TfmErrors &window = openWindow();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("INVALID OBJECTS"));
    const QStringList names = listed(window);
    ASSERT_GE(names.size(), 4);
    EXPECT_EQ(names.mid(0, 3), QStringList({"GETSEQUENCE", "PCK_INV", "PCK_INV"}));
    EXPECT_EQ(listed(window, 1).mid(1, 2), QStringList({"PACKAGE", "PACKAGE BODY"}));
    EXPECT_TRUE(control<QWidget>(&window, "gbOrder")->isHidden());

    control<QToolButton>(&window, "tbCompileAll")->click();
    EXPECT_EQ(status("ZELK", "PCK_INV", "PACKAGE"), QStringLiteral("VALID"));
    EXPECT_EQ(status("ZELK", "PCK_INV", "PACKAGE BODY"), QStringLiteral("VALID"));
    EXPECT_EQ(status("ZELK", "V_INV", "VIEW"), QStringLiteral("VALID"));
    EXPECT_EQ(window.listedCount(), 0);
    EXPECT_TRUE(control<QCheckBox>(&window, "cbPrekini")->isHidden());
}

TEST_F(ErrorsWindowTest, StillInvalidObjectShowsCancelAndTickingStops)
{
    DialogScript dialogs;
    execute("create table zelk.inv_base (a number)");
    execute("create or replace procedure zelk.bad_a is begin y := 1; end;");
    for (const char *name : {"bad_b", "bad_c"})
        execute(QStringLiteral("create or replace procedure zelk.%1 is n number; begin "
                               "select count(*) into n from zelk.inv_base; end;").arg(QLatin1String(name)));
    execute("drop table zelk.inv_base");
    execute("create table zelk.inv_base (a number)");
    TfmErrors &window = openWindow();
    ASSERT_EQ(listed(window), QStringList({"BAD_A", "BAD_B", "BAD_C"}));
    auto *cancel = control<QCheckBox>(&window, "cbPrekini");
    // The user ticks the box as soon as it shows, after the first object stayed invalid.
    QTimer ticker;
    ticker.setInterval(0);
    QObject::connect(&ticker, &QTimer::timeout, cancel, [cancel] {
        if (!cancel->isHidden())
            cancel->setChecked(true);
    });
    ticker.start();
    control<QToolButton>(&window, "tbCompileAll")->click();
    EXPECT_TRUE(window.lNapaka);
    EXPECT_EQ(status("ZELK", "BAD_B", "PROCEDURE"), QStringLiteral("INVALID"));
    EXPECT_EQ(listed(window).size(), 3);
    EXPECT_TRUE(cancel->isHidden());
    EXPECT_FALSE(cancel->isChecked());

    // Left alone, the run goes on past it.
    ticker.stop();
    control<QToolButton>(&window, "tbCompileAll")->click();
    EXPECT_EQ(listed(window), QStringList({"BAD_A"}));
}

// A view whose column went compiles with the server's warning like any unit: it stays listed
// and counts as a failed compile, without a box.
TEST_F(ErrorsWindowTest, ViewThatStaysInvalidIsAFailedCompile)
{
    DialogScript dialogs;
    execute("create table zelk.inv_base (a number, b number)");
    execute("create or replace view zelk.v_gone as select a, b from zelk.inv_base");
    execute("alter table zelk.inv_base drop column b");
    TfmErrors &window = openWindow();
    ASSERT_EQ(listed(window), QStringList({"V_GONE"}));
    control<QToolButton>(&window, "tbCompileAll")->click();
    EXPECT_TRUE(window.lNapaka);
    EXPECT_EQ(status("ZELK", "V_GONE", "VIEW"), QStringLiteral("INVALID"));
    EXPECT_EQ(listed(window), QStringList({"V_GONE"}));
}

TEST_F(ErrorsWindowTest, CompileActsOnTheListedOwnerAndRaisingAlterIsShown)
{
    DialogScript dialogs;
    execute("create or replace procedure zelk.twin_p is begin y := 1; end;");
    execute("create or replace procedure porvik.twin_p is begin y := 1; end;");
    TfmErrors &window = openWindow();
    ASSERT_EQ(listed(window), QStringList({"TWIN_P"}));
    control<QLineEdit>(&window, "edOwner")->setText(QStringLiteral("PORVIK"));  // not refreshed
    execute("create or replace procedure zelk.twin_p is begin null; end;");
    execute("alter procedure zelk.twin_p compile");
    execute("create or replace procedure zelk.twin_p is begin y := 1; end;");
    control<QTableView>(&window, "DBGrid1")->setCurrentIndex(
        control<QTableView>(&window, "DBGrid1")->model()->index(0, 0));
    control<QToolButton>(&window, "tbCompile")->click();
    EXPECT_TRUE(window.lNapaka);  // ZELK's stays invalid; PORVIK's was not touched
    EXPECT_EQ(status("PORVIK", "TWIN_P", "PROCEDURE"), QStringLiteral("INVALID"));

    execute("drop procedure zelk.twin_p");
    dialogs->expect(DialogKind::Error, QStringLiteral("ORA-04043"), mrOk);
    control<QToolButton>(&window, "tbCompile")->click();
    EXPECT_FALSE(window.lNapaka);
}

TEST_F(ErrorsWindowTest, AllObjectsViewOrdersFiltersAndErrorsViewShowsText)
{
    DialogScript dialogs;
    makeInvalidObjects();
    execute("create or replace procedure zelk.err_p is begin y := 1; end;");
    TfmErrors &window = openWindow();
    control<QToolButton>(&window, "tbSP")->click();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("OBJECTS STATE"));
    EXPECT_FALSE(control<QToolButton>(&window, "tbCompile")->isEnabled());
    EXPECT_FALSE(control<QWidget>(&window, "gbOrder")->isHidden());
    control<QRadioButton>(&window, "rbObject")->click();
    QStringList names = listed(window);
    QStringList sorted = names;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(names, sorted);
    EXPECT_GT(names.size(), 4);

    control<QCheckBox>(&window, "cbInvalid")->setChecked(true);
    control<QLineEdit>(&window, "edSearch")->setText(QStringLiteral("PCK"));
    control<QPushButton>(&window, "btRefresh")->click();
    EXPECT_EQ(listed(window), QStringList({"PCK_INV", "PCK_INV"}));

    control<QToolButton>(&window, "tbErrors")->click();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("ERRORS"));
    EXPECT_TRUE(control<QWidget>(&window, "paDesno")->isHidden());
    auto *grid = control<QTableView>(&window, "DBGrid2");
    grid->setCurrentIndex(grid->model()->index(0, 0));
    EXPECT_FALSE(control<QPlainTextEdit>(&window, "meText")->toPlainText().isEmpty());
}

// The errors grid shows name, type, line and position, the text only in the memo under it.
TEST_F(ErrorsWindowTest, ErrorsGridShowsNameTypeLineAndPosition)
{
    execute("create or replace procedure zelk.err_p is begin y := 1; end;");
    for (const bool slovene : {false, true}) {
        main->settings().currLanguage = slovene ? QStringLiteral("SLO") : QStringLiteral("ANG");
        TfmErrors &window = openWindow();
        window.resize(760, 480);
        window.show();
        control<QToolButton>(&window, "tbErrors")->click();
        auto *grid = control<QTableView>(&window, "DBGrid2");
        QStringList shown;
        QList<int> widths;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            shown << grid->model()->headerData(column, Qt::Horizontal).toString();
            widths << grid->columnWidth(column);
        }
        EXPECT_EQ(shown, QStringList({"NAME", "TYPE", "LINE", "POSITION"}));
        ASSERT_EQ(widths.size(), 4);
        EXPECT_EQ(widths[0], 288);
        EXPECT_EQ(widths[1], 127);
        QStringList texts;
        for (int row = 0; row < grid->model()->rowCount(); ++row) {
            grid->setCurrentIndex(grid->model()->index(row, 0));
            texts << control<QPlainTextEdit>(&window, "meText")->toPlainText();
        }
        EXPECT_TRUE(texts.join(u'\n').contains(u"'Y'"_qs)) << texts.join(u'|').toStdString();
        saveScreenshot(&window, slovene ? u"errors_grid_slo"_qs : u"errors_grid_en"_qs);
    }
}

TEST_F(ErrorsWindowTest, DropAsksAndHitsTheListedOwnerOnly)
{
    DialogScript dialogs;
    execute("create or replace procedure zelk.drop_me is begin null; end;");
    execute("create or replace procedure porvik.drop_me is begin null; end;");
    TfmErrors &window = openWindow();
    control<QToolButton>(&window, "tbSP")->click();
    control<QLineEdit>(&window, "edSearch")->setText(QStringLiteral("DROP_ME"));
    control<QPushButton>(&window, "btRefresh")->click();
    ASSERT_EQ(listed(window), QStringList({"DROP_ME"}));
    control<QLineEdit>(&window, "edOwner")->setText(QStringLiteral("PORVIK"));
    auto *grid = control<QTableView>(&window, "DBGrid1");
    grid->setCurrentIndex(grid->model()->index(0, 0));

    dialogs->expect(DialogKind::Confirmation, QStringLiteral("ZELK.DROP_ME"), mrNo);
    control<QPushButton>(&window, "btDropObject")->click();
    EXPECT_EQ(status("ZELK", "DROP_ME", "PROCEDURE"), QStringLiteral("VALID"));

    dialogs->expect(DialogKind::Confirmation, QStringLiteral("ZELK.DROP_ME"), mrYes);
    dialogs->expect(DialogKind::Information, QStringLiteral("ZELK.DROP_ME PROCEDURE  DROPED"), mrOk);
    control<QPushButton>(&window, "btDropObject")->click();
    EXPECT_EQ(status("ZELK", "DROP_ME", "PROCEDURE"), QString());
    EXPECT_EQ(status("PORVIK", "DROP_ME", "PROCEDURE"), QStringLiteral("VALID"));
    EXPECT_EQ(listed(window), QStringList({"DROP_ME"}));  // not re-read
}
