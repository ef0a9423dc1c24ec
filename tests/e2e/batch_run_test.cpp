// Unattended runs of the real program on demo instances: the batch lines, the server
// list, the close rules and the exit code, seen from outside as a scheduler sees them.
#include "batch/testDialogPolicy.h"
#include "common/hostedInstallations.h"
#include "common/secretStore.h"
#include "localdb/localdb.h"
#include "support/eventually.h"
#include "support/processRunner.h"
#include "support/tempSettings.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>

using namespace quvo;
using quvo::test::ProcessResult;
using quvo::test::TempSettingsFolder;

namespace {

const QString kDemoPassword = QStringLiteral("Demo1pass");
constexpr int kRunTimeoutMs = 60000;

const QByteArray kGoodScript = "-- two statements\r\n"
                               "create table zelk.t_batch (a number)\r\n/\r\n"
                               "insert into zelk.t_batch values (1)\r\n/\r\n";

class BatchRun : public ::testing::Test {
protected:
    // A demo installation under the settings folder.
    void createDemo(const QString &alias)
    {
        const QString folder = home.path() + QStringLiteral("/localdb/") + alias;
        QDir().mkpath(home.path() + QStringLiteral("/localdb"));
        const ProcessResult result = quvo::test::runProcess(
            QStringLiteral(QUVO_LOCALDB_BINARY), {"init", folder, "--demo"}, localdbEnvironment(),
            120000);
        ASSERT_EQ(result.exitCode, 0) << result.output.right(2000).toStdString();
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

    void setUpServer(const QString &alias, const QString &user, const QString &statements)
    {
        const QString output = sql(alias, user, statements);
        ASSERT_FALSE(output.contains(QStringLiteral("ORA-"))) << output.toStdString();
    }

    // Damages ZELK's `table` from its `fromRow`-th row on through the instance's test hooks,
    // which only a test program opens an instance with: the programs under test have none.
    void damageTable(const QString &alias, const std::string &table, int fromRow)
    {
        const std::string folder = (home.path() + QStringLiteral("/localdb/") + alias).toStdString();
        auto instance = localdb::Instance::open(folder, {.testHooks = true});
        auto system = localdb::Session::logon(instance, "SYSTEM", kDemoPassword.toStdString());
        system->execute("begin sys.localdb_test.damage_table('ZELK', '" + table + "', " + std::to_string(fromRow) +
                        "); end;");
        system->logoff();
        instance->close();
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

    // Asks `statements` again until the output contains `expected`.
    bool eventuallyShows(const QString &alias, const QString &user, const QString &statements,
                         const QString &expected)
    {
        return suite::eventually([&] { return sql(alias, user, statements).contains(expected); });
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    SecretStore(home.path()).setSecret(codePasswordName(1), kDemoPassword);

    const ProcessResult result = runProgram({"zelk", "1", "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
}

TEST_F(BatchRun, ServerListRunsTheScriptOnEveryInstanceUnattended)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(createDemo("SECOND"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\nRESTRICTEDLOGIN maybe\r\nSHOWLOG APP\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 2) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("ERROR ON RESTRICTED SESSION\\n\\nRESTRICTEDLOGIN MAYBE"));
    EXPECT_TRUE(shown[1].contains("Check existence of file !"));
}

// GRANT: rights of all ZELK's objects to a grantee; a failed object or a refused owner fails
// the run.
TEST_F(BatchRun, GrantGivesRightsAndFailsOnFailedObjectsOrABadOwner)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    struct Case {
        QByteArray line;
        int exitCode;
        int dialogs;
    };
    const Case cases[] = {
        {"GRANT zelk zdr", 0, 0},
        {"GRANT zelk nosuchuser", 1, 0},
        {"GRANT zelk;drop zdr", 1, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        writeWorkFile("run.txt", "CONNECT\r\n" + c.line + "\r\n");
        const ProcessResult result =
            runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));
        ASSERT_FALSE(result.timedOut) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output.toStdString();
        EXPECT_EQ(dialogs(result).size(), c.dialogs) << result.output.toStdString();
    }
    EXPECT_TRUE(sql("LOCAL", "ZELK",
                    "select count(*) from dba_tab_privs where owner = 'ZELK' and grantee = 'ZDR' "
                    "and table_name = 'AUDIT_PARAMS';\n")
                    .contains("\n7\n"));
}

// SHOWLOG: the month's log for a person to read; without a desktop the window closes after
// loading, and a log that cannot be read fails the run.
TEST_F(BatchRun, ShowLogLoadsTheLogAndFailsWhenItCannotBeRead)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\nSHOWLOG LONG\r\n");
    const ProcessResult shown = runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));
    ASSERT_FALSE(shown.timedOut) << shown.output.toStdString();
    EXPECT_EQ(shown.exitCode, 0) << shown.output.toStdString();

