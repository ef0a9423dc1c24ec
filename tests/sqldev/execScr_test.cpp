#include "sqldev/execScr.h"

#include "app/Main.h"
#include "app/settings.h"
#include "common/IDialogs.h"
#include "oracle/oracleDataSet.h"
#include "scriptDb_fixture.h"
#include "support/eventually.h"
#include "support/scriptedDialogs.h"
#include "support/screenshot.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPointer>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::StoredRow;
using suite::eventually;

namespace {

// The window's controls, found by their names as a maintainer sees them in the form.
struct Controls {
    QComboBox *cbAllScripts = nullptr;
    QTableWidget *sgStat = nullptr;
    QListWidget *lbSkripte = nullptr;
    QToolButton *spExecAllScript = nullptr;
    QToolButton *spDeleteAll = nullptr;
    QToolButton *spDelete = nullptr;
    QStackedWidget *pcExec = nullptr;
    QComboBox *cbShowType = nullptr;
    QToolButton *spExecOne = nullptr;
    QToolButton *sbNeizvedeno = nullptr;
    QPlainTextEdit *meLong = nullptr;
    QLineEdit *edSkripta = nullptr;
    QLineEdit *edDir = nullptr;
    QPushButton *btScriptPut = nullptr;
    QToolButton *tbStat = nullptr;
    QWidget *tabExec = nullptr;
    QLineEdit *edNapaka = nullptr;
    QPushButton *btDelete = nullptr;
    QPushButton *btCommit = nullptr;
    QToolButton *tbSearch = nullptr;
    QToolButton *tbDeleteMore = nullptr;
    QWidget *tabStat = nullptr;
    QWidget *tabOpenFile = nullptr;
    QToolButton *spFltScript = nullptr;
    QWidget *paStat = nullptr;
    QWidget *paGlava = nullptr;
    QPlainTextEdit *meVse = nullptr;
    QPlainTextEdit *meFindCont = nullptr;
    QLineEdit *edFindScript = nullptr;
    QWidget *dbgSkripte = nullptr;
    QCheckBox *cbThread = nullptr;
    QCheckBox *cbStopOnError = nullptr;
    QComboBox *cbFIndStat = nullptr;
    QCheckBox *cbE = nullptr;
    QPushButton *btStatRefresh = nullptr;
    QPushButton *btShowScript = nullptr;
    QPushButton *btFind = nullptr;
    QToolButton *tbRun = nullptr;
    QPushButton *btRollback = nullptr;

    template <typename T>
    static void find(QWidget *window, const char *name, T *&control)
    {
        control = window->findChild<T *>(QString::fromLatin1(name));
        if (!control)
            ADD_FAILURE() << "no control " << name;
    }
    explicit Controls(QWidget *window)
    {
        find(window, "cbAllScripts", cbAllScripts);
        find(window, "sgStat", sgStat);
        find(window, "lbSkripte", lbSkripte);
        find(window, "spExecAllScript", spExecAllScript);
        find(window, "spDeleteAll", spDeleteAll);
        find(window, "spDelete", spDelete);
        find(window, "pcExec", pcExec);
        find(window, "cbShowType", cbShowType);
        find(window, "spExecOne", spExecOne);
        find(window, "sbNeizvedeno", sbNeizvedeno);
        find(window, "meLong", meLong);
        find(window, "edSkripta", edSkripta);
        find(window, "edDir", edDir);
        find(window, "btScriptPut", btScriptPut);
        find(window, "tbStat", tbStat);
        find(window, "tabExec", tabExec);
        find(window, "edNapaka", edNapaka);
        find(window, "btDelete", btDelete);
        find(window, "btCommit", btCommit);
        find(window, "tbSearch", tbSearch);
        find(window, "tbDeleteMore", tbDeleteMore);
        find(window, "tabStat", tabStat);
        find(window, "tabOpenFile", tabOpenFile);
        find(window, "spFltScript", spFltScript);
        find(window, "paStat", paStat);
        find(window, "paGlava", paGlava);
        find(window, "meVse", meVse);
        find(window, "meFindCont", meFindCont);
        find(window, "edFindScript", edFindScript);
        find(window, "dbgSkripte", dbgSkripte);
        find(window, "cbThread", cbThread);
        find(window, "cbStopOnError", cbStopOnError);
        find(window, "cbFIndStat", cbFIndStat);
        find(window, "cbE", cbE);
        find(window, "btStatRefresh", btStatRefresh);
        find(window, "btShowScript", btShowScript);
        find(window, "btFind", btFind);
        find(window, "tbRun", tbRun);
        find(window, "btRollback", btRollback);
    }
};

class TestMain : public TfmMain {
public:
    using TfmMain::TfmMain;
    bool isSessionConnected() const override { return true; }
};

class RunnerWindow : public quvo::test::ScriptStoreDbTest {
protected:
    void SetUp() override
    {
        ScriptStoreDbTest::SetUp();
        m_previousFolder = QDir::currentPath();
        QDir::setCurrent(m_settings.path());
        main = std::make_unique<TestMain>(QStringList());
        main->osOracle->SetLogonUsername("SYSTEM");
        main->osOracle->SetLogonPassword(oracle::test::sysPassword);
        main->osOracle->SetLogonDatabase("LOCAL");
        main->osOracle->LogOn();
        main->settings().connUser = "SYSTEM";
        main->settings().connServer = "LOCAL";
        main->settings().currentScript.clear();
    }

