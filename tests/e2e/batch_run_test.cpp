// Unattended runs of the real program on demo instances: the batch lines, the server
// list, the close rules and the exit code, seen from outside as a scheduler sees them.
#include "batch/testDialogPolicy.h"
#include "common/secretStore.h"
#include "support/processRunner.h"
#include "support/tempSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::ProcessResult;
using quvo::test::TempSettingsFolder;

namespace {

const QString kDemoPassword = QStringLiteral("Demo1pass");
constexpr int kRunTimeoutMs = 60000;
// Long enough for a logon and the close timer: a program still running then stays open.
constexpr int kKeptOpenMs = 8000;

const QByteArray kGoodScript = "-- two statements\r\n"
                               "create table zelk.t_batch (a number)\r\n/\r\n"
                               "insert into zelk.t_batch values (1)\r\n/\r\n";

class BatchRun : public ::testing::Test {
protected:
    // A demo installation under the settings folder; the test is skipped when the demo
    // cannot be built here.
    void createDemo(const QString &alias)
    {
        const QString folder = home.path() + QStringLiteral("/localdb/") + alias;
        QDir().mkpath(home.path() + QStringLiteral("/localdb"));
        const ProcessResult result = quvo::test::runProcess(
            QStringLiteral(QUVO_LOCALDB_BINARY), {"init", folder, "--demo"}, localdbEnvironment(),
            120000);
        if (result.exitCode != 0)
            GTEST_SKIP() << "the demo installation cannot be created yet:\n"
                         << result.output.right(2000).toStdString();
    }

    // Statements for quvo_localdb; the text it prints.
    QString sql(const QString &alias, const QString &user, const QString &statements)
    {
        const ProcessResult result = quvo::test::runProcess(
            QStringLiteral(QUVO_LOCALDB_BINARY),
            {"sql", home.path() + QStringLiteral("/localdb/") + alias, user},
            localdbEnvironment(), 60000, {}, statements.toUtf8());
        return result.output;
    }

    // Skips the test when the local database cannot do what it needs yet.
    void requireServer(const QString &alias, const QString &user, const QString &statements,
                       const char *what)
    {
        const QString output = sql(alias, user, statements);
        if (output.contains(QStringLiteral("ORA-")))
            GTEST_SKIP() << "the local database cannot do " << what << " yet:\n"
                         << output.toStdString();
    }

    void writeWorkFile(const QString &name, const QByteArray &bytes)
    {
        const QString path = work.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The good script in the work folder's Scripts and an action file that logs on and
    // runs it.
    void writeScriptRun(const QString &actionFile)
    {
        writeWorkFile("Scripts/upd_1.sql", kGoodScript);
        writeWorkFile(actionFile, "CONNECT\r\nSCRIPT upd_1 " + scriptFolder().toUtf8() + "\r\n");
    }

    ProcessResult runProgram(const QStringList &arguments, const QString &policy,
                             int timeoutMs = kRunTimeoutMs,
                             const QProcessEnvironment &extra = QProcessEnvironment())
    {
        QProcessEnvironment environment = quvo::test::testEnvironment();
        environment.insert(extra);
        environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());
        environment.insert(QLatin1String(kTestDialogsVariable), policy);
        return quvo::test::runQuvoSql(arguments, environment, timeoutMs, work.path());
    }

    // The dialogs the program showed, one line each.
    static QStringList dialogs(const ProcessResult &result)
    {
        QStringList lines;
        for (const QString &line : result.output.split(QLatin1Char('\n'))) {
            if (line.startsWith(kTestDialogLinePrefix))
                lines.append(line.mid(kTestDialogLinePrefix.size()));
        }
        return lines;
    }

    // "NAME|STATUS" of a stored script's rows in counter order.
    QStringList scriptRows(const QString &alias, const QString &script)
    {
        const QString output =
            sql(alias, "ZELK",
                "select script_counter || '|' || script_stat from quvo_util.quvo_exs "
                "where script_name = '" + script + "' order by script_counter;\n");
        QStringList rows = output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        rows.removeFirst();  // heading
        rows.removeLast();   // "(n rows)"
        return rows;
    }

