// The master-detail browser offscreen on a demo installation: three linked levels with input
// variables, an editable level committed, query files, and the errors a user can provoke.
#include "sqldev/mastDeta.h"
#include "sqldev/sqlDevWindows.h"

#include "app/Main.h"
#include "common/textFile.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleDataSet.h"
#include "support/demoInstance.h"
#include "support/demoMainWindow.h"
#include "support/scriptedDialogs.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

// Each test gets a freshly copied demo installation under the settings path and a demo main
// window; window is a QPointer so teardown and checks can tell whether the browser has already
// been freed.
class MastDetaTest : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path())) << "the demo installation could not be built";
        main = test::demoMainWindow();
        // Clearing the remembered folder and last query file stops a new browser from loading a
        // query file on opening, as the round-trip test shows it does when one is set.
        main->settings().CurrentMDQInitDir.clear();
        main->settings().CurrentMDQLast.clear();
    }

    void TearDown() override
    {
        // A window a test left open is deleted while a lenient DialogScript is active; windows a
        // test deleted or closed have already nulled the QPointer.
        if (window) {
            DialogScript dialogs;
            dialogs->setLenient(true);
            delete window.data();
        }
        // The browser goes first, then the main window it was built from, then the database
        // fixture.
        main.reset();
        LocalDbTest::TearDown();
    }

    TfmMasterDetail &open(bool slovene = false)
    {
        // The language is set before the window is constructed, which is how the first test gets
        // an English and a Slovene pass.
        main->settings().currLanguage = slovene ? u"SLO"_qs : u"ENG"_qs;
        window = new TfmMasterDetail(main->windowContext());
        window->resize(1000, 650);
        window->show();
        return *window;
    }

    template <typename T>
    T *control(const char *name)
    {
        return test::namedControl<T>(window, name);
    }

    QString memo() { return control<QPlainTextEdit>("meMastQuery")->toPlainText(); }
    void setMemo(const QString &text) { control<QPlainTextEdit>("meMastQuery")->setPlainText(text); }

    // Chooses owner and table and builds the level's query as leaving the table box does.
    void chooseTable(const QString &table)
    {
        control<QComboBox>("cbUser")->setEditText(u"ZELK"_qs);
        control<QComboBox>("cbTabela")->setEditText(table);
        // For PARTNERS this leaves SELECT, * and FROM ZELK.PARTNERS on three lines in the query
        // box.
        window->BtKoloneClick();
    }

    void linkTo(const QString &master)
    {
        control<QComboBox>("cbMaster")->setEditText(master);
        // A name that matches no level above draws a warning and leaves the detail without a
        // master, as the last test checks.
        window->cbMasterExit();
    }

    // PARTNERS with two variables, their ORDERS, and the ORDER_ITEMS of each order, editable.
    void buildThreeLevels()
    {
        window->tbD1Click();
        chooseTable(u"PARTNERS"_qs);
        // The tests expect one input per distinct variable, labelled by the name without its first
        // letter (NAZIV, STEV) with defaults % and 0, although :ISTEV appears twice.
        setMemo(memo() + u"\nWHERE NAME LIKE :SNAZIV AND PARTNER_ID >= :ISTEV OR PARTNER_ID = :ISTEV - 1000"_qs);
        window->btMastExecuteClick();
        window->tbD2Click();
        linkTo(u"PARTNERS"_qs);
        chooseTable(u"ORDERS"_qs);
        window->btMastExecuteClick();
        window->tbD3Click();
        linkTo(u"ORDERS"_qs);
        chooseTable(u"ORDER_ITEMS"_qs);
        // The hand-written level-3 query selects rowid and keeps currWherePogoj after FROM; the
        // tests then find this level in cached-update mode and its ORDER_ID matching the current
        // order.
        setMemo(u"SELECT\nrowid,x.*\nFROM ZELK.ORDER_ITEMS x\n"_qs + window->currWherePogoj);
        window->btMastExecuteClick();
    }

    void screenshot(const QString &name)
    {
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        // Screenshots are taken only when QUVO_SCREENSHOT_DIR is set.
        if (!folder.isEmpty())
            window->grab().save(folder + u'/' + name + u".png"_qs);
    }

    std::unique_ptr<TfmMain> main;
    QPointer<TfmMasterDetail> window;
};