    void TearDown() override
    {
        delete window.data();
        main.reset();
        QDir::setCurrent(m_previousFolder);
        ScriptStoreDbTest::TearDown();
    }

    TfmScript &open()
    {
        window = new TfmScript(main->windowContext());
        QObject::connect(window, &TfmScript::closed, [this](const ScriptRunResult &result) { closedWith = result; });
        m_controls = std::make_unique<Controls>(window);
        return *window;
    }

    Controls &ui() { return *m_controls; }

    QString writeScript(const QString &name, const QByteArray &text)
    {
        QDir().mkpath(m_settings.path() + "/scripts");
        QFile file(m_settings.path() + "/scripts/" + name + ".sql");
        file.open(QIODevice::WriteOnly);
        file.write(text);
        return m_settings.path() + "/scripts";
    }

    // The grid's rows as counter and status, in the data set's order.
    QList<std::pair<int, QString>> listed()
    {
        QList<std::pair<int, QString>> result;
        oracle::TOracleDataSet &rows = *window->quSkripte;
        if (!rows.Active())
            return result;
        rows.FetchAll();
        for (int i = 0; i < rows.RecordCount(); ++i)
            result.append({rows.RowValue(i, rows.FieldIndex("SCRIPT_COUNTER")).toInt(),
                           rows.RowValue(i, rows.FieldIndex("SCRIPT_STAT")).toString()});
        return result;
    }

    // What the grid shows: its rows and the captions of its visible columns.
    std::pair<int, QStringList> gridShows()
    {
        auto *view = qobject_cast<QTableView *>(ui().dbgSkripte);
        QStringList columns;
        if (!view || !view->model())
            return {0, columns};
        for (int column = 0; column < view->model()->columnCount(); ++column)
            if (!view->isColumnHidden(column))
                columns.append(view->model()->headerData(column, Qt::Horizontal).toString());
        return {view->model()->rowCount(), columns};
    }

    void selectScript(const QString &name, const QString &type)
    {
        ui().cbShowType->setEditText(type);
        ui().cbAllScripts->setEditText(name);
    }

    std::unique_ptr<TestMain> main;
    QPointer<TfmScript> window;
    std::optional<ScriptRunResult> closedWith;  // what the window handed back on closing
    std::unique_ptr<Controls> m_controls;

private:
    QString m_previousFolder;
};

const QByteArray kDemo = "create table demo (id number)\r\n/\r\n"
                         "insert into nowhere values (1)\r\n/\r\n"
                         "insert into demo values (3)\r\n/\r\n";

TEST_F(RunnerWindow, LoadsPutsAndRunsAScriptWithBreakOnError)
{
    createStore();
    const QString folder = writeScript("DEMO", kDemo);
    TfmScript &runner = open();
    ui().edDir->setText(folder);
    ui().edSkripta->setText("DEMO");
    ASSERT_TRUE(runner.openScriptFile());
    EXPECT_TRUE(ui().meVse->toPlainText().startsWith("create table demo (id number)\n/"));
    EXPECT_TRUE(ui().btScriptPut->isEnabled());

    ui().btScriptPut->click();
    EXPECT_EQ(ui().pcExec->currentWidget(), ui().tabExec);
    EXPECT_EQ(ui().cbAllScripts->currentText(), "DEMO");
    EXPECT_EQ(ui().cbAllScripts->findText("DEMO"), 0);
    EXPECT_EQ(listed(), (QList<std::pair<int, QString>>{{1, "N"}, {2, "N"}, {3, "N"}}));
    EXPECT_EQ(ui().meLong->toPlainText(), "create table demo (id number)");
    // The progress and the running statement show during a run only.
    EXPECT_FALSE(ui().paStat->isVisibleTo(&runner));
    EXPECT_FALSE(window->findChild<QWidget *>("meTekocaSkripta")->isVisibleTo(&runner));

    {
        // The server's error under the statement.
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation,
                        "ERROR:\r\n\r\ninsert into nowhere values (1)\r\n\r\nORA-00942: table or view does not exist",
                        mrYes);
        ui().spExecAllScript->click();
    }
    EXPECT_EQ(rows("DEMO"), (QList<StoredRow>{{1, "X", "create table demo (id number)", ""},
                                              {2, "E", "insert into nowhere values (1)",
                                               "ORA-00942: table or view does not exist"},
                                              {3, "N", "insert into demo values (3)", ""}}));
    EXPECT_TRUE(runner.p_napaka);
    EXPECT_TRUE(runner.result().failed);
    EXPECT_TRUE(ui().dbgSkripte->isVisibleTo(&runner));
    EXPECT_FALSE(ui().paStat->isVisibleTo(&runner));
    // Detached while the rows ran, the grid is back on them, with its usual columns.
    EXPECT_EQ(gridShows(), std::make_pair(1, QStringList{"COUNTER", "Stat"}));

