// The run over hosted installations on a demo installation with two of them: the lines once
// per installation under its own user, the statuses written back, the steps that differ from
// the ordinary run.
#include "batch/hostedInstallationRun.h"

#include "app/Main.h"
#include "app/logon.h"
#include "common/hostedInstallations.h"
#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "sqldev/errors.h"
#include "sqldev/sqlDevWindows.h"
#include "support/demoInstance.h"
#include "support/newWindows.h"
#include "support/scriptedDialogs.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::DialogScript;
using quvo::test::kDemoPassword;

namespace {

struct SeenScript {
    QString script;
    QString user;
    QString owner;
    bool operator==(const SeenScript &) const = default;
};

void PrintTo(const SeenScript &seen, std::ostream *out)
{
    *out << (seen.script + "@" + seen.user + " owner " + seen.owner).toStdString();
}

class HostedRun : public oracle::test::LocalDbTest {
protected:
    HostedRun() : m_previousFolder(QDir::currentPath()) { QDir::setCurrent(work.path()); }
    ~HostedRun() override { QDir::setCurrent(m_previousFolder); }

    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path()));
        const QString variant = test::applyDemoVariant(m_settings.path() + QStringLiteral("/localdb/LOCAL"),
                                                       QStringLiteral("hosted_installations.sql"));
        ASSERT_TRUE(variant.isEmpty()) << variant.toStdString();
        for (const char *user : {"DUDA1", "ZIDE1", "DUDA2", "ZIDE2"})
            storeInstallationPassword(QStringLiteral("LOCAL"), QLatin1String(user), kDemoPassword);
        main = std::make_unique<TfmMain>(QStringList());
        main->settings().connUser = QStringLiteral("ZELK");
        main->settings().connServer = QStringLiteral("LOCAL");
        MainWindowLogonHost(*main).passwords().connPassword = kDemoPassword;
        logOn(*main);
        main->batchRun().commandLine.declRunParam = true;
        main->batchRun().commandLine.runParamType = QStringLiteral("@MU_RUN.TXT");
        main->currMoreInstall = true;
        main->settings().currPrenosDir = work.path() + QLatin1Char('/');
    }

    void TearDown() override
    {
        main.reset();
        LocalDbTest::TearDown();
    }

    static void logOn(TfmMain &main)
    {
        oracle::TOracleSession &session = *main.osOracle;
        session.SetLogonUsername(main.settings().connUser);
        session.SetLogonPassword(MainWindowLogonHost(main).passwords().connPassword);
        session.SetLogonDatabase(main.settings().connServer);
        try {
            session.LogOn();
            main.changeDateFormat(QStringLiteral("DD.MM.YYYY"));
        } catch (const oracle::EOracleError &) {
        }
    }

    void writeActionFile(const QByteArray &lines)
    {
        QFile file(work.filePath(QStringLiteral("MU_run.txt")));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(lines);
    }

    void run()
    {
        BatchServices services;
        services.logOn = [](TfmMain &window) { logOn(window); };
        services.logOff = [](TfmMain &window) { window.osOracle->LogOff(); };
        services.runScript = [this](TfmMain &window, const ScriptRequest &request) {
            scripts.append({request.name, window.settings().connUser, window.settings().currOwner});
            return ScriptRunResult{failingUsers.contains(window.settings().connUser)};
        };
        services.grantRights = [this](TfmMain &, const GrantRequest &request) {
            grants.append(request.owner + QStringLiteral(" to ") + request.grantee);
            return true;
        };
        HostedInstallationRun(*main, services).run();
    }

    // "number|status" per installation; the status date only as "dated" or "-".
    QStringList statuses()
    {
        oracle::TOracleQuery query;
        query.SetSession(main->osOracle);
        query.SQL.SetText(QStringLiteral(
            "select userindex||'|'||lastscriptstatus||'|'||decode(lastscriptdate,null,'-',"
            "decode(sign(lastscriptdate-sysdate+1/24),1,'now','old')) from quvo_util.quvo_instalations "
            "order by userindex"));
        query.Execute();
        QStringList rows;
        for (; !query.Eof(); query.Next())
            rows.append(query.FieldAsString(0));
        return rows;
    }

    QTemporaryDir work;
    std::unique_ptr<TfmMain> main;
    QList<SeenScript> scripts;
    QStringList grants;
    QStringList failingUsers;