    writeWorkFile("run.txt", "CONNECT\r\nSHOWLOG NONE\r\n");
    const ProcessResult missing = runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));
    ASSERT_FALSE(missing.timedOut) << missing.output.toStdString();
    EXPECT_EQ(missing.exitCode, 1) << missing.output.toStdString();
    EXPECT_EQ(dialogs(missing).size(), 1) << missing.output.toStdString();
}

// CHECK_TABLES: the walk ends before the program does, even as the last line; damaged rows
// or a refused owner fail the run, and the damaged rows stay listed on the server.
TEST_F(BatchRun, CheckTablesPassesSoundTablesAndFailsOnDamagedRows)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(setUpServer("LOCAL", "ZELK",
                                        "create table w_a (n number);\n"
                                        "create table w_b (n number);\n"
                                        "insert into w_b select level from dual connect by level <= 100;\n"
                                        "commit;\n"));
    struct Case {
        QByteArray line;
        bool damaged;
        int exitCode;
    };
    const Case cases[] = {
        {"CHECK_TABLES zelk W_ CASCADE", false, 0},
        {"CHECK_TABLES zelk;x W_", false, 1},
        {"CHECK_TABLES zelk NULL", true, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        if (c.damaged) {
            ASSERT_NO_FATAL_FAILURE(damageTable("LOCAL", "W_B", 91));
        }
        writeWorkFile("run.txt", "CONNECT\r\n" + c.line + "\r\n");
        const ProcessResult result =
            runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));
        ASSERT_FALSE(result.timedOut) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, c.exitCode) << result.output.toStdString();
    }
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select count(*) from invalid_rows where table_name = 'W_B';\n").contains("\n10\n"));
}

// COMPARE: the snapshot of ZELK's tables against a reference; a report named by the
// organization code only when something differs, and the program closes with 0.
TEST_F(BatchRun, CompareWritesTheDifferencesOfAChangedInstance)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("empty.sfg", "###END##\r\n");
    writeWorkFile("out/keep", "");
    const QString out = work.filePath(QStringLiteral("out/"));
    const QString report = out + QStringLiteral("DFDEMO01!.txt");
    const auto compare = [&](const char *source, const char *current) {
        writeWorkFile("run.txt", QByteArray("CONNECT\r\nCOMPARE ") + source + ' ' + current + ' '
                                     + out.toUtf8() + "razlike.txt\r\n");
        return runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));
    };

    const ProcessResult first = compare("empty.sfg", "ref.sfg");
    ASSERT_EQ(first.exitCode, 0) << first.output.toStdString();
    const ProcessResult unchanged = compare("ref.sfg", "cur.sfg");
    EXPECT_EQ(unchanged.exitCode, 0) << unchanged.output.toStdString();
    EXPECT_FALSE(QFile::exists(report));

    const QString altered = sql("LOCAL", "ZELK",
        "alter table zelk.quvosemaphor modify (vred_sem varchar2(300));\n"
        "alter table zelk.audit_params drop column dblink_n;\n"
        "drop table zelk.quvo_alm;\n");
    ASSERT_FALSE(altered.contains(u"ORA-"_qs)) << altered.toStdString();
    const ProcessResult changed = compare("ref.sfg", "cur.sfg");
    ASSERT_FALSE(changed.timedOut) << changed.output.toStdString();
    EXPECT_EQ(changed.exitCode, 0) << changed.output.toStdString();
    QFile file(report);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << changed.output.toStdString();
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_TRUE(text.startsWith(QString(48, u'*') + QStringLiteral("\r\nDEMO TRADING COMPANY\r\n"))) << text.toStdString();
    EXPECT_TRUE(text.contains(u"TABLE QUVO_ALM  \r\n      DOES NOT EXISTS\r\n"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"      DBLINK_N  DOES NOT EXISTS\r\n"_qs)) << text.toStdString();
    EXPECT_TRUE(text.contains(u"TABLE QUVOSEMAPHOR  \r\n      VRED_SEM VARCHAR2(200) NOT NULL  -->  "
                              "VRED_SEM VARCHAR2(300) NOT NULL\r\n"_qs)) << text.toStdString();
}

// The snapshot overwrites the current file: naming the reference there is refused.
TEST_F(BatchRun, CompareRefusesTheReferenceAsCurrentFile)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("ref.sfg", "###TABLE#X#\r\nA NUMBER\r\n###END##\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nCOMPARE ref.sfg ./ref.sfg\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 1) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("the same file")) << shown[0].toStdString();
    QFile reference(work.filePath(QStringLiteral("ref.sfg")));
    ASSERT_TRUE(reference.open(QIODevice::ReadOnly));
    EXPECT_EQ(reference.readAll(), QByteArray("###TABLE#X#\r\nA NUMBER\r\n###END##\r\n"));
}