TEST_F(MastDetaTest, ThreeLevelsWithVariablesFollowTheMaster)
{
    // Each pass deletes its window at the end, so the Slovene pass starts from a new browser.
    for (const bool slovene : {false, true}) {
        TfmMasterDetail &browser = open(slovene);
        const QString lang = slovene ? u"slo"_qs : u"eng"_qs;
        window->tbD1Click();
        chooseTable(u"PARTNERS"_qs);
        EXPECT_EQ(memo(), u"SELECT\n*\nFROM ZELK.PARTNERS"_qs);
        // Each click toggles a column in the select list; once both are removed again the list
        // falls back to *.
        window->sgMastColClick(1);
        window->sgMastColClick(0);
        EXPECT_EQ(memo(), u"SELECT\nNAME,PARTNER_ID\nFROM ZELK.PARTNERS"_qs);
        window->sgMastColClick(1);
        window->sgMastColClick(0);
        EXPECT_EQ(memo(), u"SELECT\n*\nFROM ZELK.PARTNERS"_qs);
        screenshot(u"mastDeta_level_"_qs + lang);
        buildThreeLevels();
        EXPECT_TRUE(control<QWidget>("paBott")->isVisible());
        EXPECT_EQ(control<QLabel>("laGet1")->text(), u"NAZIV:"_qs);
        EXPECT_EQ(control<QLabel>("laGet2")->text(), u"STEV:"_qs);
        EXPECT_FALSE(control<QLabel>("laGet3")->isVisible());
        EXPECT_EQ(control<QLineEdit>("edGet1")->text(), u"%"_qs);
        EXPECT_EQ(control<QLineEdit>("edGet2")->text(), u"0"_qs);
        // Levels are numbered from 1 here, while aQuerry is indexed from 0.
        oracle::TOracleDataSet &partners = browser.dataSet(1);
        oracle::TOracleDataSet &orders = browser.dataSet(2);
        oracle::TOracleDataSet &items = browser.dataSet(3);
        // With NAZIV % and STEV 0 all three partners match.
        EXPECT_EQ(partners.RecordCount(), 3);
        ASSERT_TRUE(orders.Active());
        ASSERT_TRUE(items.Active());
        // Each detail's current row belongs to its master's current row.
        EXPECT_EQ(partners.FieldByName(u"PARTNER_ID"_qs).AsInteger(), orders.FieldByName(u"PARTNER_ID"_qs).AsInteger());
        EXPECT_EQ(orders.FieldByName(u"ORDER_ID"_qs).AsInteger(), items.FieldByName(u"ORDER_ID"_qs).AsInteger());
        EXPECT_TRUE(control<QWidget>("dbgD3")->isVisible());
        screenshot(u"mastDeta_grid_"_qs + lang);

        control<QLineEdit>("edGet1")->setText(u"%"_qs);
        control<QLineEdit>("edGet2")->setText(u"2"_qs);
        window->btRefreshClick();
        // With STEV 2 the filter becomes PARTNER_ID >= 2 OR PARTNER_ID = -998, leaving two
        // partners, each with an id of at least 2.
        EXPECT_EQ(partners.RecordCount(), 2);
        EXPECT_GE(partners.FieldByName(u"PARTNER_ID"_qs).AsInteger(), 2);
        delete window.data();
    }
}

TEST_F(MastDetaTest, MenuEntryOpensANewWindowEachTime)
{
    registerSqlDevWindows(*main);
    QPointer<QWidget> first = main->openToolWindow(u"mmMasterDetail"_qs);
    QPointer<QWidget> second = main->openToolWindow(u"mmMasterDetail"_qs);
    ASSERT_TRUE(qobject_cast<TfmMasterDetail *>(first.data()));
    ASSERT_TRUE(qobject_cast<TfmMasterDetail *>(second.data()));
    // The same menu entry yields two separate windows rather than reusing one.
    EXPECT_NE(first, second);
    first->close();
    second->close();
    // Closing only schedules deletion; processing deferred deletes is what frees the windows and
    // nulls the QPointer.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(first) << "frees itself on closing";
}

TEST_F(MastDetaTest, EditedLevelIsCommittedForOtherSessions)
{
    TfmMasterDetail &browser = open();
    buildThreeLevels();
    oracle::TOracleDataSet &items = browser.dataSet(3);
    ASSERT_TRUE(items.CachedUpdates());
    // Commit stays disabled until a change is posted and goes disabled again after committing.
    EXPECT_FALSE(control<QToolButton>("spCommit")->isEnabled());
    const qlonglong order = items.FieldByName(u"ORDER_ID"_qs).AsInteger();
    const qlonglong line = items.FieldByName(u"LINE_NO"_qs).AsInteger();
    items.Edit();
    items.FieldByName(u"QUANTITY"_qs).SetValue(77);
    items.Post();
    EXPECT_TRUE(control<QToolButton>("spCommit")->isEnabled());
    window->spCommitClick();
    EXPECT_FALSE(control<QToolButton>("spCommit")->isEnabled());
    // A separate SYSTEM session reading 77 shows the change was committed, not just posted in the
    // browser's session.
    oracle::TOracleSession &other = logOn(u"SYSTEM"_qs, kDemoPassword);
    EXPECT_EQ(scalar(other, u"select quantity from zelk.order_items where order_id = "_qs + QString::number(order)
                                + u" and line_no = "_qs + QString::number(line))
                  .toInt(),
              77);
}

TEST_F(MastDetaTest, ClosingWithPendingEditsAsks)
{
    TfmMasterDetail &browser = open();
    buildThreeLevels();
    oracle::TOracleDataSet &items = browser.dataSet(3);
    items.Edit();
    items.FieldByName(u"QUANTITY"_qs).SetValue(5);
    items.Post();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, u"not committed"_qs, mrCancel);
        // Cancel on the confirmation keeps the window open.
        EXPECT_FALSE(window->close());
    }
    ASSERT_TRUE(window);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, u"not committed"_qs, mrNo);
        // No lets it close without committing; the main session then finds no row with quantity 5.
        EXPECT_TRUE(window->close());
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(window);
    EXPECT_EQ(scalar(*main->osOracle, u"select count(*) from zelk.order_items where quantity = 5"_qs).toInt(), 0);
}

