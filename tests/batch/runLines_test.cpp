#include "batch/runLines.h"
#include "common/sharedOps.h"
#include "support/tempSettings.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::TempSettingsFolder;

namespace {

QByteArray numberedLines(int count)
{
    QByteArray text;
    for (int i = 1; i <= count; ++i)
        text += "SERVER" + QByteArray::number(i) + "\r\n";
    return text;
}

TEST(ServerList, ReadsAtMostTwentyServersInFileOrder)
{
    TempSettingsFolder settings;
    EXPECT_TRUE(readServerList().isEmpty());  // no file: one run on the current logon

    settings.writeFile("instance.txt", "");
    EXPECT_TRUE(readServerList().isEmpty());

    settings.writeFile("instance.txt", numberedLines(2));
    EXPECT_EQ(readServerList(), QStringList({"SERVER1", "SERVER2"}));

    settings.writeFile("instance.txt", numberedLines(25));
    const QStringList servers = readServerList();
    ASSERT_EQ(servers.size(), kMaxServers);
    EXPECT_EQ(servers.first(), "SERVER1");
    EXPECT_EQ(servers.last(), "SERVER20");
}

TEST(RunLines, ActionFileOrCommandLine)
{
    QTemporaryDir folder;
    const QString previous = QDir::currentPath();
    QDir::setCurrent(folder.path());
    QFile file(folder.filePath("run.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("CONNECT ZELK 1 PROD\r\nSCRIPT ZELK upd.sql\r\n");
    file.close();

    // Relative action-file names are taken from the current folder.
    EXPECT_EQ(buildRunLines(readCommandLine({"@run.txt"})),
              QStringList({"CONNECT ZELK 1 PROD", "SCRIPT ZELK upd.sql"}));
    // A missing file makes "@" + name a line of its own, which names no action.
    EXPECT_EQ(buildRunLines(readCommandLine({"@none.txt", "u"})),
              QStringList({"@none.txt u  "}));
    EXPECT_EQ(buildRunLines(readCommandLine({"VERSION", "a"})), QStringList({"VERSION a  "}));
    // The logon form is the start-up CONNECT line again, not an unknown action.
    EXPECT_EQ(buildRunLines(readCommandLine({"zelk", "1", "PROD"})),
              QStringList({"CONNECT zelk 1 PROD "}));

    const HostedUsers users{"ZELK_7", "PORVIK_7"};
    const QStringList hosted = buildHostedRunLines(readCommandLine({"@run.txt"}), users);
    ASSERT_EQ(hosted.size(), 2);
    EXPECT_EQ(hosted.at(1), "SCRIPT ZELK_7 upd.sql");
    EXPECT_TRUE(buildHostedRunLines(readCommandLine({"@none.txt"}), users).isEmpty());
    QDir::setCurrent(previous);
}

}  // namespace