// A reference that cannot be read is shown; the window would wait for somebody, but without a
// desktop nobody is there: it closes and the run ends with the step failed.
TEST_F(BatchRun, CompareWithAMissingReferenceFailsTheStepWithoutADesktop)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\nCOMPARE missing.sfg cur.sfg\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 1) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("missing.sfg")) << shown[0].toStdString();
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("cur.sfg"))));
}

// Unattended, the limit of 500 asks nothing: the report holds 500 entries and says so.
TEST_F(BatchRun, CompareCutAtFiveHundredWritesItsReportWithoutAQuestion)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    QByteArray reference;
    for (int i = 0; i < 600; ++i)
        reference += "###TABLE#GONE_" + QByteArray::number(i) + "#\r\nA NUMBER\r\n";
    writeWorkFile("big.sfg", reference + "###END##\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nCOMPARE big.sfg cur.sfg\r\n");
    // A line without a difference file writes it to the transfer folder.
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_PRENOS_DIR=" + work.path().toUtf8() + "/\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    QFile file(work.filePath(QStringLiteral("DFDEMO01!.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << result.output.toStdString();
    const QString text = QString::fromLatin1(file.readAll());
    EXPECT_EQ(text.count(u"      DOES NOT EXISTS\r\n"_qs), 500);
    EXPECT_TRUE(text.endsWith(u"TABLE GONE_499  \r\n      DOES NOT EXISTS\r\nMORE THAN 500 ERRORS\r\n"_qs));
}

TEST_F(BatchRun, RestrictedSessionIsSwitchedOnAndOff)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(setUpServer(
        "LOCAL", "SYS",
        "create table quvo_util.rb_switches (n number, seg varchar2(30), state varchar2(10));\n"
        "create sequence quvo_util.rb_switch_no;\n"
        "create or replace procedure quvo_util.activateLARGERB(p_seg varchar2, p_mode varchar2) is "
        "begin insert into quvo_util.rb_switches values "
        "(quvo_util.rb_switch_no.nextval, p_seg, p_mode); commit; end;\n/\n"));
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

// A failed switch of the large rollback segment is a failed step.
TEST_F(BatchRun, FailedLargeRollbackSegmentSwitchEndsWithOne)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\nLARGERB ON NO_SUCH_SEGMENT\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(dialogs(result).join("\n").contains("ORA-01534")) << result.output.toStdString();
}

// The start-up keywords are settings of the run, not steps: each line is passed over and the
// run closes itself with every step done. LANGUAGE SLO switches the run's texts.
TEST_F(BatchRun, StartUpKeywordLinesAreSettingsOfTheRun)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    const char *keywords[] = {"SAVELOGINDATA", "USELOGINDATA", "CLEARLOGINDATA", "LANGUAGE SLO"};
    int run = 0;
    for (const char *keyword : keywords) {
        SCOPED_TRACE(keyword);
        const QByteArray script = "upd_k" + QByteArray::number(++run);
        writeWorkFile("Scripts/" + script + ".sql", QByteArray(kGoodScript).replace("t_batch", "t_k" + QByteArray::number(run)));
        writeWorkFile("run.txt", QByteArray(keyword) + "\r\nCONNECT\r\nSCRIPT " + script + " "
                                     + scriptFolder().toUtf8() + "\r\n" + keyword + "\r\n");

        const ProcessResult result =
            runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

        ASSERT_FALSE(result.timedOut) << result.output.toStdString();
        EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
        EXPECT_EQ(scriptRows("LOCAL", QString::fromLatin1(script).toUpper()), QStringList({"1|X", "2|X"}));
    }
}

// ---------------------------------------------------------------- mistakes and headless runs

