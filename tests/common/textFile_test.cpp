#include "common/paths.h"
#include "common/settingsFolder.h"
#include "common/textFile.h"
#include "support/tempSettings.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::TempSettingsFolder;

namespace {

TEST(TextFile, DetectsEncodingAndLineEnds)
{
    struct Case {
        QByteArray bytes;
        TextEncoding encoding;
        LineEnd lineEnd;
        QStringList lines;
    } cases[] = {
        {"a\r\nb\r\n", TextEncoding::Utf8, LineEnd::CrLf, {"a", "b"}},
        {"a\nb", TextEncoding::Utf8, LineEnd::Lf, {"a", "b"}},
        {"\xEF\xBB\xBFx\n", TextEncoding::Utf8Bom, LineEnd::Lf, {"x"}},
        {"\x8A\r\n", TextEncoding::Windows1250, LineEnd::CrLf, {QString::fromUtf8("Š")}},
        {QByteArray::fromHex("fffe78000d000a00"), TextEncoding::Utf16LE, LineEnd::CrLf, {"x"}},
    };
    TempSettingsFolder folder;
    for (const Case &c : cases) {
        folder.writeFile("f.txt", c.bytes);
        const TextFileContent content = readTextFile(folder.file("f.txt"));
        EXPECT_EQ(content.encoding, c.encoding) << c.bytes.toHex().constData();
        EXPECT_EQ(content.lineEnd, c.lineEnd) << c.bytes.toHex().constData();
        EXPECT_EQ(content.lines, c.lines) << c.bytes.toHex().constData();
        // Written back unchanged, byte for byte.
        writeTextFile(folder.file("g.txt"), content);
        EXPECT_EQ(folder.readFile("g.txt"), c.bytes) << c.bytes.toHex().constData();
    }
}

// UTF-8 goes out through a buffer: lines longer than it, and many lines that fill it over and
// over, come out as one joined text would.
TEST(TextFile, LongAndManyUtf8LinesAreWrittenWhole)
{
    TempSettingsFolder folder;
    TextFileContent content;
    content.lines << QString(300 * 1024, u'x') << QString::fromUtf8("čšž") << QString();
    for (int line = 0; line < 50000; ++line)
        content.lines << QStringLiteral("row %1").arg(line);
    for (const TextEncoding encoding : {TextEncoding::Utf8, TextEncoding::Utf8Bom}) {
        for (const bool endsWithLineEnd : {true, false}) {
            content.encoding = encoding;
            content.endsWithLineEnd = endsWithLineEnd;
            writeTextFile(folder.file("big.txt"), content);
            EXPECT_EQ(folder.readFile("big.txt"), encodeText(joinLines(content), encoding));
            // Read back through more than one read of the file.
            EXPECT_EQ(joinLines(readTextFile(folder.file("big.txt"))), joinLines(content));
        }
    }
}

// Files read ahead on a thread come out as readTextFile gives them, each error at its own file,
// whether taken one after another, passed over, or left when the run stops early.
TEST(TextFile, FilesReadAheadComeInTheirOrderWithTheirErrors)
{
    TempSettingsFolder folder;
    QStringList paths;
    for (int number = 0; number < 60; ++number) {
        paths << folder.file(QStringLiteral("f%1.sql").arg(number));
        if (number % 7 != 3)
            folder.writeFile(QStringLiteral("f%1.sql").arg(number), QByteArray("line ") + QByteArray::number(number));
    }
    const auto expectFile = [&](TextFilesAhead &files, int number) {
        if (number % 7 == 3) {
            EXPECT_THROW(files.take(number), std::runtime_error) << number;
            return;
        }
        EXPECT_EQ(files.take(number).lines, QStringList{QStringLiteral("line %1").arg(number)}) << number;
    };
    {
        TextFilesAhead files(paths);
        for (int number = 0; number < 60; ++number)
            expectFile(files, number);
    }
    {
        TextFilesAhead files(paths);
        for (const int number : {2, 3, 40, 41, 59})
            expectFile(files, number);
    }
    TextFilesAhead stopped(paths);
    expectFile(stopped, 0);
}

// Lines end with CR LF, LF or a lone CR; the first one seen is the file's.
TEST(TextFile, SplitsOnEveryLineEnd)
{
    const TextFileContent mixed = splitLines(QStringLiteral("a\n\r\nb\rc\r\n\nd"));
    EXPECT_EQ(mixed.lines, QStringList({"a", "", "b", "c", "", "d"}));
    EXPECT_EQ(mixed.lineEnd, LineEnd::Lf);
    EXPECT_FALSE(mixed.endsWithLineEnd);
    const TextFileContent ended = splitLines(QStringLiteral("\r\rx\n"));
    EXPECT_EQ(ended.lines, QStringList({"", "", "x"}));
    EXPECT_EQ(ended.lineEnd, LineEnd::CrLf);
    EXPECT_TRUE(ended.endsWithLineEnd);
}

// A file's text built a line at a time is what writeTextFile writes for the lines, and gives
// the lines back joined by LF.
TEST(TextFile, LinesAddedOneByOneAreTheBytesOfTheFile)
{
    TempSettingsFolder folder;
    TextFileContent content;
    content.lines = QStringList({QString::fromUtf8("čšž"), QString(), QStringLiteral("ends in CR\r"),
                                 QString(3000, u'x'), QStringLiteral("last")});
    for (const LineEnd lineEnd : {LineEnd::CrLf, LineEnd::Lf}) {
        content.lineEnd = lineEnd;
        QByteArray bytes;
        for (const QString &line : content.lines)
            appendUtf8Line(bytes, line, lineEnd);
        writeTextFile(folder.file("lines.txt"), content);
        EXPECT_EQ(bytes, folder.readFile("lines.txt"));
        EXPECT_EQ(utf8LinesText(bytes, lineEnd), content.lines.join(u'\n'));
    }
    EXPECT_EQ(utf8LinesText(QByteArray(), LineEnd::CrLf), QString());
}

// Without the wait for the disk the file is still replaced whole: the old file's mode kept, a
// new file's mode as any new file gets, a symbolic link's target written, nothing left beside.
TEST(TextFile, ReplacingWithoutDiskSyncKeepsModeLinkAndFolder)
{
    TempSettingsFolder folder;
    for (const DiskSync sync : {DiskSync::Wait, DiskSync::Skip}) {
        SCOPED_TRACE(sync == DiskSync::Skip ? "skip" : "wait");
        QDir(folder.path()).removeRecursively();
        QDir().mkpath(folder.path());
        folder.writeFile("plain.txt", "plain");
        const QFileDevice::Permissions fresh = QFile::permissions(folder.file("plain.txt"));
        writeBytesAtomically(folder.file("new.txt"), "new", sync);
        EXPECT_EQ(folder.readFile("new.txt"), QByteArray("new"));
        EXPECT_EQ(QFile::permissions(folder.file("new.txt")), fresh);

        folder.writeFile("old.txt", "old");
        QFile::setPermissions(folder.file("old.txt"), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const QFileDevice::Permissions ownerOnly = QFile::permissions(folder.file("old.txt"));
        ASSERT_NE(ownerOnly, fresh);
        writeBytesAtomically(folder.file("old.txt"), QByteArray(100000, 'x'), sync);
        EXPECT_EQ(folder.readFile("old.txt"), QByteArray(100000, 'x'));
        EXPECT_EQ(QFile::permissions(folder.file("old.txt")), ownerOnly);

        ASSERT_TRUE(QFile::link(folder.file("old.txt"), folder.file("link.txt")));
        writeBytesAtomically(folder.file("link.txt"), "through", sync);
        EXPECT_TRUE(QFileInfo(folder.file("link.txt")).isSymLink());
        EXPECT_EQ(folder.readFile("old.txt"), QByteArray("through"));

        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::System).size(), 4);
        EXPECT_THROW(writeBytesAtomically(folder.file("missing/x.txt"), "x", sync), std::runtime_error);
    }
}

