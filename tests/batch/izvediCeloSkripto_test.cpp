#include "app/Main.h"
#include "app/logon.h"
#include "batch/izvediCeloSkripto.h"
#include "localdb/localdb.h"
#include "oracle/oracleError.h"
#include "oracle/oracleSession.h"
#include "support/scriptedDialogs.h"
#include "support/tempSettings.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::TempSettingsFolder;

namespace {

const QString kPassword = QStringLiteral("Zelk#Pass1");

struct Logon {
    QString user;
    QString password;
    QString server;
    bool automatic = false;
    bool operator==(const Logon &) const = default;
};

void PrintTo(const Logon &logon, std::ostream *out)
{
    *out << (logon.user + "/" + logon.password + "@" + logon.server).toStdString()
         << (logon.automatic ? " (automatic)" : "");
}

// Local instances in a temporary settings folder, each with the user ZELK, a current
// folder for action files, and logons that go straight to the session (the logon
// dialog has tests of its own).
class Dispatcher : public ::testing::Test {
protected:
    Dispatcher() : m_previousFolder(QDir::currentPath()) { QDir::setCurrent(work.path()); }
    ~Dispatcher() override
    {
        QDir::setCurrent(m_previousFolder);
        for (const auto &instance : m_instances)
            instance->close();
    }

    void createInstance(const QString &alias)
    {
        const QString folder = settings.path() + QStringLiteral("/localdb/") + alias;
        QDir().mkpath(folder);
        auto instance = localdb::Instance::create(folder.toStdString(), "manager");
        auto sys = localdb::Session::logon(instance, "SYS", "manager", localdb::ConnectMode::SysDba);
        for (const char *user : {"ZELK", "PORVIK"}) {
            sys->execute(std::string("create user ") + user + " identified by \""
                         + kPassword.toStdString() + "\"");
            sys->execute(std::string("grant connect, resource to ") + user);
        }
        sys->commit();
        m_instances.push_back(instance);
    }