    // The failed row is no longer pending: the rest runs and the run is good.
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "SCRIPTS EXECUTED OK", mrOk);
        ui().spExecAllScript->click();
    }
    EXPECT_EQ(rows("DEMO")[2].status, "X");
    EXPECT_FALSE(runner.result().failed);
    EXPECT_EQ(scalar(*session, "select count(*) from demo").toInt(), 1);
    // No row is pending any more: nothing stands beside the empty list.
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_EQ(ui().meLong->toPlainText(), "");

    // The same name is not put twice.
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "SCRIPT IS NOT EMPTY :3 RECORDS", mrOk);
        main->settings().currentScript = "DEMO";
        ui().btScriptPut->click();
    }
    EXPECT_EQ(rows("DEMO").size(), 3);
}

// The box of a run that breaks on a row, as the user sees it in either language: the
// statement and under it the server's error.
TEST_F(RunnerWindow, TheBreakingRowsBoxShowsTheServersError)
{
    createStore();
    const test::InstalledService real(std::make_unique<QtDialogService>());
    for (const char *language : {"ENG", "SLO"}) {
        SCOPED_TRACE(language);
        const QString name = QStringLiteral("BAD_") + QLatin1String(language);
        insertRow(name, 1, "N", "update zelk.nc_t1 set nme = 'x' where id = 1", "SYSTEM");
        main->settings().currLanguage = QLatin1String(language);
        open();
        selectScript(name, ui().cbShowType->itemText(0));
        QStringList shown;
        QTimer answer;
        QObject::connect(&answer, &QTimer::timeout, [&] {
            auto *box = qobject_cast<TMessageForm *>(QApplication::activeModalWidget());
            if (!box)
                return;
            for (const QLabel *label : box->findChildren<QLabel *>())
                shown << label->text();
            test::saveScreenshot(box, QStringLiteral("runner_break_error_") + QLatin1String(language));
            box->findChildren<QPushButton *>().value(0)->click();
        });
        answer.start(0);
        ui().spExecAllScript->click();
        answer.stop();
        const QString text = shown.join(QLatin1Char('\n'));
        EXPECT_TRUE(text.contains(QLatin1String("update zelk.nc_t1 set nme = 'x' where id = 1"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QLatin1String("ORA-00942: table or view does not exist"))) << text.toStdString();
        delete window.data();
    }
}

// The program's last-version store: a put records the script for this server and user in
// MONITOR.INI, and the next runner shows it as "Last version:".
TEST_F(RunnerWindow, PutRecordsTheLastVersionThatTheNextRunnerShows)
{
    createStore();
    const QString folder = writeScript("DEMO", kDemo);
    open();
    ui().edDir->setText(folder);
    ui().edSkripta->setText("DEMO");
    ASSERT_TRUE(window->openScriptFile());
    ui().btScriptPut->click();
    QFile ini(monitorIniPath());
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    EXPECT_TRUE(ini.readAll().contains("VER_LAST=#LOCAL/SYSTEM/DEMO#"));
    delete window.data();

    open();
    EXPECT_EQ(window->findChild<QLabel *>("laVerzija")->text(), "DEMO");
}

TEST_F(RunnerWindow, RunWithoutBreakReportsFailureAndRunsEveryRow)
{
    createStore();
    insertRow("GO", 1, "N", "insert into nowhere values (1)", "SYSTEM");
    insertRow("GO", 2, "N", "create table go_on (id number)", "SYSTEM");
    insertRow("GO", 3, "D", "create table never (id number)", "SYSTEM");
    TfmScript &runner = open();
    selectScript("GO", "N - NOT EXECUTED");
    ui().cbStopOnError->setChecked(false);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "SCRIPTS EXECUTED NOK", mrOk);
        ui().spExecAllScript->click();
    }
    EXPECT_EQ(rows("GO")[0].status, "E");
    EXPECT_EQ(rows("GO")[1].status, "X");
    EXPECT_EQ(rows("GO")[2].status, "D");
    EXPECT_TRUE(runner.result().failed);
    EXPECT_FALSE(runner.p_napaka);
}

TEST_F(RunnerWindow, WorkerThreadKeepsTheWindowAndTheMainWindowOpen)
{
    createStore();
    insertRow("BG", 1, "N", "create table bg (id number)", "SYSTEM");
    insertRow("BG", 2, "N", "drop table tmp_missing", "SYSTEM");
    TfmScript &runner = open();
    selectScript("BG", "N - NOT EXECUTED");
    ui().cbThread->setChecked(true);

    // While the worker runs, the run buttons are off and nothing may close.
    struct Probe : QObject {
        TfmScript *window = nullptr;
        QToolButton *button = nullptr;
        QList<bool> closeRefused, mainMayClose;
        bool eventFilter(QObject *, QEvent *event) override
        {
            if (event->type() == QEvent::EnabledChange && !button->isEnabled()) {
                closeRefused.append(!window->close());
                mainMayClose.append(TfmScript::mayMainWindowClose());
            }
            return false;
        }
    } probe;
    probe.window = &runner;
    probe.button = ui().spExecOne;
    ui().spExecOne->installEventFilter(&probe);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "SCRIPTS EXECUTED OK", mrOk);
        ui().spExecAllScript->click();
    }
    ui().spExecOne->removeEventFilter(&probe);

    EXPECT_EQ(probe.closeRefused, (QList<bool>{true, true}));
    EXPECT_EQ(probe.mainMayClose, (QList<bool>{false, false}));
    EXPECT_TRUE(runner.threadNadaljuj);
    EXPECT_TRUE(TfmScript::mayMainWindowClose());
    EXPECT_TRUE(ui().spExecOne->isEnabled());
    EXPECT_EQ(rows("BG"), (QList<StoredRow>{{1, "X", "create table bg (id number)", "NO ERRORS"},
                                            {2, "X", "drop table tmp_missing",
                                             "ORA-00942: table or view does not exist"}}));
}