TEST(TextFile, EveryWindows1250ByteSurvivesARoundTrip)
{
    QByteArray all;
    for (int byte = 1; byte < 256; ++byte)
        all.append(char(byte));
    const QString text = decodeText(all, TextEncoding::Windows1250);
    EXPECT_EQ(encodeText(text, TextEncoding::Windows1250), all);
    EXPECT_EQ(decodeText("\x9A\xE8\x9E", TextEncoding::Windows1250), QString::fromUtf8("ščž"));
}

TEST(TextFile, ReadingAMissingFileNamesIt)
{
    try {
        readTextFile("/nonexistent/quvo/file.sql");
        FAIL() << "no error for a missing file";
    } catch (const std::runtime_error &error) {
        EXPECT_NE(std::string(error.what()).find("/nonexistent/quvo/file.sql"), std::string::npos);
    }
}

TEST(Paths, JoinUsesOneSlash)
{
    EXPECT_EQ(joinPath("a", "b"), "a/b");
    EXPECT_EQ(joinPath("a/", "/b"), "a/b");
    EXPECT_EQ(joinPath("C:\\SQL\\TRIG", "x.sql"), "C:/SQL/TRIG/x.sql");
    EXPECT_EQ(joinPath("", "b"), "b");
    EXPECT_EQ(joinPath("/", "b"), "/b");
}

