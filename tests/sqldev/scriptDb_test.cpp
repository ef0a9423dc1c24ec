#include "sqldev/scriptDb.h"

#include "oracle/oracleDataSet.h"
#include "scriptDb_fixture.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::StoredRow;

namespace {

// quSkripte as the runner opens it for a run: the script's pending rows, edits cached.
class PendingRowsOfScript {
public:
    PendingRowsOfScript(oracle::TOracleSession &session, const QString &name)
    {
        rows.SetSession(&session);
        rows.SQL.SetText("SELECT exs.*,exs.rowid FROM QUVO_UTIL.QUVO_EXS exs "
                         "WHERE SCRIPT_NAME=:SKRIPTA AND SCRIPT_STAT='N' ORDER BY SCRIPT_COUNTER");
        rows.DeclareVariable("SKRIPTA", oracle::otString);
        rows.SetVariable("SKRIPTA", name);
        rows.SetReadBuffer(100);
        rows.SetQueryAllRecords(false);
        rows.SetCachedUpdates(true);
        rows.Open();
        longText.SetSession(&session);
    }

    oracle::TOracleDataSet rows;
    oracle::TOracleQuery longText;
    oracle::TOracleQuery outcome;
};

// Notes, before each row runs, what a second session sees of the rows run so far.
class CommitWatcher : public ScriptRunListener {
public:
    explicit CommitWatcher(std::function<int()> doneRows) : m_doneRows(std::move(doneRows)) {}
    void rowStarting(const PendingRow &, int current) override
    {
        seenDone.append(m_doneRows());
        expectedDone.append(current - 1);
    }
    QList<int> seenDone;
    QList<int> expectedDone;

private:
    std::function<int()> m_doneRows;
};

// Each run path through each driver.
class ScriptDbRun : public quvo::test::ScriptStoreDbTest,
                    public ::testing::WithParamInterface<std::tuple<RunPath, oracle::test::DriverKind>> {
protected:
    RunPath runPath() const { return std::get<0>(GetParam()); }
    oracle::test::DriverKind driverKind() const override { return std::get<1>(GetParam()); }

    void SetUp() override
    {
        ScriptStoreDbTest::SetUp();
        createStore();
    }

    QString foreignKeyStatus()
    {
        return scalar(*observer, "select status from all_constraints where constraint_name = 'CHILD_FK'").toString();
    }

    oracle::TOracleSession *observer = nullptr;
};

TEST_P(ScriptDbRun, StatusesAndErrorsPerRowCommittedAsTheyRun)
{
    const bool worker = runPath() == RunPath::Worker;
    QTemporaryDir folder;
    QFile block(folder.filePath("block.sql"));
    ASSERT_TRUE(block.open(QIODevice::WriteOnly));
    block.write("create table from_file (id number)\r\n");
    block.close();
    const QString missing = folder.filePath("missing.sql");

    const QStringList texts{
        "create table parent (id number primary key)",
        "create table child (id number, pid number, constraint child_fk foreign key (pid) references parent (id))",
        "#DISABLE#system.parent",
        "#ENABLE#PARENT",
        "insert into parent values (1)",
        "insert into nothing values (1)",
        "drop table tmp_gone",
        "drop table gone",
        "#PL/SQL#" + block.fileName(),
        "#PL/SQL#" + missing,
    };
    for (int i = 0; i < texts.size(); ++i)
        insertRow("RUN", i + 1, "N", texts[i]);

    observer = &logOn();
    QStringList keyStatusBeforeRow;
    CommitWatcher watcher([&] {
        keyStatusBeforeRow.append(foreignKeyStatus());
        return scalar(*observer, "select count(*) from quvo_util.quvo_exs where script_stat <> 'N'").toInt();
    });

    PendingRowsOfScript quSkripte(*session, "RUN");
    oracle::TOracleQuery quDyn, quAllFK;
    quDyn.SetSession(session);
    quAllFK.SetSession(session);
    DbStatementRunner runner(quDyn);
    DbForeignKeyLookup foreignKeys(quAllFK);
    LongTextReader reader(quSkripte.longText);
    ScriptRunOptions options;
    options.path = runPath();
    options.logonUser = "SYSTEM";
    ScriptExecutor executor(runner, foreignKeys, options);
    ScriptRunLoop loop(executor);
    DataSetPendingRows pending(quSkripte.rows, reader);
    DataSetOutcomeWriter writer(quSkripte.rows, quSkripte.outcome);

    const RunSummary summary = loop.executeAll(pending, writer, {false, true, false}, watcher);

    const QString ok = worker ? "NO ERRORS" : "";
    QList<StoredRow> expected{
        {1, "X", texts[0], ok},
        {2, "X", texts[1], ok},
        {3, "X", texts[2], ""},
        {4, "X", texts[3], ""},
        {5, "X", texts[4], ok},
        {6, "E", texts[5], "ORA-00942: table or view does not exist"},
        // Tolerated: the worker path counts it as run, the user-interface path keeps the error.
        {7, worker ? "X" : "E", texts[6], "ORA-00942: table or view does not exist"},
        {8, "E", texts[7], "ORA-00942: table or view does not exist"},
        {9, "X", texts[8], ok},
        // The worker path ends the run at a missing block file and leaves its row pending.
        {10, worker ? "N" : "E", texts[9], worker ? "" : missing + "  DOESN'T  EXISTS !"},
    };
    EXPECT_EQ(rows("RUN"), expected);
    EXPECT_EQ(summary.errors, worker ? 2 : 3);
    EXPECT_TRUE(summary.failed);
    EXPECT_EQ(summary.abortMessage.isEmpty(), !worker);
    EXPECT_EQ(watcher.seenDone, watcher.expectedDone);
    // Before "#ENABLE#" ran, the key was off; afterwards it is on again.
    ASSERT_GE(keyStatusBeforeRow.size(), 5);
    EXPECT_EQ(keyStatusBeforeRow[2], "ENABLED");
    EXPECT_EQ(keyStatusBeforeRow[3], "DISABLED");
    EXPECT_EQ(foreignKeyStatus(), "ENABLED");
    EXPECT_EQ(scalar(*observer, "select count(*) from parent").toInt(), 1);
    EXPECT_EQ(scalar(*observer, "select count(*) from from_file").toInt(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    BothPaths, ScriptDbRun,
    ::testing::Combine(::testing::Values(RunPath::UserInterface, RunPath::Worker),
                       ::testing::Values(oracle::test::DriverKind::LocalDb, oracle::test::DriverKind::OracleClient)),
    [](const auto &info) {
        const std::string path = std::get<0>(info.param) == RunPath::Worker ? "Worker" : "UserInterface";
        return path + "_" + oracle::test::driverName({std::get<1>(info.param), 0});
    });

class ScriptDbLongText : public oracle::test::EveryDriver<quvo::test::ScriptStoreDbTest> {
protected:
    void SetUp() override
    {
        ScriptStoreDbTest::SetUp();
        createStore();
    }
};

TEST_P(ScriptDbLongText, LongRowsAreReadWholeFromTheRowItself)
{
    exec(*session, "create table t (id number, note varchar2(10))");
    // Two owners keep a script of the same name: each long row must run with its own text.
    const QString padding = "/*" + QString(28000, u'x') + "*/";
    insertRow("LONG", 1, "N", "insert into t values (1, 'mine') " + padding, "SYSTEM");
    insertRow("LONG", 1, "X", "insert into t values (2, 'theirs') " + padding, "OTHER");

    PendingRowsOfScript quSkripte(*session, "LONG");
    LongTextReader reader(quSkripte.longText);
    DataSetPendingRows pending(quSkripte.rows, reader);
    PendingRow row;
    ASSERT_TRUE(pending.next(row));
    EXPECT_EQ(row.text, "insert into t values (1, 'mine') " + padding);
    EXPECT_FALSE(pending.next(row));

    oracle::TOracleQuery quDyn;
    quDyn.SetSession(session);
    DbStatementRunner runner(quDyn);
    EXPECT_TRUE(runner.execute(statementTextOfRow(row.text)).succeeded);
    EXPECT_EQ(scalar(*session, "select note from t").toString(), "mine");
}

TEST_P(ScriptDbLongText, StatementRunnerAndConditionReportTheServer)
{
    oracle::TOracleQuery quDyn;
    quDyn.SetSession(session);
    DbStatementRunner runner(quDyn);
    const StatementOutcome failed = runner.execute("select * from nowhere\r\n");
    EXPECT_FALSE(failed.succeeded);
    EXPECT_EQ(failed.errorText, "ORA-00942: table or view does not exist");

    exec(*session, "create table cond (n number)");
    DbConditionEvaluator conditions(quDyn);
    // The condition commits: what ran before it is visible to other sessions afterwards.
    exec(*session, "insert into cond values (5)");
    const ConditionResult counted = conditions.evaluate("select max(n) rezultat from cond");
    EXPECT_TRUE(counted.succeeded);
    EXPECT_TRUE(counted.hasRow);
    EXPECT_EQ(counted.firstColumn.toInt(), 5);
    auto &other = logOn();
    EXPECT_EQ(scalar(other, "select count(*) from cond").toInt(), 1);

    const ConditionResult none = conditions.evaluate("select n rezultat from cond where n < 0");
    EXPECT_TRUE(none.succeeded);
    EXPECT_FALSE(none.hasRow);
    EXPECT_FALSE(conditions.evaluate("select * from nowhere").succeeded);
}

INSTANTIATE_FOR_EVERY_DRIVER(ScriptDbLongText);

}  // namespace
