// The monitor window offscreen on a demo installation: the start at the next full five minutes,
// the committed stop, the lists and their filters, and a hidden window that reads nothing.
#include "admin/quvoMonitor.h"

#include "admin/demoWindow_fixture.h"
#include "oracle/oracleDataSet.h"
#include "oracle/oracleNavigator.h"
#include "support/queryRows.h"
#include "support/scriptedDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;

namespace {

// The start is the next multiple of five minutes strictly after the given time: 10:07 gives 10:10,
// while 10:00 and 10:55 move on a full five, and 23:57 carries into the next hour and day.
TEST(MonitorStart, NextFullFiveMinutes)
{
    const struct {
        int hour, minute;
        const char *start;
    } cases[] = {
        {10, 7, "13.12.2026 10:10"},
        {10, 50, "13.12.2026 10:55"},
        {10, 55, "13.12.2026 11:00"},
        {10, 0, "13.12.2026 10:05"},
        {23, 57, "14.12.2026 00:00"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(monitorStartTime(QDate(2026, 12, 13), c.hour, c.minute), QString::fromLatin1(c.start))
            << c.hour << ":" << c.minute;
    // The carry runs on into the next month and year.
    EXPECT_EQ(monitorStartTime(QDate(2026, 12, 31), 23, 55), u"01.01.2027 00:00"_qs);
}

class QuvoMonitorWindowTest : public test::DemoWindowTest {
protected:
    void SetUp() override
    {
        DemoWindowTest::SetUp();
        // As the program's logon sets it: the windows' date texts are read in this format.
        exec(*main->osOracle, u"alter session set nls_date_format = 'DD.MM.YYYY'"_qs);
    }
    // One column of a list, its rows joined by "|".
    static QString column(oracle::TOracleDataSet *list, const char *field)
    {
        QStringList values;
        for (int row = 0; row < list->RecordCount(); ++row)
            values << list->RowText(row, list->FieldIndex(QString::fromLatin1(field))).toString();
        return values.join(u'|');
    }
    QString jobRow()
    {
        // Read through other() rather than the main window's session, so the rollback there cannot
        // hide a job the stop left uncommitted.
        return test::queryRows(other(), u"select to_char(next_date, 'DD.MM.YYYY HH24:MI'), interval "
                                        "from all_jobs where upper(what) like '%QUVO_MON%'"_qs);
    }
    // Valid only after open<TfmQuvoMonitor>() has put that form in window.
    TfmQuvoMonitor &monitor() { return *static_cast<TfmQuvoMonitor *>(window.data()); }
};

TEST_F(QuvoMonitorWindowTest, StartsAtTheNextFiveMinutesOnceAndStopsForGood)
{
    // The server clock is held at 10:07:30, so the expected start is 10:10.
    exec(other(), u"begin sys.localdb_test.set_clock(timestamp '2026-12-13 10:07:30', false); end;"_qs);
    open<TfmQuvoMonitor>();
    auto *start = control<QPushButton>("btStart");
    ASSERT_TRUE(start->isEnabled());
    start->click();
    // The interval 1/(24*12) of a day is five minutes, one 288th of a day.
    EXPECT_EQ(jobRow(), u"13.12.2026 10:10|sysdate+1/(24*12)"_qs);
    EXPECT_FALSE(start->isEnabled()) << "a second job would record everything twice";
    EXPECT_EQ(control<QLineEdit>("dbeUser")->text(), u"ZELK"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, TfmQuvoMonitor::kKillMess, mrYes);
        control<QPushButton>("btStop")->click();
    }
    // Only a stop that committed leaves the job gone after this rollback.
    main->osOracle->Rollback();
    EXPECT_EQ(jobRow(), QString());
    EXPECT_TRUE(start->isEnabled());
}

TEST_F(QuvoMonitorWindowTest, RefusesStartAndStopToOtherUsers)
{
    // A QUVO_MON job is submitted and committed for ZELK before DEMO_ADMIN logs on, so the
    // window's user is not the job's owner.
    exec(other(), u"declare j binary_integer; begin dbms_job.submit(j, 'begin QUVO_UTIL.QUVO_MONITOR; end;', "
                  "sysdate + 1, 'sysdate+1/(24*12)'); commit; end;"_qs);
    logOnMain(u"DEMO_ADMIN"_qs);
    open<TfmQuvoMonitor>();
    ASSERT_EQ(control<QLineEdit>("dbeUser")->text(), u"ZELK"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, TfmQuvoMonitor::kKillUser, mrOk);
        control<QPushButton>("btStop")->click();
    }
    // The refused stop leaves the job in place.
    EXPECT_FALSE(jobRow().isEmpty());
    exec(other(), u"begin for j in (select job from all_jobs where what like '%QUVO_MON%') loop "
                  "dbms_job.remove(j.job); end loop; commit; end;"_qs);
    // With the job removed and the panel reread, start is tried and refused because DEMO_ADMIN
    // lacks the grant, so no job is made.
    control<QPushButton>("btJobRefresh")->click();
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, TfmQuvoMonitor::kStartGrant, mrOk);
        control<QPushButton>("btStart")->click();
    }
    EXPECT_EQ(jobRow(), QString());
}