TEST_F(RunnerWindow, EditResetAndDeleteRows)
{
    createStore();
    insertRow("ED", 1, "X", "select 1 from dual", "SYSTEM");
    insertRow("ED", 2, "E", "select 2 from dual", "SYSTEM");
    insertRow("ED", 3, "N", "select 3 from dual", "SYSTEM");
    insertRow("KEEP", 1, "N", "select 9 from dual", "SYSTEM");
    TfmScript &runner = open();
    selectScript("ED", "A - ALL");
    ASSERT_EQ(listed().size(), 3);

    // Editing the current row's text writes it back at once.
    runner.meLongEnter();
    ui().meLong->setPlainText("select 10\nfrom dual");
    runner.meLongExit();
    EXPECT_EQ(rows("ED")[0].text, "select 10\r\nfrom dual");

    // Delete marks D, a second time back to N.
    ui().spDelete->click();
    EXPECT_EQ(rows("ED")[0].status, "D");
    ui().spDelete->click();
    EXPECT_EQ(rows("ED")[0].status, "N");
    ui().spDelete->click();

    // The reset question: closing it does nothing, Yes resets every row, D included, and
    // the change waits for the next commit.
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "CHANGE STATUS TO NOT EXECUTED?", mrCancel);
        ui().sbNeizvedeno->click();
    }
    EXPECT_EQ(rows("ED")[0].status, "D");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "CHANGE STATUS TO NOT EXECUTED?", mrYes);
        ui().sbNeizvedeno->click();
    }
    auto &other = logOn();
    EXPECT_EQ(scalar(other, "select count(*) from quvo_util.quvo_exs where script_name='ED' and script_stat='N'").toInt(), 1);
    ui().btCommit->click();
    EXPECT_EQ(scalar(other, "select count(*) from quvo_util.quvo_exs where script_name='ED' and script_stat='N'").toInt(), 3);

    // With a type chosen, the permanent delete removes only the listed rows.
    ui().spDelete->click();  // row 1 is D again
    selectScript("ED", "N - NOT EXECUTED");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "DELETE (PERMANENT)?", mrYes);
        ui().spDeleteAll->click();
    }
    EXPECT_EQ(rows("ED"), (QList<StoredRow>{{1, "D", "select 10\r\nfrom dual", ""}}));
    // With the all-entry it removes the whole script, and only that script.
    selectScript("ED", "A - ALL");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "DELETE (PERMANENT)?", mrYes);
        ui().spDeleteAll->click();
    }
    EXPECT_TRUE(rows("ED").isEmpty());
    EXPECT_EQ(rows("KEEP").size(), 1);
    EXPECT_EQ(ui().cbAllScripts->findText("ED"), -1);
}

TEST_F(RunnerWindow, OwnerModeSeesAndChangesOnlyTheUsersRows)
{
    createStore();
    QFile marker(m_settings.path() + "/vecInstalacij");
    marker.open(QIODevice::WriteOnly);
    marker.write("LOCAL TRUE\r\n");
    marker.close();
    insertRow("SHARED", 1, "E", "select 1 from dual", "SYSTEM");
    insertRow("SHARED", 1, "E", "select 1 from dual", "OTHER");
    insertRow("SHARED", 2, "E", "select 2 from dual", "OTHER");
    insertRow("THEIRS", 1, "N", "select 3 from dual", "OTHER");

    TfmScript &runner = open();
    EXPECT_TRUE(runner.p_owner);
    EXPECT_EQ(ui().cbAllScripts->count(), 1);
    selectScript("SHARED", "A - ALL");
    EXPECT_EQ(listed(), (QList<std::pair<int, QString>>{{1, "E"}}));
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "CHANGE STATUS TO NOT EXECUTED?", mrYes);
        ui().sbNeizvedeno->click();
    }
    ui().btCommit->click();
    EXPECT_EQ(rows("SHARED", "SYSTEM")[0].status, "N");
    EXPECT_EQ(rows("SHARED", "OTHER")[0].status, "E");
    // A name typed with a quote stays a name.
    selectScript("SHARED' or 'x'='x", "A - ALL");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "DELETE (PERMANENT)?", mrYes);
        ui().spDeleteAll->click();
    }
    EXPECT_EQ(scalar(*session, "select count(*) from quvo_util.quvo_exs").toInt(), 4);
    selectScript("SHARED", "A - ALL");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "DELETE (PERMANENT)?", mrYes);
        ui().spDeleteAll->click();
    }
    EXPECT_TRUE(rows("SHARED", "SYSTEM").isEmpty());
    EXPECT_EQ(rows("SHARED", "OTHER").size(), 2);
}