    QString scriptFolder() const { return work.filePath(QStringLiteral("Scripts")); }

    // The program started on a batch file without waiting for it.
    void startProgram(QProcess &process, const QStringList &arguments)
    {
        QProcessEnvironment environment = quvo::test::testEnvironment();
        environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());
        environment.insert(QLatin1String(kTestDialogsVariable), QStringLiteral("fail"));
        process.setProcessEnvironment(environment);
        process.setWorkingDirectory(work.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QUVO_SQL_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // What `quvo_localdb status` says of LOCAL.
    QString instanceStatus() const
    {
        return quvo::test::runProcess(QStringLiteral(QUVO_LOCALDB_BINARY),
                                      {"status", home.path() + QStringLiteral("/localdb/LOCAL")},
                                      quvo::test::testEnvironment(), 30000)
            .output;
    }

    // Asks `statements` again until the output contains `expected` (30 seconds at most).
    bool eventuallyShows(const QString &alias, const QString &user, const QString &statements,
                         const QString &expected)
    {
        QElapsedTimer timer;
        timer.start();
        while (timer.elapsed() < 30000) {
            if (sql(alias, user, statements).contains(expected))
                return true;
            QThread::msleep(200);
        }
        return false;
    }

    TempSettingsFolder home;
    QTemporaryDir work;

private:
    QProcessEnvironment localdbEnvironment() const
    {
        QProcessEnvironment environment = quvo::test::testEnvironment();
        environment.insert(QStringLiteral("QUVO_LOCALDB_PASSWORD"), kDemoPassword);
        return environment;
    }
};

TEST_F(BatchRun, ActionFileScriptIsStoredRunAndTheProgramClosesWithZero)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("Scripts/Upd_1.sql", kGoodScript);
    // Names given in lower case come back upper-cased and are found without regard to case.
    writeWorkFile("run.txt", "connect\r\nscript upd_1 " + scriptFolder().toLower().toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select count(*) from zelk.t_batch;\n").contains("\n1\n"));
}

// A customer's server reached through the Oracle client: the library set in MONITOR.INI (the
// test double of the client, serving the demo instance), the alias from tnsnames.ora.
TEST_F(BatchRun, ScriptRunsOnAServerReachedThroughTheOracleClient)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_ORACLE_CLIENT=" QUVO_OCI_DOUBLE_LIBRARY "\r\n");
    QDir().mkpath(home.file("network"));
    home.writeFile("network/tnsnames.ora",
                   "CUSTOMER =\n  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db.customer)(PORT = 1521))\n"
                   "    (CONNECT_DATA = (SERVICE_NAME = LOCAL)))\n");
    QProcessEnvironment client;
    client.insert(QStringLiteral("TNS_ADMIN"), home.file("network"));
    client.insert(QStringLiteral("QUVO_OCI_DOUBLE_ROOT"), home.file("localdb"));
    writeScriptRun("run.txt");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "CUSTOMER"}, QStringLiteral("fail"), kRunTimeoutMs, client);

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select count(*) from zelk.t_batch;\n").contains("\n1\n"));
}

TEST_F(BatchRun, StatementFailingUnderBreakOnErrorMakesTheExitCodeNonZero)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("Scripts/upd_2.sql", "create table zelk.t_two (a number)\r\n/\r\n"
                                       "insert into zelk.no_such_table values (1)\r\n/\r\n"
                                       "insert into zelk.t_two values (2)\r\n/\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nSCRIPT upd_2 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 1) << result.output.toStdString();
    EXPECT_TRUE(shown.first().contains("ERROR:\\n\\ninsert into zelk.no_such_table"))
        << shown.first().toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_2"), QStringList({"1|X", "2|E", "3|N"}));
}