TEST_F(QuvoMonitorWindowTest, WarningFiltersAndSortedLongQueries)
{
    open<TfmQuvoMonitor>();
    monitor().FormActivate();
    auto *warnings = monitor().quWarnings;
    // Warnings are ordered by priority and date, and the deleted one is left out until cbBrisani
    // is checked.
    EXPECT_EQ(column(warnings, "MESSTYPE"), u"TS_FREESPACE|DOLGEPOIZVEDBE|TRANSAKCIJE"_qs)
        << "by priority and date, without the deleted one";
    control<QCheckBox>("cbBrisani")->setChecked(true);
    control<QComboBox>("cbTip")->setCurrentText(u"TRANSAKCIJE"_qs);
    control<QPushButton>("btRFWarnings")->click();
    // With deleted warnings shown and the type limited to TRANSAKCIJE, both the kept and the
    // deleted one are listed.
    EXPECT_EQ(column(warnings, "DELETED"), u"N|D"_qs);
    type("edOdDatuma", u"1.12.2026"_qs);
    control<QPushButton>("btRFWarnings")->click();
    EXPECT_EQ(column(warnings, "DELETED"), u"N"_qs);
    // A quote in the date text ends in a server error dialog instead of a list.
    type("edOdDatuma", u"1.12.2026' or 'a'='a"_qs);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, u"ORA-"_qs, mrOk);
        control<QPushButton>("btRFWarnings")->click();
    }

    auto *longQueries = monitor().quLongQU;
    // Long queries start sorted by their text.
    EXPECT_EQ(column(longQueries, "EXECUTIONS"), u"12|3|40"_qs) << "by the query's text";
    control<QRadioButton>("rbBufferGets")->click();
    // The buffer-gets choice sorts that column from largest to smallest.
    EXPECT_EQ(column(longQueries, "BUFFERGETS"), u"1200000|880000|9000"_qs);
    type("edPogoj", u"%o''brien%"_qs);  // the stored query doubles its quote
    control<QPushButton>("btOsveziDQ")->click();
    // The pattern in lower case matches the stored "O''Brien", so the condition ignores case.
    EXPECT_EQ(column(longQueries, "EXECUTIONS"), u"3"_qs);
    EXPECT_TRUE(control<QPlainTextEdit>("dbmQU")->toPlainText().contains(u"O''Brien"_qs));
    EXPECT_EQ(column(monitor().quTrans, "USERNAME"), u"DEMO_CLERK"_qs);
    EXPECT_TRUE(control<QPlainTextEdit>("dbmTables")->toPlainText().contains(u"ZELK.ORDER_ITEMS"_qs));
    // The filters are reset before the screenshot.
    control<QComboBox>("cbTip")->setCurrentText(u"*"_qs);
    type("edOdDatuma", QString());
    control<QPushButton>("btRFWarnings")->click();
    control<QRadioButton>("rbQU")->click();
    screenshot(u"quvoMonitor_slo"_qs);
}

TEST_F(QuvoMonitorWindowTest, PostedLimitsAreCommittedAndAHiddenWindowReadsNothing)
{
    open<TfmQuvoMonitor>();
    type("dbeMalaMeja", u"250"_qs);
    control<oracle::TOracleNavigator>("dbnParam")->BtnClick(oracle::nbPost);
    // The post is committed, since other() already sees 250.
    EXPECT_EQ(test::queryRows(other(), u"select ts_malameja from quvo_util.ruvu_param"_qs), u"250"_qs);

    monitor().FormActivate();
    // The count before a new warning is committed from outside.
    const int listed = monitor().quWarnings->RecordCount();
    exec(other(), u"insert into quvo_util.ruvu_warning (messtype, priority, deleted, messtxt) "
                  "values ('TS_FREESPACE', 1, 'N', 'new')"_qs);
    exec(other(), u"commit"_qs);
    window->close();
    // A hidden window's FormActivate rereads nothing, so the new warning does not appear until the
    // window is shown again.
    monitor().FormActivate();
    EXPECT_EQ(monitor().quWarnings->RecordCount(), listed);
    window->show();
    monitor().FormActivate();
    EXPECT_EQ(monitor().quWarnings->RecordCount(), listed + 1);
}

}  // namespace
