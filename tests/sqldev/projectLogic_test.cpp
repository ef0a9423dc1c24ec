#include "sqldev/projectLogic.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;

TEST(ProjectPaths, DesnaPozicijaIsTheLastSeparatorFromOne)
{
    const QList<QPair<QString, int>> cases = {
        {QStringLiteral("C:\\SQL\\PCK\\PCKX.SQL"), 11},
        {QStringLiteral("/home/sql\\pck.sql"), 10},
        {QStringLiteral("a\\b/c"), 4},
        {QStringLiteral("\\x"), 1},
        {QStringLiteral("PCKX.SQL"), -1},
        {QString(), -1},
    };
    for (const auto &[path, position] : cases)
        EXPECT_EQ(desnaPozicija(path), position) << path.toStdString();
}

TEST(ProjectPaths, AliasesResolveThroughTheDriveAndFindFoldersIgnoringCaseAndSeparators)
{
    QTemporaryDir drive;
    ASSERT_TRUE(QDir(drive.path()).mkpath(QStringLiteral("sql/plsql")));
    QFile file(drive.path() + QStringLiteral("/sql/plsql/pckx.sql"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    DirectoryAliases aliases;
    aliases.load({{QStringLiteral("#drive"), QStringLiteral("/nowhere")},
                  {QStringLiteral("#plsql"), QStringLiteral("#DRIVE\\SQL\\PLSQL")},
                  {QStringLiteral("#PCK"), QStringLiteral("c:\\sql\\pck")},
                  {QStringLiteral("#DRIVE"), drive.path()},
                  {QStringLiteral("#SRC"), QStringLiteral("src")}});
    EXPECT_EQ(aliases.dirStevec(), 3);
    const QString upperDrive = drive.path().toUpper();
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#PLSQL")), upperDrive + QStringLiteral("\\SQL\\PLSQL"));
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#pck")), QStringLiteral("C:\\SQL\\PCK"));
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#NONE")), QStringLiteral("#NONE"));
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("d:\\x")), QStringLiteral("D:\\X"));

    for (const char *folder : {"C:\\SQL\\PCK", "c:/sql/pck", "C:\\Sql\\Pck\\", "c:/SQL/PCK/"})
        EXPECT_EQ(aliases.aliasForDirectory(QString::fromLatin1(folder)), QStringLiteral("#PCK")) << folder;
    EXPECT_EQ(aliases.aliasForDirectory(drive.path() + QStringLiteral("/sql/plsql")), QStringLiteral("#PLSQL"));
    EXPECT_EQ(aliases.aliasForDirectory(QStringLiteral("c:\\sql\\other")), QStringLiteral("C:/SQL/OTHER"));

    // The stored, upper-cased folder finds the file as it lies on disk.
    EXPECT_EQ(projectFilePath(aliases, QStringLiteral("#PLSQL"), QStringLiteral("PCKX"), QStringLiteral("/base")),
              drive.path() + QStringLiteral("/sql/plsql/pckx.sql"));
    EXPECT_EQ(projectFilePath(aliases, QStringLiteral("#SRC"), QStringLiteral("X"), QStringLiteral("/base")),
              QStringLiteral("/base/SRC/X.SQL"));
    EXPECT_EQ(projectFilePath(aliases, QString(), QStringLiteral("X"), QStringLiteral("/base")),
              QStringLiteral("/base/X.SQL"));
}

TEST(ProjectPaths, AtMostAHundredPairsAndNoDriveRowMeansAnEmptyDrive)
{
    QList<DirectoryRow> rows{{QStringLiteral("#A"), QStringLiteral("#DRIVE/A")}};
    for (int i = 0; i < 120; ++i)
        rows.append({QStringLiteral("#X%1").arg(i), QStringLiteral("/x%1").arg(i)});
    DirectoryAliases aliases;
    aliases.load(rows);
    EXPECT_EQ(aliases.dirStevec(), DirectoryAliases::kMaxPairs);
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#A")), QStringLiteral("/A"));
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#X98")), QStringLiteral("/X98"));
    EXPECT_EQ(aliases.pretvoriDirektorij(QStringLiteral("#X99")), QStringLiteral("#X99"));
}

TEST(ProjectRows, ChosenFilesDirectoryRowsPositionsAndAssemblyOrder)
{
    struct Case {
        QString path;
        QString folder;
        QString name;
    };
    const QString longName = QString(110, QLatin1Char('n'));
    const QList<Case> cases = {
        {QStringLiteral("C:\\SQL\\PCK\\PCKX.sql"), QStringLiteral("C:\\SQL\\PCK"), QStringLiteral("PCKX")},
        {QStringLiteral("/home/a/b.c/getsequence.SQL"), QStringLiteral("/home/a/b.c"), QStringLiteral("getsequence")},
        {QStringLiteral("PCKX.sql"), QString(), QStringLiteral("PCKX.sql")},
        {QStringLiteral("/d/") + longName + QStringLiteral(".sql"), QStringLiteral("/d"), QString(96, QLatin1Char('n'))},
    };
    for (const Case &c : cases) {
        const ChosenFile chosen = splitChosenPath(c.path);
        EXPECT_EQ(chosen.folder, c.folder) << c.path.toStdString();
        EXPECT_EQ(chosen.name, c.name) << c.path.toStdString();
    }

    const DirectoryRow typed = directoryRowForPost({QStringLiteral("plsql"), QStringLiteral("#drive/sql/plsql")});
    EXPECT_EQ(typed.name, QStringLiteral("#PLSQL"));
    EXPECT_EQ(typed.fileDir, QStringLiteral("#DRIVE/SQL/PLSQL"));
    EXPECT_EQ(directoryRowForPost({QStringLiteral("#PCK"), {}}).name, QStringLiteral("#PCK"));

    for (const int position : {0, 99, -99, 1})
        EXPECT_TRUE(takesPartInRuns(position)) << position;
    for (const int position : {100, -100, -1000})
        EXPECT_FALSE(takesPartInRuns(position)) << position;

    EXPECT_EQ(assemblyTypes(QStringLiteral("PACKAGE")), QStringList{QStringLiteral("PACKAGE")});
    EXPECT_EQ(assemblyTypes({}), QStringList({"PACKAGE", "FUNCTION", "PROCEDURE", "TRIGGER", "ALL"}));
}