// A misspelt word fails its step with the word and the line named; the lines after it
// still run and the program still closes itself.
TEST_F(BatchRun, UnknownActionWordFailsTheRunAndTheLinesAfterItRun)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeScriptRun("good.txt");
    writeWorkFile("typo.txt", "CONNECT\r\nSCRPIT upd_1\r\n");
    writeWorkFile("Scripts/upd_2.sql", "insert into zelk.no_such_table values (1)\r\n/\r\n");
    writeWorkFile("failing.txt", "CONNECT\r\nSCRIPT upd_2 " + scriptFolder().toUtf8() + "\r\n");
    QProcessEnvironment environment = quvo::test::testEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // Qt notes the missing runtime folder; a scheduler's log has no use for it.
    environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
    environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());

    const ProcessResult good = quvo::test::runQuvoSql(
        {"@good.txt", "zelk", kDemoPassword, "LOCAL"}, environment, kRunTimeoutMs, work.path());
    ASSERT_FALSE(good.timedOut) << good.output.toStdString();
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));
    for (const QString &line : good.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        EXPECT_TRUE(line.startsWith(kUnattendedDialogLinePrefix)) << "not the program's own: " << line.toStdString();

    const ProcessResult typo = quvo::test::runQuvoSql(
        {"@typo.txt", "zelk", kDemoPassword, "LOCAL"}, environment, kRunTimeoutMs, work.path());
    ASSERT_FALSE(typo.timedOut) << typo.output.toStdString();
    EXPECT_EQ(typo.exitCode, 1) << typo.output.toStdString();
    EXPECT_TRUE(typo.output.contains("QUVO_SQL Error: QUVO_SQL: Line 2: unknown batch action SCRPIT."))
        << typo.output.toStdString();

    // The failed statement's line tells why: the server's error follows the statement.
    const ProcessResult failing = quvo::test::runQuvoSql(
        {"@failing.txt", "zelk", kDemoPassword, "LOCAL"}, environment, kRunTimeoutMs, work.path());
    ASSERT_FALSE(failing.timedOut) << failing.output.toStdString();
    EXPECT_EQ(failing.exitCode, 1) << failing.output.toStdString();
    const QStringList lines = failing.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    const auto statementLine = std::find_if(lines.begin(), lines.end(), [](const QString &line) {
        return line.contains("insert into zelk.no_such_table");
    });
    ASSERT_NE(statementLine, lines.end()) << failing.output.toStdString();
    // The dialog's title stands between the kind and the text.
    EXPECT_TRUE(statementLine->startsWith("QUVO_SQL Confirmation: ")) << statementLine->toStdString();
    EXPECT_FALSE(statementLine->startsWith("QUVO_SQL Confirmation: : ")) << statementLine->toStdString();
    EXPECT_TRUE(statementLine->contains("ORA-00942")) << statementLine->toStdString();
}

// Without a desktop nobody can correct a failed logon: a CONNECT line that fails ends
// its server's lines as a failed step, and a failed first logon ends the run.
TEST_F(BatchRun, FailedLogonWithoutADesktopEndsTheRunWithItsCode)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
        "The automatic logon of ZELK to LOCAL failed; without a desktop it cannot be corrected."))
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

    QProcessEnvironment displayEnvironment() const
    {
        QProcessEnvironment environment = quvo::test::testEnvironment();
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("DISPLAY"), QLatin1Char(':') + m_display);
        environment.insert(QStringLiteral("QUVO_SQL_HOME"), home.path());
        environment.insert(QLatin1String(kTestDialogsVariable), QStringLiteral("accept"));
        return environment;
    }

    ProcessResult runOnDisplay(const QStringList &arguments)
    {
        return quvo::test::runQuvoSql(arguments, displayEnvironment(), kRunTimeoutMs, work.path());
    }

    void startOnDisplay(QProcess &process, const QStringList &arguments)
    {
        process.setProcessEnvironment(displayEnvironment());
        process.setWorkingDirectory(work.path());
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(QUVO_SQL_BINARY), arguments);
        ASSERT_TRUE(process.waitForStarted());
    }

    // Whether a window with this title is mapped and viewable on the display, as the X server
    // itself tells.
    bool windowViewable(const QString &title) const
    {
        const ProcessResult info = quvo::test::runProcess(
            QStringLiteral("xwininfo"), {QStringLiteral("-name"), title}, displayEnvironment(), kRunTimeoutMs);
        return info.exitCode == 0 && info.output.contains(QLatin1String("Map State: IsViewable"));
    }

private:
    QProcess m_server;
    QString m_display;
};

TEST_F(BareDisplay, RunStartsWithoutActivationAndAFailedLogonWaitsForTheUser)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeScriptRun("run.txt");

    const ProcessResult good = runOnDisplay({"@run.txt", "zelk", kDemoPassword, "LOCAL"});
    ASSERT_FALSE(good.timedOut) << good.output.toStdString();
    EXPECT_EQ(good.exitCode, 0) << good.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));

    // On a display somebody may be there to type the right password: after the refusal the
    // logon dialog is there, waiting, and the program with it.
    if (quvo::test::runProcess(QStringLiteral("xwininfo"), {QStringLiteral("-version")}, displayEnvironment(),
                               kRunTimeoutMs).exitCode != 0)
        GTEST_SKIP() << "xwininfo is not installed";
    QProcess wrong;
    startOnDisplay(wrong, {"@run.txt", "zelk", "wrong", "LOCAL"});
    QString output;
    const bool waiting = suite::eventually([&] {
        output += QString::fromUtf8(wrong.readAll());
        return output.contains(QLatin1String("ORA-01017")) && windowViewable(QStringLiteral("Connect"));
    });
    const bool running = wrong.state() == QProcess::Running;
    wrong.kill();
    wrong.waitForFinished();
    EXPECT_TRUE(waiting) << output.toStdString();
    EXPECT_TRUE(running) << "the logon dialog closed itself:\n" << output.toStdString();
}

