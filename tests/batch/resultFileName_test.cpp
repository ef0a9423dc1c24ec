#include "batch/resultFileName.h"

#include "oracle/localDbFixture.h"
#include "oracle/oracleQuery.h"
#include "support/demoInstance.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;

TEST(ResultFileName, KeepsTheFolderAndNamesTheFileByOrganization)
{
    const struct {
        const char *given;
        const char *prefix;
        const char *code;
        const char *name;
        const char *folder;
    } cases[] = {
        {"/data/out/RAZLIKE.TXT", "DF", "DEMO01", "/data/out/DFDEMO01!.txt", "/data/out/"},
        {"C:\\PRENOS\\RAZLIKE.TXT", "DF", "DEMO01", "C:\\PRENOS\\DFDEMO01!.txt", "C:\\PRENOS\\"},
        {"/data/x\\y.txt", "DF", "7", "/data/x\\DF7!.txt", "/data/x\\"},
        {"RAZLIKE.TXT", "DF", "DEMO01", "/prenos/DFDEMO01!.txt", "/prenos/"},
        {"", "DF", "DEMO01", "/prenos/DFDEMO01!.txt", "/prenos/"},
        {"a:\\razlike.txt", "DF", "DEMO01", "/prenos/DFDEMO01!.txt", "/prenos/"},
        {"/data/out/R.TXT", "DF", "", "/data/out/DF!.txt", "/data/out/"},
        {"/data/SISTEM.TXT", "SI", "DEMO01", "/data/SIDEMO01", "/data/"},
        {"", "SI", "DEMO01", "/prenos/SIDEMO01", "/prenos/"},
        {"/data/Q.SQL", "QU", "DEMO01", "/data/QUDEMO01", "/data/"},
        // A code is never a path: separators and dots become "_".
        {"/data/out/R.TXT", "SI", "../../etc/x", "/data/out/SI______etc_x", "/data/out/"},
        {"/data/out/R.TXT", "QU", "A B-7_c", "/data/out/QUA_B-7_c", "/data/out/"},
    };
    for (const auto &c : cases) {
        const ResultFileName result = resultFileName(QString::fromUtf8(c.given), QString::fromUtf8(c.prefix),
                                                     QString::fromUtf8(c.code), QStringLiteral("/prenos"));
        EXPECT_EQ(result.name, QString::fromUtf8(c.name)) << c.given << " " << c.code;
        EXPECT_EQ(result.folder, QString::fromUtf8(c.folder)) << c.given;
    }
}

TEST(ResultFileName, BackupOfTheSystemReportChangesOnlyThePrefixOfTheFileName)
{
    const struct {
        const char *system;
        const char *backup;
    } cases[] = {
        {"/prenos/SIDEMO01", "/prenos/SHDEMO01"},
        {"/data/SISTEM/SIDEMO01", "/data/SISTEM/SHDEMO01"},
        {"C:\\SISTEM\\SIDEMO01", "C:\\SISTEM\\SHDEMO01"},
        {"/p/SI", "/p/SH"},
        {"/p/SI12345678901234567890XYZ", "/p/SH12345678901234567890"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(systemReportBackupName(QString::fromUtf8(c.system)), QString::fromUtf8(c.backup)) << c.system;
}

TEST(ResultFileName, AllowedListIsMatchedByWholeNames)
{
    EXPECT_EQ(allowedScriptList(QStringLiteral("UPD_1")), QStringLiteral(",UPD_1,"));
    EXPECT_EQ(allowedScriptList(QStringLiteral("UPD_1, UPD_2,")), QStringLiteral(",UPD_1,UPD_2,"));
}

namespace {

// The script store of a demo installation with rows of two owners.
class LastVersionCheck : public oracle::test::LocalDbTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(test::copyDemoInstance(m_settings.path()));
        session.SetLogonUsername(QStringLiteral("ZELK"));
        session.SetLogonPassword(test::kDemoPassword);
        session.SetLogonDatabase(QStringLiteral("LOCAL"));
        session.LogOn();
        for (const char *row : {"'V_100',1,'X','DUDA1'", "'V_100',2,'E','DUDA1'", "'V_200',1,'N','DUDA1'",
                                "'V_200',2,'E','DUDA1'", "'V_300',1,'X','DUDA2'"}) {
            oracle::TOracleQuery insert;
            insert.SetSession(&session);
            insert.SQL.SetText(QStringLiteral("insert into quvo_util.quvo_exs (script_name,script_counter,"
                                              "script_stat,script_owner) values (")
                               + QString::fromLatin1(row) + QLatin1Char(')'));
            insert.Execute();
        }
        session.Commit();
    }

    oracle::TOracleSession session;
};

TEST_F(LastVersionCheck, PassesOnlyForAnExecutedScriptOfTheList)
{
    const struct {
        const char *list;
        const char *owner;
        bool passes;
    } cases[] = {
        {"V_100", "", true},
        {"V_000,V_100", "", true},
        {"XV_100", "", false},          // a longer name with the same ending
        {"V_10", "", false},            // a shorter one
        {"V_200", "", false},           // only rows of status N and E
        {"V_300", "", true},            // another owner's rows count in an ordinary run
        {"V_300", "DUDA1", false},      // but not for a hosted installation
        {"V_100, V_300", "DUDA2", true},
        {"", "", false},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(lastVersionCheck(session, QString::fromLatin1(c.list), QString::fromLatin1(c.owner)), c.passes)
            << c.list << " / " << c.owner;
    }
}

}  // namespace

TEST(LastVersionErrorFile, HoldsTheListAsOneLineAndNeedsItsFolder)
{
    QTemporaryDir folder;
    const QString file = lastVersionErrorFile(folder.path());
    EXPECT_EQ(file, folder.path() + QStringLiteral("/quvo_sql.err"));
    ASSERT_TRUE(writeLastVersionError(file, QString::fromUtf8("V_100,Č_200")));
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    EXPECT_EQ(written.readAll(), QByteArray("V_100,\xC8_200\r\n"));
    EXPECT_FALSE(writeLastVersionError(folder.path() + QStringLiteral("/missing/quvo_sql.err"), QStringLiteral("V")));
}