TEST_F(RunnerWindow, OwnerModeOnTheFiveColumnStoreListsEveryRow)
{
    createStore(Columns::Five);
    QFile marker(m_settings.path() + "/vecInstalacij");
    marker.open(QIODevice::WriteOnly);
    marker.write("LOCAL TRUE\r\n");
    marker.close();
    insertRow("OLD", 1, "N", "select 1 from dual");
    insertRow("OLD", 2, "X", "select 2 from dual");

    TfmScript &runner = open();
    EXPECT_TRUE(runner.p_owner);
    EXPECT_FALSE(runner.p_scriptDateOwner);
    selectScript("OLD", "A - ALL");
    EXPECT_EQ(listed(), (QList<std::pair<int, QString>>{{1, "N"}, {2, "X"}}));
    ui().tbStat->click();
    ASSERT_EQ(ui().sgStat->rowCount(), 1);
    EXPECT_EQ(ui().sgStat->item(0, 3)->text(), "1");
    EXPECT_EQ(ui().sgStat->item(0, 4)->text(), "1");
}

TEST_F(RunnerWindow, StatisticsAddGroupsAndFilterByTickedStatuses)
{
    createStore();
    insertRow("ALPHA", 1, "X", "select 1 from dual", "SYSTEM");
    insertRow("ALPHA", 2, "E", "select 2 from dual", "SYSTEM");
    insertRow("BETA", 1, "N", "select 3 from dual", "SYSTEM");
    insertRow("BETA", 2, "D", "select 4 from dual", "SYSTEM");
    insertRow("BETA", 3, "D", "select 5 from dual", "SYSTEM");
    // BETA was stored over two dates: its groups follow each other and add up.
    exec(*session, "update quvo_util.quvo_exs set script_date = sysdate - 2 where script_name = 'ALPHA'");
    exec(*session, "update quvo_util.quvo_exs set script_date = sysdate - 1 where script_name = 'BETA' "
                   "and script_counter = 2");
    session->Commit();

    open();
    ui().tbStat->click();
    EXPECT_EQ(ui().pcExec->currentWidget(), ui().tabStat);
    EXPECT_FALSE(ui().paGlava->isVisibleTo(window));
    const auto text = [&](int row, int column) {
        return ui().sgStat->item(row, column) ? ui().sgStat->item(row, column)->text() : QString();
    };
    ASSERT_EQ(ui().sgStat->rowCount(), 2);
    EXPECT_EQ(text(0, 0), "BETA");
    EXPECT_FALSE(text(0, 2).isEmpty());
    EXPECT_EQ(text(0, 3), "");
    EXPECT_EQ(text(0, 4), "1");
    EXPECT_EQ(text(0, 6), "2");
    EXPECT_EQ(text(1, 0), "ALPHA");
    EXPECT_EQ(text(1, 3), "1");
    EXPECT_EQ(text(1, 5), "1");

    ui().cbE->setChecked(true);
    ui().btStatRefresh->click();
    ASSERT_EQ(ui().sgStat->rowCount(), 1);
    EXPECT_EQ(text(0, 0), "ALPHA");

    // "Show Script" opens the script with the ticked status.
    ui().sgStat->setCurrentCell(0, 0);
    ui().btShowScript->click();
    EXPECT_EQ(ui().pcExec->currentWidget(), ui().tabExec);
    EXPECT_EQ(listed(), (QList<std::pair<int, QString>>{{2, "E"}}));
}