// The program holds LOCAL with the demo's locking server running as a job; an unattended run
// in a second process asks the server for locks. One server serves both processes, and when
// the first process is killed the second becomes the instance's host and runs the one server.
TEST_F(BatchRun, LockingServerServesEveryProcessAndMovesWithTheHost)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_TRUE(suite::eventually([&] { return instanceStatus().contains(hostLine); }))
        << instanceStatus().toStdString();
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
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
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    sql("LOCAL", "ZELK", "create or replace procedure zelk.e_bad is begin y := 1; end;\n/\n");
    writeWorkFile("run.txt", "CONNECT\r\nERRORS\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_TRUE(dialogs(result).isEmpty()) << result.output.toStdString();
}

namespace {

const QByteArray kDemoVersions = "PACKAGE#PCKVERZIJA#V01.07#x#\r\n"
                                 "PROCEDURE#PRERACUNAJ_ZALOGO#V02.03#x#\r\n"
                                 "TRIGGER#BTARTICLES_VER#V01.02#x#\r\n";

// VERSION: a clean check closes its window and the program; the file becomes ".COP" after
// the run's last server, so every server checks the same file.
TEST_F(BatchRun, VersionChecksEveryServerAndRenamesTheFileAfterTheLast)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(createDemo("SECOND"));
    home.writeFile("instance.txt", "LOCAL\r\nSECOND\r\n");
    writeWorkFile("Osn.VER", kDemoVersions);
    writeWorkFile("Osn.COP", "old copy\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nVERSION " + work.filePath("osn").toUtf8() + " zelk\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_FALSE(QFile::exists(work.filePath("Osn.VER")));
    QFile copy(work.filePath("Osn.COP"));
    ASSERT_TRUE(copy.open(QIODevice::ReadOnly));
    EXPECT_EQ(copy.readAll(), kDemoVersions);
}

// A difference keeps the window and the program open for a person; without a desktop both
// close and the exit code says the run needed one.
TEST_F(BatchRun, VersionWithADifferenceKeepsTheFileAndEndsWithTwoWithoutADesktop)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(setUpServer("LOCAL", "ZELK",
        "CREATE OR REPLACE PROCEDURE ZELK.PRERACUNAJ_ZALOGO IS\n  -- QUVO_VERSION 'V02.04'\nBEGIN\n  NULL;\nEND;\n/\n"));
    writeWorkFile("osn.VER", kDemoVersions);
    writeWorkFile("run.txt", "CONNECT\r\nVERSION " + work.filePath("osn").toUtf8() + " ZELK PROCEDURE\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    EXPECT_TRUE(dialogs(result).isEmpty()) << result.output.toStdString();
    EXPECT_TRUE(QFile::exists(work.filePath("osn.VER")));
    EXPECT_FALSE(QFile::exists(work.filePath("osn.COP")));
}

// SISTEM: both report names carry the organization code, the backup name's "SH" replaces the
// file name's "SI" only. The window waits for a person to read it; without a desktop the run
// goes on.
TEST_F(BatchRun, SistemWritesBothReportsAndGoesOnWithoutADesktop)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("backups/keep", "");
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_BACKUP_DIRS=" + work.filePath("backups").toUtf8() + "\r\n");
    writeWorkFile("SISTEMI/keep", "");
    writeWorkFile("run.txt", "CONNECT\r\nSISTEM " + work.filePath("SISTEMI/sistem.txt").toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(dialogs(result).isEmpty()) << result.output.toStdString();
    // The demo's disabled reference and the missing backup history mark both names.
    QFile report(work.filePath("SISTEMI/SIDEMO01!.txt"));
    ASSERT_TRUE(report.open(QIODevice::ReadOnly)) << QDir(work.filePath("SISTEMI")).entryList().join(' ').toStdString();
    EXPECT_TRUE(report.readAll().contains("STOCK_MOVES    \tSTOCK_MOVES_STOCK_FK    \tSTOCK_PK\r\n"));
    QFile backup(work.filePath("SISTEMI/SHDEMO01!.txt"));
    ASSERT_TRUE(backup.open(QIODevice::ReadOnly));
    EXPECT_TRUE(backup.readAll().endsWith("SHRANI.HST datoteke ni na C in D disku!\r\n"));
}

// A report that cannot be written is shown once (the message box closing over the window does
// not start the report again) and fails the step.
TEST_F(BatchRun, SistemErrorIsShownOnceAndNotRunAgain)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("backups/keep", "");
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_BACKUP_DIRS=" + work.filePath("backups").toUtf8() + "\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nSISTEM " + work.filePath("missing/sistem.txt").toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 1) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("SHDEMO01!.txt")) << shown[0].toStdString();
}

}  // namespace

