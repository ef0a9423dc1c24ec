// The locking window's history page: the statement, the three reports and the deletes, on
// fixture rows of a demo installation's request log (TIMESTAMP and DATE forms).
#include "lockWindow_fixture.h"

#include "admin/lockHistory.h"

#include <QCheckBox>
#include <QStackedWidget>
#include <QTableView>

using namespace quvo;
using quvo::test::DialogScript;
using suite::eventually;

namespace {

LockLogRow row(const QString &date, const QString &message, const QString &response = "OK")
{
    return {date, LockHistory::lockDateKey(date), message, response};
}

TEST(LockHistoryReports, SplitLockMessageTakesTheLastTwoFields)
{
    const struct {
        const char *message, *type, *value;
    } cases[] = {{"Z#LOCK5#ANA#x#ORDERS#12'3#", "ORDERS", "12'3"},
                 {"AI#ALARM6#BOB#x#PARTNERS#7#", "PARTNERS", "7"},
                 {"SHUTDOWN", "", ""},
                 {"V#", "", "V"}};
    for (const auto &c : cases) {
        const auto [type, value] = LockHistory::splitLockMessage(c.message);
        EXPECT_EQ(type, c.type) << c.message;
        EXPECT_EQ(value, c.value) << c.message;
    }
    EXPECT_EQ(LockHistory::splitLockMessage("Z#LOCK5#A#x#T#" + QString(300, 'v') + "#").second.size(), 200);
}

TEST(LockHistoryReports, ListingNamesKindConnectionAndValue)
{
    const QStringList lines = LockHistory::listing(
        {row("13.12.2026 10:00:00.250000", "Z#LOCK5#ANA#x#ORDERS#12'3#"),
         row("13.12.2026 10:02:00.000000", "AI#ALARM6#BOB#x#PARTNERS#7#", "NOK"),
         row("13.12.2026 10:03:00.000000", "SHUTDOWN", "")}).split('\n');
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], "DATE    \t\t\tTYPE\tCONN\tUSER\tKIND\tVALUE\t\t\t\tRESPONSE");
    EXPECT_EQ(lines[1], QString(220, '-'));
    EXPECT_EQ(lines[2], "13.12.2026 10:00:00.250000\t\tLock  \t5 \tANA \tORDERS \t12'3 \t \t\tOK");
    EXPECT_EQ(lines[3], "13.12.2026 10:02:00.000000\t\tNotify Interest \t6 \tBOB \tPARTNERS \t7 \t \t\tNOK");
    EXPECT_EQ(lines[4], "13.12.2026 10:03:00.000000\t\t \t \t \t \t \t \t\t") << "a message without fields";
}

TEST(LockHistoryReports, OpenLocksPairRequestsOldestFirstInAnyOrder)
{
    const QString z1 = "Z#LOCK1#ANA#x#T#V#", o1 = "O#LOCK1#ANA#x#T#V#", z2 = "Z#LOCK2#BOB#x#T#V#";
    const struct {
        const char *name;
        QList<LockLogRow> rows;
        QStringList open;
    } cases[] = {
        {"lock then unlock", {row("01.12.2026 10:00:00.000000", z1), row("01.12.2026 10:00:01.000000", o1)}, {}},
        {"newest first: the unlock after its lock still releases it",
         {row("01.12.2026 10:00:01.000000", o1), row("01.12.2026 10:00:00.000000", z1)}, {}},
        {"a second connection takes the data over",
         {row("01.12.2026 10:00:00.000000", z1), row("01.12.2026 10:00:05.000000", z2)},
         {"01.12.2026 10:00:00.000000 \tANA(1)  \tV  \tBOB(2)  01.12.2026 10:00:05.000000",
          "01.12.2026 10:00:05.000000 \tBOB(2)  \tV  \t()  "}},
        {"the same connection again reuses its entry",
         {row("01.12.2026 10:00:00.000000", z1), row("01.12.2026 10:00:07.000000", z1)},
         {"01.12.2026 10:00:07.000000 \tANA(1)  \tV  \t()  "}},
        {"a released entry is taken by the next lock",
         {row("01.12.2026 09:00:00.000000", "Z#LOCK3#CID#x#T#W#"), row("01.12.2026 10:00:00.000000", z1),
          row("01.12.2026 10:00:01.000000", "O#LOCK3#CID#x#T#W#"), row("01.12.2026 10:00:02.000000", "Z#LOCK4#DAN#x#T#U#")},
         {"01.12.2026 10:00:02.000000 \tDAN(4)  \tU  \t()  ", "01.12.2026 10:00:00.000000 \tANA(1)  \tV  \t()  "}},
        {"newest first: a released entry taken by a shorter lock keeps nothing of the longer one",
         {row("01.12.2026 09:00:03.000000", "Z#LOCK4#DAN#x#T#U#"),
          row("01.12.2026 09:00:01.000000", "O#LOCK31#CIDRIC#x#TABLE#WIDE#"),
          row("01.12.2026 09:00:00.000000", "Z#LOCK31#CIDRIC#x#TABLE#WIDE#")},
         {"01.12.2026 09:00:03.000000 \tDAN(4)  \tU  \t()  "}},
        {"a message without # and other kinds change nothing",
         {row("01.12.2026 10:00:00.000000", "SHUTDOWN"), row("01.12.2026 10:00:01.000000", "P#LOCK1#ANA#x#T#V#")}, {}},
    };
    for (const auto &c : cases)
        EXPECT_EQ(LockHistory::openLocks(c.rows), c.open) << c.name;
}