TEST_F(MastDetaTest, QueryFileRoundTripAndLastFileOnOpen)
{
    TfmMasterDetail &browser = open();
    buildThreeLevels();
    const QString path = m_settings.path() + u"/orders.mdq"_qs;
    {
        DialogScript dialogs;
        // The save dialog returns a path without extension, and the file appears as orders.mdq
        // with CRLF line ends, its bare file name stored as the last query file.
        dialogs->expect(DialogKind::SaveFile, {}, mrOk, m_settings.path() + u"/orders"_qs);
        window->tbSaveClick();
    }
    ASSERT_TRUE(QFile::exists(path));
    EXPECT_EQ(readTextFile(path).lineEnd, LineEnd::CrLf);
    EXPECT_EQ(main->settings().CurrentMDQLast, u"orders.mdq"_qs);
    const sqldev::LevelQueries saved = browser.aQuerry;
    // Clearing closes the levels; loading restores the same level queries and reopens level 3 in
    // cached-update mode.
    window->tbClearClick();
    EXPECT_FALSE(browser.dataSet(1).Active());
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::OpenFile, {}, mrOk, path);
        window->tbLoadClick();
    }
    EXPECT_EQ(browser.aQuerry, saved);
    EXPECT_TRUE(browser.dataSet(3).Active());
    EXPECT_TRUE(browser.dataSet(3).CachedUpdates());
    EXPECT_TRUE(control<QWidget>("paBott")->isVisible());
    delete window.data();

    // A new browser loads the remembered last file on its own and opens on the grid page.
    TfmMasterDetail &again = open(true);
    EXPECT_EQ(again.aQuerry, saved);
    EXPECT_TRUE(again.dataSet(2).Active());
    EXPECT_EQ(control<QStackedWidget>("pcGlavni")->currentWidget(), control<QWidget>("tabGrid"));
}

TEST_F(MastDetaTest, ErrorsAUserCanProvoke)
{
    TfmMasterDetail &browser = open();
    window->tbD1Click();
    chooseTable(u"ORDERS"_qs);
    // The quoted format 'HH24:MI' contains :MI besides :SX; the browser refuses the query with the
    // variable-prefix error and leaves level 1 closed.
    setMemo(memo() + u"\nWHERE TO_CHAR(ORDER_DATE,'HH24:MI') = :SX"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"VARIABLE MUST BEGIN WITH I(integer),S(string)!"_qs, mrOk);
        window->btMastExecuteClick();
    }
    EXPECT_FALSE(browser.dataSet(1).Active());
    // Four variables are refused with an error naming THREE, matching the three labels laGet1 to
    // laGet3.
    setMemo(u"SELECT * FROM ZELK.ORDERS WHERE ORDER_ID IN (:IA, :IB, :IC, :ID)"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"THREE"_qs, mrOk);
        window->btMastExecuteClick();
    }
    setMemo(u"SELECT * FROM ZELK.NO_SUCH_TABLE"_qs);
    {
        DialogScript dialogs;
        // Server errors reach the user with their ORA code, and the failing query text is still
        // stored for level 1.
        dialogs->expect(DialogKind::Error, u"ORA-00942"_qs, mrOk);
        window->btMastExecuteClick();
    }
    EXPECT_EQ(browser.aQuerry[0].query, u"SELECT * FROM ZELK.NO_SUCH_TABLE"_qs) << "kept after the error";
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"missing.mdq"_qs, mrOk);
        // A missing file shows an error naming it, and loadMdqFile returns false.
        EXPECT_FALSE(window->loadMdqFile(m_settings.path() + u"/missing.mdq"_qs));
    }
    const QString shortFile = m_settings.path() + u"/short.mdq"_qs;
    writeTextFile(shortFile, {{u"ZELK"_qs, u""_qs, u"ORDERS"_qs, u"SELECT * FROM ZELK.ORDERS"_qs, u"#"_qs, u"ZELK"_qs},
                              TextEncoding::Utf8, LineEnd::Lf, true});
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"short.mdq"_qs, mrOk);
        // A file that ends too soon is reported by name and refused, yet the level already read
        // from it stays active.
        EXPECT_FALSE(window->loadMdqFile(shortFile));
    }
    EXPECT_TRUE(browser.dataSet(1).Active()) << "the levels read so far stay";
    // A master box naming no level above leaves the detail unlinked.
    window->tbD2Click();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Warning, u"NOTHING"_qs, mrOk);
        linkTo(u"NOTHING"_qs);
    }
    // The level named NOTHING draws a warning, and level 2 is left with no master.
    EXPECT_EQ(browser.dataSet(2).Master(), nullptr);
}

}  // namespace