// A database without the required earlier version: the lines end, the error file names the
// list, and the program closes with a failed step.
TEST_F(BatchRun, FailedLastVersionCheckEndsTheLinesAndLeavesTheErrorFile)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_PRENOS_DIR=" + work.path().toUtf8() + "/\r\n");
    writeWorkFile("Scripts/upd_1.sql", kGoodScript);
    writeWorkFile("run.txt", "CONNECT\r\nLASTVERSIONCHECK upd_0\r\nSCRIPT upd_1 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result = runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_TRUE(scriptRows("LOCAL", "UPD_1").isEmpty());
    QFile error(work.filePath(QStringLiteral("quvo_sql.err")));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly));
    EXPECT_EQ(error.readAll(), QByteArray("UPD_0\r\n"));
}

namespace {

// The run over the installations a server hosts: the real program with an "@MU_" action
// file and the marker file, on a demo installation with two installations whose passwords
// are in the password store.
class HostedBatchRun : public BatchRun {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
        QFile variant(QStringLiteral(QUVO_SOURCE_DIR "/deploy/local/variants/hosted_installations.sql"));
        ASSERT_TRUE(variant.open(QIODevice::ReadOnly));
        const QString output = sql("LOCAL", "SYS", QString::fromUtf8(variant.readAll()));
        ASSERT_FALSE(output.contains(QStringLiteral("ORA-"))) << output.toStdString();
        writeWorkFile("vecInstalacij", "LOCAL TRUE\r\n");
        home.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_PRENOS_DIR=" + work.path().toUtf8() + "/\r\n");
        for (const char *user : {"DUDA1", "ZIDE1", "DUDA2", "ZIDE2"})
            storeInstallationPassword(QStringLiteral("LOCAL"), QLatin1String(user), kDemoPassword);
    }

    ProcessResult runHosted(const QString &policy = QStringLiteral("fail"))
    {
        return runProgram({"@MU_run.txt", "zelk", kDemoPassword, "LOCAL"}, policy);
    }

    // "number|status|date known" per installation.
    QStringList statuses()
    {
        QStringList rows = sql("LOCAL", "ZELK",
                               "select userindex||'|'||lastscriptstatus||'|'||decode(lastscriptdate,null,'-',"
                               "to_char(lastscriptdate,'YYYY')) from quvo_util.quvo_instalations order by 1;\n")
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return rows.mid(1, rows.size() - 2);
    }

    QStringList rowsOf(const QString &script)
    {
        QStringList rows = sql("LOCAL", "ZELK",
                               "select script_owner||'|'||script_counter||'|'||script_stat from quvo_util.quvo_exs "
                               "where script_name='" + script + "' order by 1;\n")
                               .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        return rows.mid(1, rows.size() - 2);
    }
};