TEST(LockHistoryReports, StatisticsWriteTwoDigitTimesAndTotalEveryTenLines)
{
    const BoundStatement statement =
        LockHistory::statisticsStatement("13.12.2026", "9", "5", "16", "00", "2", false, true, false);
    EXPECT_EQ(statement.binds[0].second.toString(), "13.12.2026 09:05");
    EXPECT_EQ(statement.binds[1].second.toString(), "13.12.2026 16:00");
    EXPECT_EQ(statement.binds[4].second.toLongLong(), 2);
    EXPECT_EQ(statement.binds[5].second.toString(), "MANJSE");
    EXPECT_THROW(LockHistory::statisticsStatement("13.12.2026", "9", "5", "16", "00", "x", true, true, true),
                 LockHistoryError);
    QList<std::pair<QString, qlonglong>> counts;
    for (int minute = 0; minute < 11; ++minute)
        counts.append({QStringLiteral("13.12.2026 10:%1").arg(minute, 2, 10, QChar('0')), 2});
    const QStringList lines = LockHistory::statisticsLines(counts);
    EXPECT_EQ(lines[0], "13.12.2026 10:00\t\t\t2");
    EXPECT_EQ(lines[10], "") << "an empty line after every tenth";
    EXPECT_EQ(lines.last(), "  SKUPAJ : 22");
    EXPECT_EQ(lines[lines.size() - 2], QString(42, '_'));
}

TEST(LockHistoryReports, TimeWindowNeedsDateAndTimeFromAndBindsThem)
{
    EXPECT_THROW(LockHistory::timeWindowFilter("", "10:00", ""), LockHistoryError);
    try {
        LockHistory::timeWindowFilter("13.12.2026", " ", "");
        ADD_FAILURE() << "an empty time-from was taken";
    } catch (const LockHistoryError &error) {
        EXPECT_EQ(error.text(), "Ura od ne sme biti prazna!");
    }
    EXPECT_THROW(LockHistory::timeWindowFilter("13.12.2026'", "10:00", ""), LockHistoryError);
    const BoundStatement open = LockHistory::timeWindowFilter("3.1.2027", "9:05", "");
    EXPECT_FALSE(open.sql.contains("<="));
    EXPECT_EQ(open.binds[1].second.toString(), "03.01.2027 09:05:00");
    const BoundStatement closed = LockHistory::timeWindowFilter("3.1.2027", "9:05", "10:30:15");
    EXPECT_TRUE(closed.sql.contains("lockdate <= to_date(:timeTo"));
    EXPECT_EQ(closed.binds[3].second.toString(), "03.01.2027 10:30:15");
}

TEST(LockHistoryReports, OnlyAHistoryDateWithinTheLastMonthIsOrdered)
{
    LockHistoryFilter filter;
    filter.timeFrom = "00:00";
    const QDate today(2026, 12, 13);
    filter.date = "12.12.2026";
    EXPECT_TRUE(LockHistory::historyStatement(filter, true, today).sql.endsWith("order by l.LockDate desc, lockmess"));
    filter.date = "13.10.2026";
    EXPECT_TRUE(LockHistory::historyStatement(filter, true, today).sql.endsWith(" and 1=1"));
    filter.duration = "5x";
    EXPECT_THROW(LockHistory::historyStatement(filter, true, today), LockHistoryError);
}

// The page on the demo's request log, with rows written as the locking server writes them.
class LockHistoryPage : public quvo::test::LockWindowTest {
protected:
    void SetUp() override
    {
        LockWindowTest::SetUp();
        day = QDate::currentDate().addDays(-1);
    }