// The command line user, password code and server: the logon takes the code's password,
// and the line the run then rebuilds names no action.
TEST_F(BatchRun, PasswordCodeFormLogsOnAndCloses)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    SecretStore(home.path()).setSecret(codePasswordName(1), kDemoPassword);

    const ProcessResult result = runProgram({"zelk", "1", "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}

TEST_F(BatchRun, ServerListRunsTheScriptOnEveryInstanceUnattended)
{
    createDemo("LOCAL");
    createDemo("SECOND");
    if (IsSkipped())
        return;
    home.writeFile("instance.txt", "LOCAL\r\nSECOND\r\n");
    writeScriptRun("run.txt");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    for (const QString alias : {"LOCAL", "SECOND"})
        EXPECT_EQ(scriptRows(alias, "UPD_1"), QStringList({"1|X", "2|X"})) << alias.toStdString();
}

// Lines the dispatcher carries out itself, with no dialog on the way: an owner, a
// second logon as another user (seen in where the next script puts its
// unqualified table) and a loader that succeeds.
TEST_F(BatchRun, OwnLinesRunWithoutADialog)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LOADER=/bin/sh loader.sh\r\n");
    writeWorkFile("loader.sh", "echo \"$@\" > loader.log\n");
    writeWorkFile("Scripts/own.sql", "create table t_own (a number)\r\n/\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nOWNER porvik\r\nCONNECT porvik " + kDemoPassword.toUtf8()
                                 + "\r\nIMPORT \"control=Orders.ctl log=x\"\r\n"
                                 + "SCRIPT own " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    QFile log(work.filePath("loader.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "control=Orders.ctl log=x\n");
    // The CONNECT on line 3 logged on again, as PORVIK.
    EXPECT_TRUE(sql("LOCAL", "ZELK",
                    "select owner from all_tables where table_name = 'T_OWN';\n")
                    .contains("PORVIK"));
}

// The close rules keep the program open for a person to look; with no desktop there is
// none, and the run ends as if the person had closed it.
TEST_F(BatchRun, FailedImportWithoutADesktopEndsWithTwoAfterItsMessage)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LOADER=/bin/sh loader.sh\r\n");
    writeWorkFile("loader.sh", "exit 7\n");
    writeWorkFile("run.txt", "CONNECT\r\nIMPORT data.ctl\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_EQ(dialogs(result),
              QStringList({QString::fromUtf8("Custom: : NAPAČEN LOAD UKAZ: /bin/sh loader.sh "
                                             "data.ctl")}));
}

// Refusals: a mode the restricted session does not know, and an action whose window this
// version does not have; each is named in its message, and the run ends non-zero.
TEST_F(BatchRun, RefusedLinesAreReportedAndFailTheRun)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("run.txt", "CONNECT\r\nRESTRICTEDLOGIN maybe\r\nCOMPARE a.sfg b.sfg\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 2) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("ERROR ON RESTRICTED SESSION\\n\\nRESTRICTEDLOGIN MAYBE"));
    EXPECT_TRUE(shown[1].contains("The batch action COMPARE cannot run"));
}

TEST_F(BatchRun, RestrictedSessionIsSwitchedOnAndOff)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    requireServer("LOCAL", "SYS",
                  "alter system enable restricted session;\n"
                  "alter system disable restricted session;\n",
                  "ALTER SYSTEM ... RESTRICTED SESSION");
    if (IsSkipped())
        return;
    writeWorkFile("run.txt", "CONNECT\r\nRESTRICTEDLOGIN enable\r\nRESTRICTEDLOGIN disable\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    // Users without the restricted-session right may log on again.
    EXPECT_FALSE(sql("LOCAL", "PORVIK", "select 1 from dual;\n").contains("ORA-"));
}

// The segment routine of the installation records each switch: on by the line, off
// again at the end of the server's lines; OFF switches it off at once.
TEST_F(BatchRun, LargeRollbackSegmentOnForTheRunAndOffAtItsEnd)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    requireServer("LOCAL", "SYS",
                  "create table quvo_util.rb_switches (n number, seg varchar2(30), "
                  "state varchar2(10));\n"
                  "create sequence quvo_util.rb_switch_no;\n"
                  "create or replace procedure quvo_util.activateLARGERB(p_seg varchar2, "
                  "p_mode varchar2) is begin insert into quvo_util.rb_switches values "
                  "(quvo_util.rb_switch_no.nextval, p_seg, p_mode); commit; end;\n/\n",
                  "the segment routine (stored procedures)");
    if (IsSkipped())
        return;
    writeWorkFile("run.txt", "CONNECT\r\nLARGERB ON big_rb\r\nLARGERB OFF\r\nLARGERB ON\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    const QString switches =
        sql("LOCAL", "SYS", "select seg || ' ' || state from quvo_util.rb_switches order by n;\n");
    EXPECT_TRUE(switches.contains("BIG_RB ONLINE\nBIG_RB OFFLINE\nBIG_RB ONLINE\nBIG_RB OFFLINE"))
        << switches.toStdString();
}

// ---------------------------------------------------------------- mistakes and headless runs

// A misspelt word fails its step with the word and the line named; the lines after it
// still run and the program still closes itself.
TEST_F(BatchRun, UnknownActionWordFailsTheRunAndTheLinesAfterItRun)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("Scripts/upd_1.sql", kGoodScript);
    writeWorkFile("run.txt", "CONNECT\r\nSCRPIT upd_1 " + scriptFolder().toUtf8()
                                 + "\r\nSCRIPT upd_1 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_EQ(dialogs(result), QStringList({"Error: : Line 2: unknown batch action SCRPIT."}));
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));
}

// No instance exists: a logon would wait in its dialog until the time limit.
TEST_F(BatchRun, MissingActionFileIsNamedAndEndsWithOneBeforeAnyLogon)
{
    const ProcessResult result =
        runProgram({"@nosuchfile.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QString path = QFileInfo(work.filePath("nosuchfile.txt")).absoluteFilePath();
    EXPECT_EQ(dialogs(result),
              QStringList({"Error: : The action file " + path + " does not exist."}));
}

// A scheduler's environment: no display, no platform chosen, nobody to answer. The
// program chooses the offscreen platform itself and writes its messages to standard
// error.
TEST_F(BatchRun, RunWithoutAnyDisplayChoosesItsPlatformAndEndsWithItsCode)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeScriptRun("good.txt");
    writeWorkFile("typo.txt", "CONNECT\r\nSCRPIT upd_1\r\n");
    QProcessEnvironment environment = quvo::test::testEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());

    const ProcessResult good = quvo::test::runQuvoSql(
        {"@good.txt", "zelk", kDemoPassword, "LOCAL"}, environment, kRunTimeoutMs, work.path());
    ASSERT_FALSE(good.timedOut) << good.output.toStdString();
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));

    const ProcessResult typo = quvo::test::runQuvoSql(
        {"@typo.txt", "zelk", kDemoPassword, "LOCAL"}, environment, kRunTimeoutMs, work.path());
    ASSERT_FALSE(typo.timedOut) << typo.output.toStdString();
    EXPECT_EQ(typo.exitCode, 1) << typo.output.toStdString();
    EXPECT_TRUE(typo.output.contains("QUVO_SQL Error: : Line 2: unknown batch action SCRPIT."))
        << typo.output.toStdString();
}