    void writeWorkFile(const QString &name, const QByteArray &bytes)
    {
        QFile file(work.filePath(name));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

    // The main window as the program starts it with these arguments, logged on (as
    // ZELK on LOCAL when the arguments give no logon).
    std::unique_ptr<TfmMain> startMain(const QStringList &arguments)
    {
        auto main = std::make_unique<TfmMain>(arguments);
        if (!main->pAutoG) {
            main->settings().connUser = "ZELK";
            MainWindowLogonHost(*main).passwords().connPassword = kPassword;
            main->settings().connServer = "LOCAL";
        }
        logOn(*main);
        logons.clear();
        return main;
    }

    BatchServices services()
    {
        BatchServices result;
        result.logOn = [this](TfmMain &main) {
            logons.append({main.settings().connUser, MainWindowLogonHost(main).passwords().connPassword, main.settings().connServer, main.pAutoG});
            main.pAutoG = false;
            logOn(main);
        };
        result.logOff = [](TfmMain &main) { main.osOracle->LogOff(); };
        result.runScript = [this](TfmMain &main, const ScriptRequest &request) {
            return runScript(main, request);
        };
        result.runRefresh = [this](TfmMain &, const QString &file) {
            refreshFiles << file;
            return RefreshFileOutcome{file.startsWith(QLatin1String("bad"))};
        };
        return result;
    }

    void run(TfmMain &main) { IzvediCeloSkripto(main, services()).run(); }

    static void logOn(TfmMain &main)
    {
        oracle::TOracleSession &session = *main.osOracle;
        session.SetLogonUsername(main.settings().connUser);
        session.SetLogonPassword(MainWindowLogonHost(main).passwords().connPassword);
        session.SetLogonDatabase(main.settings().connServer);
        try {
            session.LogOn();
        } catch (const oracle::EOracleError &) {
        }
    }

    // A stand-in for the script runner: records what the batch hands over and reports the
    // run as failed when the test says so.
    ScriptRunResult runScript(TfmMain &main, const ScriptRequest &request)
    {
        scriptWindowsSeen.append({request.name, request.folder, main.settings().currentScript, main.settings().currOwner});
        return ScriptRunResult{failScripts};
    }

    TempSettingsFolder settings;
    QTemporaryDir work;
    QList<Logon> logons;
    QList<QStringList> scriptWindowsSeen;
    bool failScripts = false;
    QStringList refreshFiles;

private:
    QString m_previousFolder;
    std::vector<std::shared_ptr<localdb::Instance>> m_instances;
};

TEST_F(Dispatcher, RunsTheLinesOnEveryListedServerWithItsOwnAutomaticLogon)
{
    createInstance("LOCAL");
    createInstance("SECOND");
    settings.writeFile("instance.txt", "LOCAL\r\nSECOND\r\n");
    writeWorkFile("run.txt", "CONNECT\r\nOWNER porvik\r\nSCRIPT upd_1 /tmp/Scripts\r\n");
    auto main = startMain({"@run.txt", "zelk", kPassword, "LOCAL"});

    run(*main);

    const QList<Logon> expected = {{"ZELK", kPassword, "LOCAL", true},
                                   {"ZELK", kPassword, "SECOND", true}};
    EXPECT_EQ(logons, expected);
    EXPECT_EQ(main->osOracle->LogonDatabase(), "SECOND");
    EXPECT_EQ(main->settings().currOwner, "PORVIK");
    ASSERT_EQ(scriptWindowsSeen.size(), 2);
    // What the batch hands over: the name upper-cased, the folder as written, the owner line
    // already done.
    EXPECT_EQ(scriptWindowsSeen.first(),
              QStringList({"UPD_1", "/tmp/Scripts", "UPD_1", "PORVIK"}));
    EXPECT_TRUE(main->tiCloseForm.isActive());
    EXPECT_FALSE(main->batchRun().batchStepFailed);
}

// Only the last server decides whether the program closes; a server that cannot be
// logged on runs none of its lines and counts as a failure.
TEST_F(Dispatcher, OnlyTheLastServerDecidesTheClose)
{
    createInstance("LOCAL");
    struct Case {
        QByteArray servers;
        bool closes;
        int scriptRuns;
    };
    for (const Case &c : {Case{"MISSING\r\nLOCAL\r\n", true, 1},
                          Case{"LOCAL\r\nMISSING\r\n", false, 1}}) {
        SCOPED_TRACE(c.servers.toStdString());
        settings.writeFile("instance.txt", c.servers);
        scriptWindowsSeen.clear();
        auto main = startMain({"SCRIPT", "a", "b"});
        run(*main);
        EXPECT_EQ(main->tiCloseForm.isActive(), c.closes);
        EXPECT_EQ(scriptWindowsSeen.size(), c.scriptRuns);
        EXPECT_TRUE(main->batchRun().batchStepFailed);
    }
}

TEST_F(Dispatcher, CloseFlagAndFailureOfEachKindOfLine)
{
    createInstance("LOCAL");
    settings.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LOADER=/bin/sh loader.sh\r\n");
    writeWorkFile("loader.sh", "echo \"$@\" >> loader.log\nexit $1\n");
    struct Case {
        QByteArray lines;
        bool closes;
        bool failed;
        QString dialogText;  // the one dialog expected, empty for none
    };
    const Case cases[] = {
        {"OWNER zelk\r\n", true, false, {}},
        {"", false, false, {}},
        {"NOSUCHACTION x\r\n OWNER zelk\r\n", true, true,
         "Line 1: unknown batch action NOSUCHACTION."},
        {"\r\nOWNER zelk\r\nSCRPIT a b\r\n", true, true, "Line 3: unknown batch action SCRPIT."},
        {"SCRIPT a b\r\n", true, true, {}},  // failScripts below
        {"IMPORT 0\r\n", true, false, {}},
        {"IMPORT 1\r\n", false, true, QString::fromUtf8("NAPAČEN LOAD UKAZ: /bin/sh loader.sh 1")},
        {"IMPORT 1\r\nIMPORT 0\r\n", true, true, QString::fromUtf8("NAPAČEN LOAD UKAZ")},
        {"REFRESH Prices.RFS\r\nOWNER zelk\r\n", true, false, {}},
        {"REFRESH bad.rfs\r\nOWNER zelk\r\n", true, true, {}},
        {"GRANT \"zelk;drop\" zdr\r\n", true, true, "is not a valid owner name"},
        {"RESTRICTEDLOGIN maybe\r\n", true, true,
         "ERROR ON RESTRICTED SESSION\r\n\r\nRESTRICTEDLOGIN MAYBE: ENABLE or DISABLE"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.lines.toStdString());
        writeWorkFile("run.txt", c.lines);
        failScripts = c.lines.startsWith("SCRIPT");
        DialogScript dialogs;
        if (!c.dialogText.isEmpty())
            dialogs->expect(c.dialogText.startsWith("NAPA") ? DialogKind::Custom
                                                            : DialogKind::Error,
                            c.dialogText, mrOk);
        auto main = startMain({"@run.txt"});
        run(*main);
        EXPECT_EQ(main->tiCloseForm.isActive(), c.closes);
        EXPECT_EQ(main->batchRun().batchStepFailed, c.failed);
    }
    // The refresh file goes on as typed.
    EXPECT_EQ(refreshFiles, (QStringList{QStringLiteral("Prices.RFS"), QStringLiteral("bad.rfs")}));
}

TEST_F(Dispatcher, UnknownWordFailsItsStepAndTheLinesAfterItStillRun)
{
    createInstance("LOCAL");
    writeWorkFile("run.txt", "SCRPIT a b\r\nOWNER x\r\n");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Error, "Line 1: unknown batch action SCRPIT.", mrOk);
    auto main = startMain({"@run.txt"});