private:
    QString m_previousFolder;
};

TEST_F(HostedRun, RunsTheLinesOncePerInstallationAsItsUserAndWritesTheStatus)
{
    writeActionFile("CONNECT\r\nCONNECT\r\nOWNER ZELK \r\nSCRIPT UPD_9 /scripts\r\nGRANT ZELK ZDR\r\n"
                    "COMPARE a.sfg b.sfg\r\n");
    run();
    EXPECT_EQ(scripts, QList<SeenScript>({{"UPD_9", "DUDA1", "DUDA1"}, {"UPD_9", "DUDA2", "DUDA2"}}));
    EXPECT_EQ(grants, QStringList({"DUDA1 to GUDA1", "DUDA2 to GUDA2"}));
    EXPECT_EQ(statuses(), QStringList({"1|X|now", "2|X|now"}));
    // The batch's own logon is back, for a later logon of the main window.
    EXPECT_EQ(main->settings().connUser, QStringLiteral("ZELK"));
    EXPECT_EQ(MainWindowLogonHost(*main).passwords().connPassword, kDemoPassword);
    EXPECT_EQ(main->currUserAsZelk, QStringLiteral("DUDA2"));
    EXPECT_FALSE(main->batchRun().batchStepFailed);
    EXPECT_FALSE(main->tiCloseForm.isActive()) << "the main window stays open";
}

TEST_F(HostedRun, ScriptOfAnInstallationRunsOnceAndAFailureMarksOnlyThatInstallation)
{
    writeActionFile("SCRIPT UPD_1 /scripts\r\nSCRIPT UPD_9 /scripts\r\n");
    failingUsers = {QStringLiteral("DUDA2")};
    run();
    // DUDA1 stored UPD_1 before; DUDA2 has not.
    EXPECT_EQ(scripts, QList<SeenScript>({{"UPD_9", "DUDA1", ""}, {"UPD_1", "DUDA2", ""}, {"UPD_9", "DUDA2", ""}}));
    EXPECT_EQ(statuses(), QStringList({"1|X|now", "2|E|now"}));
    EXPECT_TRUE(main->batchRun().batchStepFailed);
}

TEST_F(HostedRun, AnInstallationWhoseLogonFailsKeepsItsStatusAndTheNextRuns)
{
    storeInstallationPassword(QStringLiteral("LOCAL"), QStringLiteral("DUDA1"), QStringLiteral("Wrong#1"));
    writeActionFile("SCRIPT UPD_9 /scripts\r\n");
    run();
    EXPECT_EQ(scripts, QList<SeenScript>({{"UPD_9", "DUDA2", ""}}));
    EXPECT_EQ(statuses(), QStringList({"1|X|old", "2|X|now"}));
    EXPECT_TRUE(main->batchRun().batchStepFailed);
}

TEST_F(HostedRun, LastVersionCheckCountsTheInstallationsOwnRowsAndWritesTheErrorFile)
{
    writeActionFile("LASTVERSIONCHECK upd_1,upd_0\r\nSCRIPT UPD_9 /scripts\r\n");
    run();
    EXPECT_EQ(scripts, QList<SeenScript>({{"UPD_9", "DUDA1", ""}}));
    EXPECT_EQ(statuses(), QStringList({"1|X|now", "2|E|now"}));
    QFile error(work.filePath(QStringLiteral("quvo_sql.err")));
    ASSERT_TRUE(error.open(QIODevice::ReadOnly));
    EXPECT_EQ(error.readAll(), QByteArray("UPD_1,UPD_0\r\n"));
}