// Without a desktop nobody can correct a failed logon: a CONNECT line that fails ends
// its server's lines as a failed step, and a failed first logon ends the run.
TEST_F(BatchRun, FailedLogonWithoutADesktopEndsTheRunWithItsCode)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("Scripts/upd_1.sql", kGoodScript);
    writeWorkFile("run.txt", "CONNECT\r\n\r\nCONNECT porvik wrong\r\nSCRIPT upd_1 "
                                 + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult line =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));
    ASSERT_FALSE(line.timedOut) << line.output.toStdString();
    EXPECT_EQ(line.exitCode, 1) << line.output.toStdString();
    EXPECT_TRUE(line.output.contains("ORA-01017")) << line.output.toStdString();
    EXPECT_TRUE(scriptRows("LOCAL", "UPD_1").isEmpty());

    const ProcessResult first =
        runProgram({"@run.txt", "zelk", "wrong", "LOCAL"}, QStringLiteral("accept"));
    ASSERT_FALSE(first.timedOut) << first.output.toStdString();
    EXPECT_EQ(first.exitCode, 2) << first.output.toStdString();
    EXPECT_TRUE(dialogs(first).join("\n").contains(
        "The logon failed. Without a desktop only an automatic logon can happen"))
        << first.output.toStdString();
}