TEST_F(RunnerWindow, FilterSearchAndDeletePages)
{
    createStore();
    insertRow("FIRST", 1, "E", "select 1 from dual", "SYSTEM");
    exec(*session, "update quvo_util.quvo_exs set script_err = 'ORA-00942: table or view does not exist'");
    session->Commit();
    insertRow("FIRST", 2, "X", "select 2 from dual", "SYSTEM");
    insertRow("FILLER", 1, "X", "select 3 from dual", "SYSTEM");
    insertRow("OTHER", 1, "N", "select 4 from dual", "SYSTEM");
    open();

    // Filter by an error text: only scripts with such rows are offered.
    ui().cbAllScripts->setEditText("F");
    ui().edNapaka->setText("ORA-00942");
    ui().spFltScript->click();
    EXPECT_EQ(ui().cbAllScripts->count(), 1);
    EXPECT_EQ(ui().cbAllScripts->currentText(), "FIRST");
    EXPECT_EQ(listed(), (QList<std::pair<int, QString>>{{1, "E"}}));

    // Search over every script, and a double click opens the found row.
    ui().edNapaka->clear();
    ui().tbSearch->click();
    ui().cbFIndStat->setEditText("X - EXECUTED");
    ui().edFindScript->setText("FI");
    ui().btFind->click();
    window->quFind->FetchAll();
    // Every column but the ROWID, each title whole.
    {
        auto *grid = window->findChild<QTableView *>("dbgSearch");
        QStringList titles;
        for (int column = 0; column < grid->model()->columnCount(); ++column) {
            if (grid->isColumnHidden(column))
                continue;
            const QString title = grid->model()->headerData(column, Qt::Horizontal).toString();
            titles.append(title);
            EXPECT_GE(grid->columnWidth(column), grid->fontMetrics().horizontalAdvance(title)) << title.toStdString();
        }
        EXPECT_EQ(titles, QStringList({"SCRIPT_NAME", "SCRIPT_COUNTER", "SCRIPT_STAT", "SCRIPT_CONT", "SCRIPT_ERR",
                                       "SCRIPT_OWNER", "SCRIPT_DATE"}));
    }
    ASSERT_EQ(window->quFind->RecordCount(), 2);
    window->quFind->Last();
    EXPECT_EQ(ui().meFindCont->toPlainText(), "select 2 from dual");
    window->dbgSearchDblClick();
    EXPECT_EQ(ui().cbAllScripts->currentText(), "FIRST");
    EXPECT_EQ(window->quSkripte->FieldByName("SCRIPT_COUNTER").AsInteger(), 2);
    EXPECT_EQ(ui().meLong->toPlainText(), "select 2 from dual");

    // Deleting chosen scripts.
    ui().tbDeleteMore->click();
    ASSERT_EQ(ui().lbSkripte->count(), 3);
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Information, "THERE ARE NO CHOOSEN SCRIPTS !", mrOk);
        ui().btDelete->click();
    }
    for (int i = 0; i < ui().lbSkripte->count(); ++i)
        ui().lbSkripte->item(i)->setSelected(ui().lbSkripte->item(i)->text() != "OTHER");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Confirmation, "DELETE CHOOSEN SCRIPTS : 2 ?", mrYes);
        ui().btDelete->click();
    }
    EXPECT_EQ(scalar(*session, "select count(*) from quvo_util.quvo_exs").toInt(), 1);
    EXPECT_EQ(ui().lbSkripte->count(), 1);
}

TEST_F(RunnerWindow, AutomaticModeRunsTheScriptAndClosesItself)
{
    createStore();
    const QString folder = writeScript("AUTO", "create table auto_t (id number)\r\n/\r\n"
                                               "insert into auto_t values (1)\r\n/\r\n");
    TfmScript &runner = open();
    ui().pcExec->setCurrentWidget(ui().tabOpenFile);
    ui().edSkripta->setText("AUTO");
    ui().edDir->setText(folder);
    main->settings().currentScript = "AUTO";
    runner.p_auto = true;
    runner.show();
    EXPECT_TRUE(eventually([&] { return window.isNull(); }));
    EXPECT_EQ(rows("AUTO").size(), 2);
    EXPECT_EQ(rows("AUTO")[1].status, "X");
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_FALSE(closedWith->failed);
    EXPECT_EQ(scalar(*session, "select count(*) from auto_t").toInt(), 1);
}

TEST_F(RunnerWindow, AutomaticModeWithAnUnreadableFileFailsOnceAndCloses)
{
    createStore();
    TfmScript &runner = open();
    ui().edSkripta->setText("MISSING");
    ui().edDir->setText(m_settings.path() + "/Deploy/Scripts");
    main->settings().currentScript = "MISSING";
    runner.p_auto = true;
    DialogScript dialogs;
    // The folder as it was given, not upper-cased for the lookup.
    dialogs->expect(DialogKind::Error, m_settings.path() + "/Deploy/Scripts/MISSING.sql", mrOk);
    runner.show();
    EXPECT_TRUE(eventually([&] { return window.isNull(); }));
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_TRUE(closedWith->failed);
    EXPECT_EQ(dialogs->requests().size(), 1);
}

TEST_F(RunnerWindow, SloveneCaptionAndLists)
{
    createStore();
    main->settings().currLanguage = "SLO";
    open();
    EXPECT_EQ(window->windowTitle(), "IZVAJANJE SKRIPT");
    EXPECT_EQ(ui().cbShowType->itemText(0), "N - NEIZVRŠENI");
    EXPECT_EQ(ui().cbShowType->itemText(4), "A - VSI");
    EXPECT_EQ(ui().cbShowType->currentText(), "NOT EXECUTED");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Information, "NI IZBRANEGA", mrOk);
    ui().cbAllScripts->setFocus();
    QTest::keyClick(ui().cbAllScripts, Qt::Key_Delete);
}