TEST_F(HostedRun, ErrorFileThatCannotBeWrittenEndsTheRun)
{
    main->settings().currPrenosDir = work.filePath(QStringLiteral("missing/"));
    writeActionFile("LASTVERSIONCHECK UPD_7\r\n");
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, QStringLiteral("missing/quvo_sql.err"), mrOk);
        run();
    }
    EXPECT_EQ(statuses(), QStringList({"1|E|now", "2||-"}));
}

TEST_F(HostedRun, MissingActionFileRunsNoInstallation)
{
    {
        DialogScript dialogs;
        dialogs->expect(DialogKind::Error, QStringLiteral("MU_RUN.TXT does not exist"), mrOk);
        run();
    }
    EXPECT_EQ(statuses(), QStringList({"1|X|old", "2||-"}));
    EXPECT_TRUE(main->batchRun().batchStepFailed);
}

TEST_F(HostedRun, ConnectLineLogsOnAsTheInstallationsUserOfThatSchema)
{
    writeActionFile("CONNECT\r\nOWNER X\r\nCONNECT porvik\r\nSCRIPT UPD_9 /scripts\r\n");
    run();
    EXPECT_EQ(scripts, QList<SeenScript>({{"UPD_9", "ZIDE1", "X"}, {"UPD_9", "ZIDE2", "X"}}));
    EXPECT_EQ(main->settings().connUser, QStringLiteral("ZELK"));
}

// Installation 1 keeps invalid objects whose tables are gone: a failed step, and its window
// closes all the same so that the next installation runs.
TEST_F(HostedRun, ErrorsLineCompilesTheInstallationsOwnUser)
{
    registerSqlDevWindows(*main);
    writeActionFile("ERRORS ZELK\r\n");  // no blank after the name: the line keeps it
    const test::NewWindows opened;
    {
        DialogScript dialogs;
        dialogs->setLenient(true);
        run();
    }
    EXPECT_EQ(statuses(), QStringList({"1|E|now", "2|X|now"}));
    for (QWidget *window : opened.list())
        EXPECT_FALSE(qobject_cast<TfmErrors *>(window) && window->isVisible());
}

// Every installation checks the same version file; it becomes ".COP" after the last one.
TEST_F(HostedRun, VersionFileIsRenamedAfterTheLastInstallation)
{
    QFile versions(work.filePath(QStringLiteral("osn.VER")));
    ASSERT_TRUE(versions.open(QIODevice::WriteOnly));
    versions.close();
    writeActionFile("VERSION " + work.filePath(QStringLiteral("osn")).toUtf8() + " ZELK PROCEDURE\r\n");
    run();
    EXPECT_EQ(statuses(), QStringList({"1|X|now", "2|X|now"}));
    EXPECT_FALSE(QFile::exists(work.filePath(QStringLiteral("osn.VER"))));
    EXPECT_TRUE(QFile::exists(work.filePath(QStringLiteral("osn.COP"))));
}

TEST_F(HostedRun, InstallationsAreReadByNumberUpToTheLimit)
{
    const InstallationList first = readInstallations(*main->osOracle, 1);
    ASSERT_EQ(first.rows.size(), 1u);
    EXPECT_EQ(first.rows.front().userZelk, QStringLiteral("DUDA1"));
    EXPECT_TRUE(first.truncated);
    const InstallationList all = readInstallations(*main->osOracle);
    ASSERT_EQ(all.rows.size(), 2u);
    EXPECT_FALSE(all.truncated);
    EXPECT_EQ(all.rows.back().passPorvikColumn, kInstallationPasswordPlaceholder);
}

TEST(GrantGrantee, ApplicationRoleBecomesTheInstallationsGroupInAHostedRun)
{
    EXPECT_EQ(grantGrantee("DUDA12", "ZDR", RunKind::HostedInstallation), "GUDA12");
    EXPECT_EQ(grantGrantee("INSTALACIJA_77", "ZDR", RunKind::HostedInstallation), "GNSTALACIJA");
    EXPECT_EQ(grantGrantee("DUDA12", "OTHER", RunKind::HostedInstallation), "OTHER");
    EXPECT_EQ(grantGrantee("DUDA12", "ZDR", RunKind::Ordinary), "ZDR");
}

}  // namespace