TEST_F(HostedBatchRun, ScriptRunsOnceInEveryInstallationUnderItsUserAndTheStatusesAreWritten)
{
    const QString year = QDate::currentDate().toString(QStringLiteral("yyyy"));
    writeWorkFile("Scripts/upd_7.sql", "create table zelk.t_hosted (a number)\r\n/\r\n"
                                       "insert into zelk.t_hosted values (7)\r\n/\r\n");
    writeWorkFile("MU_run.txt", "CONNECT\r\nSCRIPT upd_7 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult first = runHosted();
    ASSERT_FALSE(first.timedOut) << first.output.toStdString();
    EXPECT_EQ(first.exitCode, 2) << "the window stays open for the user; " << first.output.toStdString();
    EXPECT_EQ(rowsOf("UPD_7"), QStringList({"DUDA1|1|X", "DUDA1|2|X", "DUDA2|1|X", "DUDA2|2|X"}));
    EXPECT_EQ(sql("LOCAL", "ZELK", "select count(*) from duda1.t_hosted;\nselect count(*) from duda2.t_hosted;\n"),
              QStringLiteral("COUNT(*)\n1\n(1 row)\nCOUNT(*)\n1\n(1 row)\n"));
    EXPECT_EQ(statuses(), QStringList({"1|X|" + year, "2|X|" + year}));

    // Run again: both installations stored the script already.
    const ProcessResult second = runHosted();
    ASSERT_FALSE(second.timedOut) << second.output.toStdString();
    EXPECT_EQ(rowsOf("UPD_7").size(), 4);
    EXPECT_EQ(sql("LOCAL", "ZELK", "select count(*) from duda1.t_hosted;\n"), QStringLiteral("COUNT(*)\n1\n(1 row)\n"));
    EXPECT_FALSE(second.output.contains(kDemoPassword)) << "no password in any message";
}

TEST_F(HostedBatchRun, FailingStatementMarksOnlyItsInstallationAndAFailedLogonWritesNothing)
{
    setUpServer("LOCAL", "SYS", "create table duda1.only_one (a number);\n");
    writeWorkFile("Scripts/upd_8.sql", "insert into zelk.only_one values (8)\r\n/\r\n");
    writeWorkFile("MU_run.txt", "CONNECT\r\nSCRIPT upd_8 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result = runHosted(QStringLiteral("accept"));
    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(rowsOf("UPD_8"), QStringList({"DUDA1|1|X", "DUDA2|1|E"}));
    QStringList written = statuses();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written.at(0).startsWith(u"1|X|"_qs)) << written.at(0).toStdString();
    EXPECT_TRUE(written.at(1).startsWith(u"2|E|"_qs)) << written.at(1).toStdString();

    // DUDA1's stored password no longer fits: its status stays, DUDA2 still runs.
    setUpServer("LOCAL", "SYS", "update quvo_util.quvo_instalations set lastscriptstatus=null where userindex=1;\ncommit;\n");
    storeInstallationPassword(QStringLiteral("LOCAL"), QStringLiteral("DUDA1"), QStringLiteral("Wrong1pass"));
    writeWorkFile("Scripts/upd_9.sql", "create table zelk.t_nine (a number)\r\n/\r\n");
    writeWorkFile("MU_run.txt", "CONNECT\r\nSCRIPT upd_9 " + scriptFolder().toUtf8() + "\r\n");
    const ProcessResult again = runHosted(QStringLiteral("accept"));
    ASSERT_FALSE(again.timedOut) << again.output.toStdString();
    EXPECT_EQ(rowsOf("UPD_9"), QStringList({"DUDA2|1|X"}));
    written = statuses();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written.at(0).startsWith(u"1||"_qs)) << written.at(0).toStdString();
    EXPECT_FALSE(again.output.contains(QStringLiteral("Wrong1pass")));
}

TEST_F(HostedBatchRun, LastVersionCheckByOwnerWritesTheErrorFile)
{
    writeWorkFile("Scripts/upd_3.sql", "create table zelk.t_three (a number)\r\n/\r\n");
    writeWorkFile("MU_run.txt", "CONNECT\r\nLASTVERSIONCHECK UPD_1,UPD_0\r\nSCRIPT upd_3 "
                                    + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result = runHosted(QStringLiteral("accept"));
    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    // Only DUDA1 ran UPD_1: DUDA2 stops before its script.
    EXPECT_EQ(rowsOf("UPD_3"), QStringList({"DUDA1|1|X"}));
    QFile error(work.filePath(QStringLiteral("quvo_sql.err")));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly)) << result.output.toStdString();
    EXPECT_EQ(error.readAll(), QByteArray("UPD_1,UPD_0\r\n"));
    const QStringList written = statuses();
    ASSERT_EQ(written.size(), 2);
    EXPECT_TRUE(written.at(1).startsWith(u"2|E|"_qs)) << written.at(1).toStdString();
}

TEST_F(HostedBatchRun, MissingActionFileRunsNoInstallation)
{
    const ProcessResult result = runHosted(QStringLiteral("accept"));
    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_EQ(dialogs(result).size(), 1) << result.output.toStdString();
    EXPECT_EQ(statuses(), QStringList({"1|X|2026", "2||-"}));
}

}  // namespace

// REFRESH runs the whole file before the next line: the price list over the link, then a new
// archive table locally, both committed by the file; the script after it runs too.
TEST_F(BatchRun, RefreshRunsItsFileAndTheLinesAfterIt)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    ASSERT_NO_FATAL_FAILURE(setUpServer(
        "LOCAL", "ZELK", "create table zelk.price_archive as select * from zelk.price_list_central where 1 = 0;\n"));
    writeWorkFile("Scripts/upd_1.sql", kGoodScript);
    writeWorkFile("Prices.RFS", "#shop prices from the head office\r\n"
                                "OWNERS=ZELK\r\nTABLES=PRICE_LIST\r\nDBLD=LOOPBACK\r\nOWNERD=ZELK\r\n"
                                "TABLED=PRICE_LIST_CENTRAL\r\nFIELDS=PRICE\r\nDELETE=TRUE\r\nCOMMIT=TRUE\r\n#\r\n"
                                "OWNERS=ZELK\r\nTABLES=PRICE_ARCHIVE\r\nOWNERD=ZELK\r\nTABLED=PRICE_LIST_CENTRAL\r\n"
                                "UNIQUE=ITEM_ID NUMBER\r\n#\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nREFRESH prices.rfs\r\nSCRIPT upd_1 " + scriptFolder().toUtf8() + "\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(sql("LOCAL", "ZELK",
                    "select count(*) from zelk.price_list p join zelk.price_list_central c "
                    "on c.item_id = p.item_id and c.price = p.price;\n")
                    .contains("\n6\n"));
    EXPECT_TRUE(sql("LOCAL", "ZELK", "select count(*) from zelk.price_archive;\n").contains("\n6\n"));
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"}));
}