    QString at(const QString &time, const QDate &on = {}) const
    {
        return QStringLiteral("TIMESTAMP '%1 %2'").arg((on.isValid() ? on : day).toString("yyyy-MM-dd"), time);
    }

    void addRow(const QString &date, const QString &message, const QString &respondedAt,
                const QString &user = "ANA", const QString &connection = "5")
    {
        oracle::TOracleQuery insert;
        insert.SetSession(&client("SYSTEM"));
        insert.SQL.SetText("insert into quvo_util.quvo_lock (lockdate, lockmess, lockresp, lockrespdate, "
                           "lockuser, lockseja, lockconn) values (" + date + ", :m, 'OK', " + respondedAt
                           + ", :u, 5, :c)");
        for (const auto &[name, value] : {std::pair{"m", message}, std::pair{"u", user}, std::pair{"c", connection}}) {
            insert.DeclareVariable(name, oracle::otString);
            insert.SetVariable(name, value);
        }
        insert.Execute();
        clients.back()->Commit();
    }

    void fixture()
    {
        addRow(at("10:00:00.250000"), "Z#LOCK5#ANA#x#ORDERS#12'3#", at("10:01:15.300000"));
        addRow(at("10:02:00"), "O#LOCK5#ANA#x#ORDERS#12'3#", at("10:02:06"));
        addRow(at("10:03:00"), "AI#ALARM6#BOB#x#PARTNERS#7#", at("10:03:01"), "BOB", "6");
        addRow(at("10:04:00"), "Z#LOCK6#BOB#x#ORDERS#9#", at("10:04:00.5"), "BOB", "6");
    }

    void setField(const char *name, const QString &text) { control<QLineEdit>(name)->setText(text); }

    // The grid's LOCKMESS column from the first row.
    QStringList messages()
    {
        window->quLog->FetchAll();
        QStringList out;
        const int column = window->quLog->FieldIndex("LOCKMESS");
        for (int r = 0; r < window->quLog->RecordCount(); ++r)
            out << window->quLog->RowValue(r, column).toString();
        return out;
    }

    QStringList results() { return control<QPlainTextEdit>("meResults")->toPlainText().split('\n'); }

    TfmLock &openHistoryPage()
    {
        TfmLock &lock = open();
        lock.show();
        setField("edLDate", day.toString("dd.MM.yyyy"));
        setField("edTimeFrom", "09:00");
        return lock;
    }

    QDate day;
};

TEST_F(LockHistoryPage, ShowingTheWindowSetsTheDefaultWindowFromTheLastRequest)
{
    DialogScript dialogs;
    addRow(at("10:04:00", QDate::currentDate().addDays(-3)), "Z#LOCK5#ANA#x#T#1#", at("10:04:01", QDate::currentDate().addDays(-3)));
    TfmLock &lock = open();
    lock.show();
    EXPECT_EQ(text("edLDate"), QDate::currentDate().toString("dd.MM.yyyy"));
    EXPECT_EQ(text("edTimeFrom"), "09:49");
    EXPECT_EQ(text("edDatum"), QDate::currentDate().addDays(-3).toString("dd.MM.yyyy"));
    EXPECT_EQ(text("edDateDelete"), QDate::currentDate().toString("dd.MM.yyyy"));
}