// Every handler that reaches the server, against a server that refuses: the error is shown
// with its ORA text, nothing the handler began stays half-done, and the window goes on working.
TEST_F(RunnerWindow, EveryHandlerSurvivesAFailingServer)
{
    createStore();
    insertRow("FAIL", 1, "N", "select 1 from dual", "SYSTEM");
    insertRow("FAIL", 2, "N", "select 2 from dual", "SYSTEM");
    TfmScript &runner = open();
    selectScript("FAIL", "A - ALL");
    const auto none = [] {};
    const auto selectAllScripts = [&] {
        for (int i = 0; i < ui().lbSkripte->count(); ++i)
            ui().lbSkripte->item(i)->setSelected(true);
    };
    struct Case {
        const char *handler;
        std::function<void()> prepare;
        const char *failingText;  // statements whose text holds this fail
        int code;
        const char *question;  // answered Yes before the failure
        std::function<void()> act;
    };
    const Case cases[] = {
        {"tbRun", none, "QUVO_EXS", 54, nullptr, [&] { ui().tbRun->click(); }},
        {"spExecAllScript", none, "SET SCRIPT_STAT=:STAT", 3113, nullptr, [&] { ui().spExecAllScript->click(); }},
        {"spExecOne", none, "SET SCRIPT_STAT=:STAT", 3113, nullptr, [&] { ui().spExecOne->click(); }},
        {"spDelete", none, "QUVO_EXS", 54, nullptr, [&] { ui().spDelete->click(); }},
        {"btCommit", [&] { ui().spDelete->click(); }, "COMMIT", 3113, nullptr, [&] { ui().btCommit->click(); }},
        {"btRollback", [&] { ui().spDelete->click(); }, "ROLLBACK", 3113, nullptr,
         [&] { ui().btRollback->click(); }},
        {"sbNeizvedeno", none, "QUVO_EXS", 54, "CHANGE STATUS", [&] { ui().sbNeizvedeno->click(); }},
        {"spDeleteAll", none, "QUVO_EXS", 54, "DELETE (PERMANENT)?", [&] { ui().spDeleteAll->click(); }},
        {"meLong", [&] { runner.meLongEnter(); }, "QUVO_EXS", 54, nullptr,
         [&] {
             ui().meLong->setPlainText("select 3 from dual");
             runner.meLongExit();
         }},
        {"cbShowType", none, "QUVO_EXS", 54, nullptr, [&] { ui().cbShowType->setCurrentIndex(1); }},
        {"cbAllScripts", none, "QUVO_EXS", 54, nullptr, [&] { ui().cbAllScripts->setEditText("FAILED"); }},
        {"spFltScript", none, "QUVO_EXS", 54, nullptr, [&] { ui().spFltScript->click(); }},
        {"tbDeleteMore", none, "QUVO_EXS", 54, nullptr, [&] { ui().tbDeleteMore->click(); }},
        {"btDelete", [&] { ui().tbDeleteMore->click(); selectAllScripts(); }, "QUVO_EXS", 54, "DELETE CHOOSEN",
         [&] { ui().btDelete->click(); }},
        {"btFind", none, "QUVO_EXS", 54, nullptr, [&] { ui().btFind->click(); }},
        {"dbgSearch", [&] { ui().btFind->click(); }, "QUVO_EXS", 54, nullptr, [&] { runner.dbgSearchDblClick(); }},
        {"btStatRefresh", none, "QUVO_EXS", 54, nullptr, [&] { ui().btStatRefresh->click(); }},
        {"btShowScript", [&] { ui().btStatRefresh->click(); ui().sgStat->setCurrentCell(0, 0); }, "QUVO_EXS", 54,
         nullptr, [&] { ui().btShowScript->click(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.handler);
        selectScript("FAIL", "A - ALL");
        ui().edFindScript->setText("FAIL");
        c.prepare();
        exec(*session, QStringLiteral("begin sys.localdb_test.inject_fault('%1', %2); end;")
                           .arg(QLatin1String(c.failingText))
                           .arg(c.code));
        {
            DialogScript dialogs;
            if (c.question)
                dialogs->expect(DialogKind::Confirmation, c.question, mrYes);
            dialogs->expect(DialogKind::Error, QStringLiteral("ORA-%1").arg(c.code, 5, 10, QLatin1Char('0')), mrOk);
            c.act();
        }
        exec(*session, "begin sys.localdb_test.clear_faults; end;");
        // A lost connection is logged on again, as the user would through the main window.
        if (!main->osOracle->Connected())
            main->osOracle->LogOn();
        EXPECT_FALSE(runner.running());
        EXPECT_TRUE(ui().spExecAllScript->isEnabled());
        EXPECT_FALSE(ui().paStat->isVisibleTo(&runner));
        EXPECT_EQ(rows("FAIL").size(), 2);
        EXPECT_EQ(rows("FAIL")[1].status, "N");
        // The same window runs the next action as before.
        selectScript("FAIL", "A - ALL");
        ui().tbRun->click();
        EXPECT_EQ(listed().size(), 2);
    }
    EXPECT_TRUE(runner.close());
}

// A killed session: the first action learns of it, the next of the lost logon; the window and
// the program stay, and the window can be closed.
TEST_F(RunnerWindow, KilledSessionIsToldAndTheWindowStays)
{
    createStore();
    insertRow("GONE", 1, "N", "select 1 from dual", "SYSTEM");
    TfmScript &runner = open();
    selectScript("GONE", "A - ALL");
    const QString id = scalar(*main->osOracle, "select sid||','||serial# from v$session "
                                               "where sid = sys_context('USERENV','SID')").toString();
    exec(*session, "alter system kill session '" + id + "'");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, "ORA-00028", mrOk);
        dialogs->expect(DialogKind::Error, "ORA-01012", mrOk);
        ui().spExecAllScript->click();
        ui().tbRun->click();
    }
    EXPECT_FALSE(runner.running());
    EXPECT_TRUE(ui().spExecAllScript->isEnabled());
    EXPECT_TRUE(ui().dbgSkripte->isVisibleTo(&runner));
    EXPECT_FALSE(ui().btCommit->isEnabled());
    EXPECT_EQ(rows("GONE")[0].status, "N");
    EXPECT_TRUE(runner.close());
}