// IZVEDISQL: every statement of the file with its result in QU<code>.txt beside it; a failing
// statement is reported in the file and does not fail the run. The update leaves a transaction,
// so closing asks about it.
TEST_F(BatchRun, IzvedisqlWritesTheQueryResultFileBesideTheStatements)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("Queries/q.sql", "select 'a' as k, 1 as n from dual\r\n/\r\n"
                                   "update zelk.pr107par set val1_107 = val1_107 where 1 = 0\r\n/\r\n"
                                   "select * from zelk.no_such_table\r\n/\r\n"
                                   "begin dbms_output.put_line('from the server'); end;\r\n/\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nIZVEDISQL " + work.filePath("Queries/q.sql").toUtf8() + " ignored.txt\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_EQ(dialogs(result), QStringList({"Information: quvo_sql: Commit current transaction?"}));
    QFile file(work.filePath(QStringLiteral("Queries/QUDEMO01.txt")));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << result.output.toStdString();
    const QString text = QString::fromUtf8(file.readAll());
    EXPECT_TRUE(text.startsWith(QStringLiteral("************************************************\r\n"))) << text.toStdString();
    const QString hashes(80, QLatin1Char('#'));
    EXPECT_EQ(text.count(hashes), 4);
    EXPECT_TRUE(text.contains(QStringLiteral("K   N   \r\n") + QString(80, QLatin1Char('-')) + QStringLiteral("\r\na,1\r\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Done\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("ERROR:\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("STATEMENT:\r\n")));
    EXPECT_TRUE(text.contains(QStringLiteral("from the server\r\n")));
}

// Without a desktop nobody could close the window that stays open for a person: it closes
// itself and the run has failed.
TEST_F(BatchRun, IzvedisqlWithAMissingFileFailsTheRun)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\nIZVEDISQL missing.sql\r\n");

    const ProcessResult result =
        runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    const QStringList shown = dialogs(result);
    ASSERT_EQ(shown.size(), 1) << result.output.toStdString();
    EXPECT_TRUE(shown[0].contains("missing.sql")) << shown[0].toStdString();
}

// A wrong password given in full on the command line: the logon's error and a line that says
// the automatic logon failed, not that user, password and server were missing.
TEST_F(BatchRun, WrongPasswordSaysTheAutomaticLogonFailed)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("run.txt", "CONNECT\r\n");

    const ProcessResult result = runProgram({"@run.txt", "zelk", "wrong", "LOCAL"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 2) << result.output.toStdString();
    const QString shown = dialogs(result).join("\n");
    EXPECT_TRUE(shown.contains("ORA-01017")) << shown.toStdString();
    EXPECT_FALSE(shown.contains("user, password and server")) << shown.toStdString();
}

// A misspelt word in the one-action form is named before any logon, and the run fails.
TEST_F(BatchRun, MisspeltOneActionWordIsNamedBeforeAnyLogon)
{
    const ProcessResult result = runProgram({"SCRIPTX", "A", "B", "C"}, QStringLiteral("accept"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 1) << result.output.toStdString();
    EXPECT_EQ(dialogs(result), QStringList({"Error: : Line 1: unknown batch action SCRIPTX."}));
}

// A line longer than the batch reads still runs what it reads, and the run's output names the
// line and what was not read; no dialog stops the run for it.
TEST_F(BatchRun, CutLineIsNamedInAWarning)
{
    ASSERT_NO_FATAL_FAILURE(createDemo("LOCAL"));
    writeWorkFile("Scripts/upd_1.sql", kGoodScript);
    const QByteArray script = "SCRIPT upd_1 " + scriptFolder().toUtf8();
    writeWorkFile("run.txt", "CONNECT\r\n" + script + QByteArray(120, ' ') + "NOTREAD\r\n");

    const ProcessResult result = runProgram({"@run.txt", "zelk", kDemoPassword, "LOCAL"}, QStringLiteral("fail"));

    ASSERT_FALSE(result.timedOut) << result.output.toStdString();
    EXPECT_EQ(result.exitCode, 0) << result.output.toStdString();
    EXPECT_TRUE(result.output.contains("QUVO_SQL Warning: Line 2 is longer than 100 characters after its action "
                                       "word; this part is not read: NOTREAD"))
        << result.output.toStdString();
    EXPECT_EQ(scriptRows("LOCAL", "UPD_1"), QStringList({"1|X", "2|X"})) << "the script ran as without the blanks";
}
