// The PL/SQL editor's file history in PL_SQL.INI.
#include "sqldev/editplHistory.h"

#include "common/iniFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

QString stamp(int second)
{
    return historyStamp(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 0)).addSecs(second));
}

}  // namespace

TEST(FileHistory, ValuesKeepFoldersWithSlashesAndLongFolders)
{
    EXPECT_EQ(stamp(5), QStringLiteral("2026.01.02 03:04:05"));
    const QString longFolder = QStringLiteral("/home/admin/") + QString(120, QLatin1Char('d')) + QStringLiteral("/src/");
    const Tdatoteke entry{QStringLiteral("pkg.sql"), longFolder, stamp(1)};
    EXPECT_EQ(parseHistoryValue(historyValue(entry)), entry);
    EXPECT_EQ(historyValue(entry), QStringLiteral("pkg.sql/") + longFolder + stamp(1));
    // A folder without its closing "/" gets it.
    EXPECT_EQ(historyValue({QStringLiteral("a.sql"), QStringLiteral("/w"), stamp(0)}),
              QStringLiteral("a.sql//w/") + stamp(0));
}

TEST(FileHistory, TwentySixFilesKeepTwentyFiveNewestFirstAndSurviveTheFile)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("PL_SQL.INI"));
    FileHistory history;
    for (int file = 1; file <= 26; ++file)
        history.add(QStringLiteral("f%1.sql").arg(file), QStringLiteral("/w/"), stamp(file));
    ASSERT_EQ(history.entries().size(), FileHistory::kEntries);
    {
        IniFile ini(path);
        history.save(ini);
        ini.save();
    }
    FileHistory loaded;
    loaded.load(IniFile(path));
    ASSERT_EQ(loaded.entries().size(), FileHistory::kEntries);
    EXPECT_EQ(loaded.entries().first().ime, QStringLiteral("f26.sql"));
    EXPECT_EQ(loaded.entries().last().ime, QStringLiteral("f2.sql"));  // f1 was the oldest

    // Reopening refreshes the stamp and moves the file to the top; nothing is added.
    loaded.add(QStringLiteral("f5.sql"), QStringLiteral("/w/"), stamp(100));
    IniFile ini(path);
    loaded.save(ini);
    EXPECT_EQ(loaded.entries().size(), FileHistory::kEntries);
    EXPECT_EQ(ini.readString(FileHistory::kSection, QStringLiteral("HFILE1")), QStringLiteral("f5.sql//w/") + stamp(100));
    EXPECT_EQ(loaded.listItems().first(), QStringLiteral("F5         /w/"));

    loaded.remove(0);
    loaded.save(ini);
    EXPECT_EQ(loaded.entries().size(), FileHistory::kEntries - 1);
    EXPECT_EQ(loaded.entries().first().ime, QStringLiteral("f26.sql"));
    EXPECT_FALSE(ini.valueExists(FileHistory::kSection, QStringLiteral("HFILE25")));
}

TEST(FileHistory, EqualStampsKeepTheirOrderAndTheFirstOldestIsReplaced)
{
    FileHistory history;
    history.add(QStringLiteral("a.sql"), QStringLiteral("/x/"), stamp(1));
    history.add(QStringLiteral("b.sql"), QStringLiteral("/x/"), stamp(1));
    history.add(QStringLiteral("a.sql"), QStringLiteral("/y/"), stamp(1));  // same name, other folder
    QTemporaryDir folder;
    IniFile ini(folder.filePath(QStringLiteral("PL_SQL.INI")));
    history.save(ini);
    QStringList names;
    for (const Tdatoteke &entry : history.entries())
        names << entry.ime + entry.dir;
    EXPECT_EQ(names, QStringList({"a.sql/x/", "b.sql/x/", "a.sql/y/"}));

    for (int file = 4; file <= FileHistory::kEntries; ++file)
        history.add(QStringLiteral("n%1.sql").arg(file), QStringLiteral("/x/"), stamp(5));
    history.add(QStringLiteral("new.sql"), QStringLiteral("/x/"), stamp(9));
    history.save(ini);
    EXPECT_EQ(history.entries().first().ime, QStringLiteral("new.sql"));
    EXPECT_EQ(history.entries().at(FileHistory::kEntries - 2).ime, QStringLiteral("b.sql"));
    EXPECT_EQ(history.entries().last().dir, QStringLiteral("/y/"));
}