TEST(Paths, FindsUpperCasedNamesWithoutRegardToCase)
{
    TempSettingsFolder folder;
    QDir(folder.path()).mkpath("Scripts/sub");
    folder.writeFile("Scripts/sub/Deploy.sql", "x");
    const QString upper = folder.path() + "/SCRIPTS/SUB/DEPLOY.SQL";
    EXPECT_EQ(findPathCaseInsensitive(upper), folder.path() + "/Scripts/sub/Deploy.sql");
    EXPECT_EQ(findPathCaseInsensitive(folder.path() + "/SCRIPTS"), folder.path() + "/Scripts");
    // Nothing matches: the name comes back as given.
    EXPECT_EQ(findPathCaseInsensitive(folder.path() + "/NONE/X.SQL"),
              folder.path() + "/NONE/X.SQL");
}

// A run's finder resolves each folder once and takes names from the entries it read then.
TEST(Paths, ARunsFinderFindsEachFileOfAFolderReadOnce)
{
    TempSettingsFolder folder;
    QDir(folder.path()).mkpath("Src/Sub");
    for (const char *name : {"Src/Sub/b.sql", "Src/Sub/A.sql", "Src/Sub/a.sql", "Src/Sub/Pkg.sql", "Src/top.sql"})
        folder.writeFile(name, "x");
    CaseInsensitivePathFinder finder;
    const QString upper = folder.path() + "/SRC/SUB/";
    const QString found = folder.path() + "/Src/Sub/";
    const struct {
        QString asked;
        QString expected;
    } cases[] = {
        {upper + "PKG.SQL", found + "Pkg.sql"},
        {upper + "B.SQL", found + "b.sql"},
        {upper + "a.sql", found + "a.sql"},  // the exact name before its case variant
        {upper + "a.SQL", found + "A.sql"},  // else the first by name
        {upper + "NONE.SQL", upper + "NONE.SQL"},
        {found + "pkg.sql", found + "Pkg.sql"},
        {folder.path() + "/SRC/TOP.SQL", folder.path() + "/Src/top.sql"},
        {folder.path() + "/NONE/X.SQL", folder.path() + "/NONE/X.SQL"},
    };
    for (int pass = 1; pass <= 2; ++pass) {
        for (const auto &[asked, expected] : cases)
            EXPECT_EQ(finder.find(asked), expected) << "pass " << pass << ": " << asked.toStdString();
    }
    // Names are taken from the entries as first read; a file added since is found by its exact
    // name only.
    folder.writeFile("Src/Sub/new.sql", "x");
    folder.writeFile("Src/Sub/PKG.SQL", "x");
    EXPECT_EQ(finder.find(upper + "new.sql"), found + "new.sql");
    EXPECT_EQ(finder.find(upper + "NEW.SQL"), upper + "NEW.SQL");
    EXPECT_EQ(finder.find(upper + "PKG.SQL"), found + "Pkg.sql");
    EXPECT_EQ(findPathCaseInsensitive(upper + "NEW.SQL"), found + "new.sql");
}

TEST(Paths, WindowsFoldersBecomeTheSettingsFoldersScripts)
{
    TempSettingsFolder folder;
    const QString scripts = folder.path() + "/scripts";
    EXPECT_FALSE(QFileInfo::exists(scripts));
    const struct {
        const char *given;
        QString local;
    } cases[] = {
        {"C:\\SQL\\TRIG", scripts},
        {"d:/work", scripts},
        {"\\\\server\\share", scripts},
        {"/home/admin/Scripts", "/home/admin/Scripts"},
        {"relative/C:", "relative/C:"},
        {"", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(localScriptFolder(c.given), c.local) << c.given;
    EXPECT_TRUE(QFileInfo(scripts).isDir());
}

TEST(SettingsFolder, FollowsQuvoSqlHomeAndIsPrivate)
{
    TempSettingsFolder folder;
    const QString home = folder.path() + "/home";
    qputenv("QUVO_SQL_HOME", home.toLocal8Bit());
    EXPECT_EQ(settingsFolder(), home);
    EXPECT_TRUE(QFileInfo(home).isDir());
    EXPECT_EQ(QFileInfo(home).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
              QFileDevice::Permissions());
    EXPECT_EQ(settingsFile("MONITOR.INI"), home + "/MONITOR.INI");
}

}  // namespace