TEST_F(LockHistoryPage, FiltersByKindTypeValueDurationWindowAndUser)
{
    DialogScript dialogs;
    fixture();
    TfmLock &lock = openHistoryPage();
    dialogs->expect(DialogKind::Information, "First, prepare data with Refresh button !", mrYes);
    click("spPrint");
    lock.btLRefreshClick();
    EXPECT_EQ(messages(), (QStringList{"Z#LOCK6#BOB#x#ORDERS#9#", "O#LOCK5#ANA#x#ORDERS#12'3#",
                                       "Z#LOCK5#ANA#x#ORDERS#12'3#"}))
        << "semaphore kinds only, newest first";
    const struct {
        const char *name;
        std::function<void()> set;
        QStringList expected;
    } cases[] = {
        {"type and a value with a quote", [&] { setField("edLType", "ORDERS"); setField("edLValue", "12'3"); },
         {"O#LOCK5#ANA#x#ORDERS#12'3#", "Z#LOCK5#ANA#x#ORDERS#12'3#"}},
        {"duration 5 s keeps the 75 s and the 6 s requests", [&] { setField("edLTraja", "5"); },
         {"O#LOCK5#ANA#x#ORDERS#12'3#", "Z#LOCK5#ANA#x#ORDERS#12'3#"}},
        {"duration 60 s", [&] { setField("edLTraja", "60"); }, {"Z#LOCK5#ANA#x#ORDERS#12'3#"}},
        {"a window with an end", [&] { setField("edTimeFrom", "10:01"); setField("edTimeTo", "10:03:30"); },
         {"O#LOCK5#ANA#x#ORDERS#12'3#"}},
        {"users and connections, each bound", [&] { setField("edLUser", "BOB,X'Y"); setField("edLConn", "6,7"); },
         {"Z#LOCK6#BOB#x#ORDERS#9#"}},
        {"no box ticked passes every kind", [&] {
             for (const char *box : {"cbLock", "cbUnlock", "cbUnlockI"})
                 control<QCheckBox>(box)->setChecked(false);
         }, {"Z#LOCK6#BOB#x#ORDERS#9#", "AI#ALARM6#BOB#x#PARTNERS#7#", "O#LOCK5#ANA#x#ORDERS#12'3#",
             "Z#LOCK5#ANA#x#ORDERS#12'3#"}},
        {"the alarm kinds", [&] { control<QRadioButton>("rbLAlarm")->click(); }, {"AI#ALARM6#BOB#x#PARTNERS#7#"}},
    };
    for (const auto &c : cases) {
        c.set();
        lock.btLRefreshClick();
        EXPECT_EQ(messages(), c.expected) << c.name;
        for (const char *field : {"edLType", "edLValue", "edTimeTo", "edLUser", "edLConn"})
            setField(field, "");
        setField("edLTraja", "0");
        setField("edTimeFrom", "09:00");
    }
    EXPECT_EQ(control<QStackedWidget>("stKinds")->currentWidget()->objectName(), "pgAlarmKinds");
    const int duration = lock.quLog->FieldIndex("DURATIONINSEC");
    EXPECT_EQ(lock.quLog->RowValue(0, duration).toLongLong(), 1);
    dialogs->expect(DialogKind::Error, "Datum ne sme biti prazen!", mrOk);
    setField("edLDate", "");
    lock.btLRefreshClick();
}

TEST_F(LockHistoryPage, ReportsListFromTheCurrentRowOpenLocksAndCountMinutes)
{
    DialogScript dialogs;
    fixture();
    TfmLock &lock = openHistoryPage();
    lock.btLRefreshClick();
    lock.quLog->SetRecNo(2);
    click("spPrint");
    const QStringList listing = results();
    ASSERT_EQ(listing.size(), 4) << listing.join('\n').toStdString();
    EXPECT_TRUE(listing[2].contains("\t\tUnlock  \t5 \tANA \tORDERS \t12'3 \t"));
    click("btNazaj");
    EXPECT_EQ(control<QTabWidget>("pcList")->currentWidget()->objectName(), "tabList");

    click("btListOpen");
    EXPECT_EQ(results(), QStringList{day.toString("dd.MM.yyyy") + " 10:04:00.000000 \tBOB(6)  \t9  \t()  "});

    setField("edDatum", day.toString("dd.MM.yyyy"));
    setField("edOdUra", "9");
    setField("edOdMin", "0");
    setField("edDoUra", "10");
    setField("edDoMin", "03");
    setField("edNr", "1");
    click("btDetStat");
    const QString d = day.toString("dd.MM.yyyy");
    QStringList counts = results().mid(0, 3);
    counts.sort();
    EXPECT_EQ(counts, (QStringList{d + " 10:00\t\t\t1", d + " 10:02\t\t\t1", d + " 10:03\t\t\t1"}));
    EXPECT_EQ(results().last(), "  SKUPAJ : 3");
    click("btNazaj");
    EXPECT_EQ(control<QTabWidget>("pcList")->currentWidget()->objectName(), "tabHist");
}