// A virtual display without a window manager: no window is ever activated.
class BareDisplay : public BatchRun {
protected:
    void SetUp() override
    {
        m_server.setProgram(QStringLiteral("Xvfb"));
        m_server.setArguments({"-displayfd", "1", "-nolisten", "tcp"});
        m_server.start();
        if (!m_server.waitForStarted(5000))
            GTEST_SKIP() << "Xvfb is not installed";
        for (int waited = 0; m_display.isEmpty() && waited < 100; ++waited) {
            m_server.waitForReadyRead(100);
            m_display = QString::fromUtf8(m_server.readAllStandardOutput()).trimmed();
        }
        if (m_display.isEmpty())
            GTEST_SKIP() << "Xvfb gave no display";
    }

    void TearDown() override
    {
        m_server.terminate();
        m_server.waitForFinished(5000);
    }

    ProcessResult runOnDisplay(const QStringList &arguments, int timeoutMs = kRunTimeoutMs)
    {
        QProcessEnvironment environment = quvo::test::testEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + m_display);
        environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());
        environment.insert(QLatin1String(kTestDialogsVariable), QStringLiteral("accept"));
        return quvo::test::runQuvoSql(arguments, environment, timeoutMs, work.path());
    }

private:
    QProcess m_server;
    QString m_display;
};

TEST_F(BareDisplay, RunStartsWithoutActivationAndAFailedLogonWaitsForTheUser)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeScriptRun("run.txt");

    const ProcessResult good = runOnDisplay({"@run.txt", "zelk", kDemoPassword, "LOCAL"});
    ASSERT_FALSE(good.timedOut) << good.output.toStdString();
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));

    // On a display somebody may be there to type the right password.
    const ProcessResult wrong =
        runOnDisplay({"@run.txt", "zelk", "wrong", "LOCAL"}, kKeptOpenMs);
    EXPECT_TRUE(wrong.timedOut) << "the logon dialog closed itself:\n"
                                << wrong.output.toStdString();
}