// What the progress panel shows at the moment each dialog comes up; every dialog is
// answered with its affirmative button.
class PanelAtDialogs : public DialogService {
public:
    explicit PanelAtDialogs(QWidget &window) : m_window(window) {}

    DialogAnswer ask(const DialogRequest &request) override
    {
        const auto text = [&](const char *name) {
            if (auto *label = m_window.findChild<QLabel *>(name))
                return label->text();
            return m_window.findChild<QPlainTextEdit *>(name)->toPlainText();
        };
        seen.append({request.text.section(u'\r', 0, 0), text("laCurrent"), text("laSkriptNumber"),
                     text("meTekocaSkripta")});
        return {request.kind == DialogKind::Confirmation ? mrYes : mrOk, {}, {}};
    }

    QList<QStringList> seen;

private:
    QWidget &m_window;
};

// A fast run shows at most one row per 100 ms; a run that stops on an error or ends still
// shows the row it stopped or ended on when it tells the user.
TEST_F(RunnerWindow, ProgressPanelShowsTheRowOfTheMessage)
{
    createStore();
    for (const char *script : {"BREAK", "GOON"}) {
        insertRow(script, 1, "N", "select 1 from dual", "SYSTEM");
        insertRow(script, 2, "N", "select 2 from dual", "SYSTEM");
        insertRow(script, 3, "N", "insert into nowhere values (3)", "SYSTEM");
        insertRow(script, 4, "N", "select 4 from dual", "SYSTEM");
    }
    open();
    auto *panel = new PanelAtDialogs(*window);
    const test::InstalledService atDialogs{std::unique_ptr<DialogService>(panel)};

    selectScript("BREAK", "N - NOT EXECUTED");
    ui().spExecAllScript->click();
    selectScript("GOON", "N - NOT EXECUTED");
    ui().cbStopOnError->setChecked(false);
    ui().spExecAllScript->click();

    EXPECT_EQ(panel->seen, (QList<QStringList>{{"ERROR:", "3", "3", "insert into nowhere values (3)"},
                                        {"SCRIPTS EXECUTED NOK", "4", "4", "select 4 from dual"}}));
}

// Where the file dialog starts; every dialog is cancelled.
class FileDialogFolders : public DialogService {
public:
    DialogAnswer ask(const DialogRequest &request) override
    {
        folders.append(request.folder);
        return {mrCancel, {}, {}};
    }
    QStringList folders;
};

// The form's Windows default and a script folder set on Windows both become the settings
// folder's scripts folder, which the setting then keeps and the file dialog starts in.
TEST_F(RunnerWindow, WindowsScriptFoldersBecomeTheScriptsFolder)
{
    createStore();
    const QString scripts = m_settings.path() + "/scripts";
    for (const QString &setting : {QString(), QStringLiteral("C:\\SQL\\TRIG")}) {
        SCOPED_TRACE(setting.toStdString());
        main->settings().currentScriptDir = setting;
        TfmScript &runner = open();
        EXPECT_EQ(ui().edDir->text(), scripts);
        EXPECT_EQ(main->settings().currentScriptDir, scripts);
        EXPECT_TRUE(QFileInfo(scripts).isDir());
        auto *dialogs = new FileDialogFolders;
        {
            const test::InstalledService folderDialogs{std::unique_ptr<DialogService>(dialogs)};
            ui().edSkripta->clear();
            EXPECT_FALSE(runner.openScriptFile());
            EXPECT_EQ(dialogs->folders, QStringList{scripts});
        }
        delete window.data();
    }
    // A folder of this system stays as it is.
    main->settings().currentScriptDir = m_settings.path();
    open();
    EXPECT_EQ(ui().edDir->text(), m_settings.path());
}

// An unattended run must never wait for a window that stays open: a server failure in
// automatic mode is told, and the window closes itself with a failed result.
TEST_F(RunnerWindow, AutomaticModeClosesWithAFailureWhenTheServerFails)
{
    createStore();
    const QString folder = writeScript("AUTOFAIL", "select 1 from dual\r\n/\r\n");
    TfmScript &runner = open();
    ui().edSkripta->setText("AUTOFAIL");
    ui().edDir->setText(folder);
    main->settings().currentScript = "AUTOFAIL";
    runner.p_auto = true;
    exec(*session, "begin sys.localdb_test.inject_fault('QUVO_EXS', 3113); end;");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "ORA-03113", mrOk);
    runner.show();
    EXPECT_TRUE(eventually([&] { return window.isNull(); }));
    ASSERT_TRUE(closedWith.has_value());
    EXPECT_TRUE(closedWith->failed);
}

}  // namespace