    run(*main);

    EXPECT_EQ(main->settings().currOwner, "X");
    EXPECT_TRUE(main->batchRun().batchStepFailed);
    EXPECT_TRUE(main->tiCloseForm.isActive());
}

TEST_F(Dispatcher, ImportPassesTheQuotedArgumentsAsWrittenAndHidesThePassword)
{
    createInstance("LOCAL");
    settings.writeFile("MONITOR.INI", "[PL/SQL]\r\nCURR_LOADER=/bin/sh loader.sh\r\n");
    writeWorkFile("loader.sh", "for a in \"$@\"; do echo \"[$a]\"; done > loader.log\nexit 4\n");
    writeWorkFile("run.txt", "IMPORT \"userid=zelk/Secret@LOCAL control=Orders.ctl\"\r\n");
    DialogScript dialogs;
    dialogs->expect(DialogKind::Custom,
                    QString::fromUtf8("NAPAČEN LOAD UKAZ: /bin/sh loader.sh userid=zelk/***@LOCAL "
                                      "control=Orders.ctl"),
                    mrOk);
    auto main = startMain({"@run.txt"});

    run(*main);

    QFile log(work.filePath("loader.log"));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_EQ(log.readAll(), "[userid=zelk/Secret@LOCAL]\n[control=Orders.ctl]\n");
    EXPECT_FALSE(main->tiCloseForm.isActive());
}

TEST_F(Dispatcher, ConnectFromLineThreeLogsOnAgainOnTheCurrentServer)
{
    createInstance("LOCAL");
    writeWorkFile("run.txt",
                  "CONNECT\r\nCONNECT porvik wrong other\r\nCONNECT porvik " + kPassword.toUtf8()
                      + " OTHER\r\nOWNER x\r\n");
    auto main = startMain({"@run.txt", "zelk", kPassword, "LOCAL"});

    run(*main);

    // The password keeps its case; the server parameter does not move the run.
    const QList<Logon> expected = {{"PORVIK", kPassword, "LOCAL", true}};
    EXPECT_EQ(logons, expected);
    EXPECT_EQ(main->osOracle->LogonUser(), "PORVIK");
    EXPECT_EQ(main->settings().currOwner, "X");
    EXPECT_TRUE(main->tiCloseForm.isActive());
}

TEST_F(Dispatcher, FailedConnectEndsTheServersLines)
{
    createInstance("LOCAL");
    writeWorkFile("run.txt", "CONNECT\r\n\r\nCONNECT porvik wrong\r\nOWNER x\r\n");
    auto main = startMain({"@run.txt", "zelk", kPassword, "LOCAL"});

    run(*main);

    EXPECT_FALSE(main->isSessionConnected());
    EXPECT_NE(main->settings().currOwner, "X");
    EXPECT_TRUE(main->batchRun().batchStepFailed);
}

TEST_F(Dispatcher, LargeRollbackSegmentIsSwitchedBackAtTheEndOfTheServer)
{
    createInstance("LOCAL");
    struct Case {
        QByteArray line;
        QString segmentName;
        QStringList switches;
    };
    const Case cases[] = {
        {"LARGERB ON big_rb\r\n", "BIG_RB",
         {"ERROR ON PUTING BIG_RB ONLINE", "ERROR ON PUTING BIG_RB OFFLINE"}},
        {"LARGERB OFF\r\n", "", {"ERROR ON PUTING  OFFLINE"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.line.toStdString());
        writeWorkFile("run.txt", c.line);
        // The bare instance has no segment routine: the handler reports each switch.
        DialogScript dialogs;
        dialogs->setLenient(true);
        auto main = startMain({"@run.txt"});
        main->settings().currLargeRBName.clear();
        run(*main);
        QStringList switches;
        for (const auto &request : dialogs->requests())
            switches.append(request.text.section("\r\n", 0, 0));
        EXPECT_EQ(switches, c.switches);
        EXPECT_EQ(main->settings().currLargeRBName, c.segmentName);
        EXPECT_EQ(main->batchRun().currLargeRB, "N");
        EXPECT_TRUE(main->action("mmActivateLargeRB")->isChecked());
    }
}

TEST(LoaderCommand, PasswordIsHiddenInWhatIsShown)
{
    EXPECT_EQ(withoutLoaderPassword("sqlldr USERID=zelk/Pw1@PROD control=a.ctl"),
              "sqlldr USERID=zelk/***@PROD control=a.ctl");
    EXPECT_EQ(withoutLoaderPassword("sqlldr userid = zelk/Pw1 data=x"),
              "sqlldr userid = zelk/*** data=x");
    EXPECT_EQ(withoutLoaderPassword("sqlldr control=a/b.ctl"), "sqlldr control=a/b.ctl");
}

}  // namespace