TEST_F(LockHistoryPage, ALongListingIsTheSameTextAndDocumentAsOneReportOfIt)
{
    DialogScript dialogs;
    // Enough lines for the results page to be filled in several pieces.
    oracle::TOracleQuery insert;
    insert.SetSession(&client("SYSTEM"));
    insert.SQL.SetText("insert into quvo_util.quvo_lock (lockdate, lockmess, lockresp, lockrespdate, lockuser, "
                       "lockseja, lockconn) select " + at("10:00:00") + " + numtodsinterval(level, 'SECOND'), "
                       "decode(mod(level, 3), 0, 'O', 'Z') || '#LOCK' || mod(level, 7) || '#U' || level || "
                       "'#x#ORDERS#' || level || '#', 'OK', " + at("10:00:00") + ", 'U', 5, '1' from dual "
                       "connect by level <= 2500");
    insert.Execute();
    clients.back()->Commit();
    TfmLock &lock = openHistoryPage();
    lock.btLRefreshClick();
    click("spPrint");
    auto *shown = control<QPlainTextEdit>("meResults");
    const QStringList lines = results();
    ASSERT_EQ(lines.size(), 2502);
    EXPECT_EQ(shown->document()->blockCount(), 2502);
    EXPECT_EQ(lines[2], day.toString("dd.MM.yyyy") + " 10:41:40.000000\t\tLock  \t1 \tU2500 \tORDERS \t2500 \t \t\tOK");
    EXPECT_EQ(lines.last(), day.toString("dd.MM.yyyy") + " 10:00:01.000000\t\tLock  \t1 \tU1 \tORDERS \t1 \t \t\tOK");
    for (int i = 3; i < lines.size(); ++i)
        ASSERT_TRUE(lines[i].startsWith(day.toString("dd.MM.yyyy") + " 10:")) << "line " << i << ": " << lines[i].toStdString();
    // The document a single text gives: the same blocks and formats, and nothing to undo.
    QPlainTextEdit reference;
    reference.setFont(shown->font());
    reference.setPlainText(shown->toPlainText());
    EXPECT_EQ(shown->document()->toHtml(), reference.document()->toHtml());
    EXPECT_FALSE(shown->document()->isUndoAvailable());
    EXPECT_EQ(shown->textCursor().position(), 0);
}

TEST_F(LockHistoryPage, TheTimestampOrderCrossesAYearEnd)
{
    DialogScript dialogs;
    addRow("TIMESTAMP '2026-12-12 10:00:00'", "Z#LOCK5#ANA#x#T#a#", "TIMESTAMP '2026-12-12 10:00:01'");
    addRow("TIMESTAMP '2027-01-02 10:00:00'", "Z#LOCK5#ANA#x#T#b#", "TIMESTAMP '2027-01-02 10:00:01'");
    TfmLock &lock = openHistoryPage();
    setField("edLDate", "01.12.2026");
    setField("edTimeFrom", "00:00");
    // Ordered only when the date lies within the last month of today.
    if (QDate(2026, 12, 1) > QDate::currentDate().addMonths(-1)) {
        lock.btLRefreshClick();
        EXPECT_EQ(messages(), (QStringList{"Z#LOCK5#ANA#x#T#b#", "Z#LOCK5#ANA#x#T#a#"}));
    }
    const BoundStatement statement = LockHistory::historyStatement(
        {"*", false, {}, {}, {}, {}, "01.12.2026", "00:00", {}, {}}, true, QDate(2026, 12, 20));
    oracle::TOracleQuery query;
    query.SetSession(main->osOracle);
    query.SQL.SetText(statement.sql);
    for (const auto &[name, value] : statement.binds) {
        query.DeclareVariable(name, value.metaType().id() == QMetaType::LongLong || value.metaType().id() == QMetaType::Int
                                        ? oracle::otInteger : oracle::otString);
        query.SetVariable(name, value);
    }
    query.Execute();
    ASSERT_FALSE(query.Eof());
    EXPECT_EQ(query.FieldAsString("LOCKDATE"), "02.01.2027 10:00:00.000000");
}

TEST_F(LockHistoryPage, DeleteAsksRefreshesAndCommitsAndTruncateEmptiesTheLog)
{
    DialogScript dialogs;
    fixture();
    addRow(at("10:00:00", day.addDays(-10)), "Z#LOCK5#ANA#x#T#old#", at("10:00:01", day.addDays(-10)));
    TfmLock &lock = openHistoryPage();
    lock.btLRefreshClick();
    const QString count = "select count(*) from quvo_util.quvo_lock";
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE DATOTEKE LOGOV !", mrNo);
    click("btLogDelete");
    EXPECT_EQ(rows(count), "5");
    setField("edDateDelete", "32.13.2026");
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE", mrYes);
    dialogs->expect(DialogKind::Information, "Wrong DATE !", mrOk);
    click("btLogDelete");
    EXPECT_EQ(rows(count), "5");
    setField("edDateDelete", day.toString("dd.MM.yyyy"));
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE", mrYes);
    click("btLogDelete");
    EXPECT_EQ(test::queryRows(client("SYSTEM"), count), "4") << "committed";
    dialogs->expect(DialogKind::Confirmation, "POTRDI BRISANJE", mrYes);
    click("btTruncateTable");
    EXPECT_EQ(rows(count), "0");
    EXPECT_TRUE(messages().isEmpty());
}