// The program holds LOCAL with the demo's locking server running as a job; an unattended run
// in a second process asks the server for locks. One server serves both processes, and when
// the first process is killed the second becomes the instance's host and runs the one server.
TEST_F(BatchRun, LockingServerServesEveryProcessAndMovesWithTheHost)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    writeWorkFile("Scripts/lockserver.sql",
                  "declare j binary_integer; begin dbms_job.submit(j, 'ZELK.PCKSEMAPHORSERVER.server;'); "
                  "commit; end;\r\n/\r\nbegin dbms_lock.sleep(120); end;\r\n/\r\n");
    writeWorkFile("server.txt", "connect\r\nscript lockserver " + scriptFolder().toUtf8() + "\r\n");
    writeWorkFile("Scripts/lockclient.sql",
                  "create table zelk.t_answers (n number, answer varchar2(100))\r\n/\r\n"
                  "begin insert into zelk.t_answers values (1, zelk.pcksemaphor.lockRecord('T', '42')); "
                  "commit; end;\r\n/\r\n"
                  "begin dbms_lock.sleep(10); end;\r\n/\r\n"
                  "begin insert into zelk.t_answers values (2, zelk.pcksemaphor.lockRecord('T', '43')); "
                  "commit; end;\r\n/\r\n");
    writeWorkFile("client.txt", "connect\r\nscript lockclient " + scriptFolder().toUtf8() + "\r\n");
    const QString running = "select 'running ' || count(*) from dba_jobs_running;\n";
    const QString servers = "select 'servers ' || count(*) from dba_jobs where what like '%PCKSEMAPHORSERVER%';\n";

    QProcess holder;
    startProgram(holder, {"@server.txt", "zelk", kDemoPassword, "LOCAL"});
    // The program is the instance's first process, so its host; the status asks no logon.
    const QString hostLine = QStringLiteral("service host: process %1\n").arg(holder.processId());
    QElapsedTimer started;
    started.start();
    while (!instanceStatus().contains(hostLine) && started.elapsed() < 60000)
        QThread::msleep(100);
    ASSERT_TRUE(instanceStatus().contains(hostLine)) << instanceStatus().toStdString();
    ASSERT_TRUE(eventuallyShows("LOCAL", "SYS", running, "running 1"));
    QProcess unattended;
    startProgram(unattended, {"@client.txt", "zelk", kDemoPassword, "LOCAL"});
    ASSERT_TRUE(eventuallyShows("LOCAL", "ZELK", "select 'answer ' || answer from zelk.t_answers;\n",
                                "answer OK"))
        << unattended.readAll().toStdString();
    // Served by the one server, which still runs in the first process.
    EXPECT_TRUE(sql("LOCAL", "SYS", servers).contains("servers 1"));
    EXPECT_TRUE(sql("LOCAL", "SYS", running).contains("running 1"));
    EXPECT_TRUE(instanceStatus().contains(hostLine)) << instanceStatus().toStdString();

    holder.kill();
    holder.waitForFinished();
    ASSERT_TRUE(eventuallyShows("LOCAL", "SYS", running, "running 1"));
    ASSERT_TRUE(unattended.waitForFinished(60000));
    EXPECT_EQ(unattended.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(unattended.exitCode(), 0) << unattended.readAll().toStdString();
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select n || ' ' || answer from zelk.t_answers order by n;\n")
                    .contains("1 OK\n2 OK\n"));
    EXPECT_TRUE(sql("LOCAL", "SYS", servers).contains("servers 1"));
}

}  // namespace

// ERRORS recompiles the owner's invalid objects in three rounds: the window closes and the
// program ends with 0 when none stays invalid; one that stays keeps the window and the
// program open. An empty owner or "AUDIT" means the logon user; the line may come twice.
TEST_F(BatchRun, ErrorsRecompilesInvalidObjectsAndClosesWhenNoneStays)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    sql("LOCAL", "ZELK",
        "create table zelk.e_base (a number);\n"
        "create or replace procedure zelk.e_one is n number; begin select count(*) into n from zelk.e_base; end;\n/\n"
        "create or replace procedure porvik.e_three(a number) is begin null; end;\n/\n"
        "create or replace procedure porvik.e_two is begin porvik.e_three(1); end;\n/\n"
        "create or replace procedure porvik.e_three(a number) is begin null; end;\n/\n"
        "drop table zelk.e_base;\ncreate table zelk.e_base (a number);\n");
    ASSERT_TRUE(sql("LOCAL", "ZELK", "select count(*) from all_objects where status = 'INVALID';\n").contains("\n2\n"));
    writeWorkFile("run.txt", "CONNECT\r\nERRORS\r\nERRORS PORVIK\r\nERRORS AUDIT\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select status from all_objects where object_name like 'E\\_%' escape '\\' "
                                     "and status = 'INVALID';\n")
                    .contains("(0 rows)"));
}

// An object that stays invalid keeps the program open for a person; with no desktop the
// run ends as if that person had closed it.
TEST_F(BatchRun, ErrorsWithAnObjectStayingInvalidEndsWithTwoWithoutADesktop)
{
    createDemo("LOCAL");
    if (IsSkipped())
        return;
    sql("LOCAL", "ZELK", "create or replace procedure zelk.e_bad is begin y := 1; end;\n/\n");
    writeWorkFile("run.txt", "CONNECT\r\nERRORS\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_TRUE(dialogs(result).isEmpty()) << result.output.toStdString();
}