TEST_F(LockHistoryPage, Screenshots)
{
    DialogScript dialogs;
    fixture();
    for (const bool slovene : {false, true}) {
        TfmLock &lock = open("ZELK", slovene);
        lock.resize(1100, 700);
        lock.show();
        setField("edLDate", day.toString("dd.MM.yyyy"));
        setField("edTimeFrom", "09:00");
        control<QTabWidget>("pcList")->setCurrentWidget(lock.findChild<QWidget *>("tabHist"));
        lock.btLRefreshClick();
        const QString folder = qEnvironmentVariable("QUVO_SCREENSHOT_DIR");
        const QString language = slovene ? "sl" : "en";
        if (!folder.isEmpty())
            lock.grab().save(folder + "/lock_history_" + language + ".png");
        for (const char *report : {"spPrint", "btListOpen", "btDetStat"}) {
            click(report);
            if (!folder.isEmpty())
                lock.grab().save(folder + "/lock_" + report + "_" + language + ".png");
            click("btNazaj");
        }
        EXPECT_EQ(control<QPushButton>("btListOpen")->text(),
                  slovene ? "Prikaz odprtih semaforjev" : "&List all open Locks");
        delete window;
    }
}

}  // namespace

namespace {

// A log of the older form: LOCKDATE and LOCKRESPDATE are DATEs.
class DateLockHistoryPage : public LockHistoryPage {
protected:
    void SetUp() override
    {
        LockHistoryPage::SetUp();
        for (const char *sql : {"drop table quvo_util.quvo_lock",
                                "create table quvo_util.quvo_lock (lockdate date, lockmess varchar2(4000), "
                                "lockresp varchar2(4000), lockrespdate date, lockhash number, lockuser varchar2(128), "
                                "lockseja number, lockconn varchar2(30), lockseri number)",
                                "grant all on quvo_util.quvo_lock to zelk"}) {
            oracle::TOracleQuery statement;
            statement.SetSession(&client("SYSTEM"));
            statement.SQL.SetText(sql);
            statement.Execute();
        }
    }

    QString on(const QString &time) const
    {
        return QStringLiteral("to_date('%1 %2', 'YYYY-MM-DD HH24:MI:SS')").arg(day.toString("yyyy-MM-dd"), time);
    }
};

TEST_F(DateLockHistoryPage, DurationOrderAndOpenLocksWorkOnADateLog)
{
    DialogScript dialogs;
    addRow(on("10:00:00"), "Z#LOCK5#ANA#x#ORDERS#1#", on("10:01:15"));
    addRow(on("10:02:00"), "O#LOCK5#ANA#x#ORDERS#1#", on("10:02:06"));
    addRow(on("10:04:00"), "Z#LOCK6#BOB#x#ORDERS#9#", on("10:04:00"), "BOB", "6");
    TfmLock &lock = openHistoryPage();
    setField("edLTraja", "5");
    lock.btLRefreshClick();
    EXPECT_EQ(messages(), (QStringList{"O#LOCK5#ANA#x#ORDERS#1#", "Z#LOCK5#ANA#x#ORDERS#1#"}));
    EXPECT_EQ(lock.quLog->RowValue(1, lock.quLog->FieldIndex("DURATIONINSEC")).toLongLong(), 75);
    setField("edLTraja", "0");
    lock.btLRefreshClick();
    // A DATE is written as the grid shows it, in the listing and in the open locks.
    const QAbstractItemModel *grid = control<QTableView>("dbgLog")->model();
    const int date = lock.quLog->FieldIndex("LOCKDATE");
    const QString newest = grid->index(0, date).data().toString();
    ASSERT_FALSE(newest.isEmpty());
    click("spPrint");
    ASSERT_EQ(results().size(), 5);
    EXPECT_EQ(results()[2], newest + "\t\tLock  \t6 \tBOB \tORDERS \t9 \t \t\tOK");
    EXPECT_EQ(results()[4], grid->index(2, date).data().toString() + "\t\tLock  \t5 \tANA \tORDERS \t1 \t \t\tOK");
    click("btNazaj");
    click("btListOpen");
    EXPECT_EQ(results(), QStringList{newest + " \tBOB(6)  \t9  \t()  "});
}

}  // namespace
