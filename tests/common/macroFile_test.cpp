#include "common/macroFile.h"
#include "common/textFile.h"
#include "support/tempSettings.h"

#include <QFile>
#include <QMenu>

#include <gtest/gtest.h>

using namespace quvo;

namespace {

QStringList numbered(const QString &header, int count)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << header.arg(i) << QStringLiteral("body %1").arg(i);
    return lines;
}

}  // namespace

TEST(MacroFile, ParsesKeyAndPopupMacrosWithTheirBodies)
{
    struct Case {
        const char *name;
        QStringList lines;
        QString keys;
        QStringList keyBodies;
        QStringList captions;
        QStringList popupBodies;
    };
    const QList<Case> cases = {
        {"lines before the first header belong to nothing",
         {"loose", "#s", "select *", "  from :?"}, "s", {"select *\r\n  from :?"}, {}, {}},
        {"an empty line is a body line too",
         {"/Count", "select count(*)", "from dual", ""}, "", {}, {"Count"}, {"select count(*)\r\nfrom dual\r\n"}},
        {"a body line beginning /* opens a popup macro",
         {"/Plan", "select 1 from dual", "/* hint */"}, "", {}, {"Plan", "* hint */"}, {"select 1 from dual", ""}},
        {"a # line without a key is dropped with its body",
         {"#a", "A", "#", "lost", "#b", "B"}, "ab", {"A", "B"}, {}, {}},
        {"only the key's character counts, captions keep 50",
         {"#xyz", "X", "/" + QString(60, 'c'), "P"}, "x", {"X"}, {QString(50, 'c')}, {"P"}},
    };
    for (const Case &c : cases) {
        const ParsedMacros parsed = parseMacros(c.lines);
        EXPECT_EQ(parsed.keys, c.keys) << c.name;
        EXPECT_EQ(parsed.keyBodies, c.keyBodies) << c.name;
        EXPECT_EQ(parsed.popupCaptions, c.captions) << c.name;
        EXPECT_EQ(parsed.popupBodies, c.popupBodies) << c.name;
    }
}

TEST(MacroFile, EditorsKeepFiftyKeyAndTwentyFivePopupMacrosButTheGridsKeepAll)
{
    QStringList lines;
    for (int i = 0; i < 51; ++i)
        lines << QStringLiteral("#") + QChar(u'A' + i) << QStringLiteral("key %1").arg(i);
    lines << numbered(QStringLiteral("/popup %1"), 26);
    const ParsedMacros parsed = parseMacros(lines);
    EXPECT_EQ(parsed.keys.size(), 50);
    EXPECT_EQ(parsed.keyBody(QChar(u'A' + 49)), QStringLiteral("key 49"));
    EXPECT_TRUE(parsed.keyBody(QChar(u'A' + 50)).isEmpty());
    EXPECT_EQ(parsed.popupCaptions.size(), 25);
    EXPECT_EQ(parsed.popupBodies.last(), QStringLiteral("body 24"));

    const MacroFileRows rows = readMacroRows(lines);
    EXPECT_EQ(rows.keyMacros.size(), 51);
    EXPECT_EQ(rows.popupMacros.size(), 26);
    EXPECT_EQ(macroFileLines(rows), lines);
}

TEST(MacroFile, ReadAndSaveKeepsOrderBytesEncodingAndLineEnds)
{
    quvo::test::TempSettingsFolder folder;
    const QString path = folder.file(QStringLiteral("QUVO_SQL.MCR"));
    // Windows-1250 with CR LF, as the files of the old tool are: "č" is 0xE8.
    const QByteArray bytes = "#s\r\nselect * from :?\r\n#w\r\nwhere \xE8" "as > sysdate\r\n"
                             "/Count\r\nselect count(*)\r\n  from :?\r\n\r\n/Sessions\r\nselect * from v$session\r\n";
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    TextFileContent content = readTextFile(path);
    EXPECT_EQ(content.encoding, TextEncoding::Windows1250);
    const MacroFileRows rows = readMacroRows(content.lines);
    EXPECT_EQ(rows.keyMacros.at(1).body, QString::fromUtf8("where čas > sysdate"));
    EXPECT_EQ(rows.popupMacros.at(0).body, QStringLiteral("select count(*)\r\n  from :?\r\n"));
    content.lines = macroFileLines(rows);
    writeTextFile(path, content);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), bytes);
}

TEST(MacroFile, BodyLinesThatWouldStartAMacroAreFound)
{
    MacroFileRows rows;
    rows.keyMacros = {{"s", "select 1\r\n# not a key"}, {"t", "fine"}};
    rows.popupMacros = {{"Plan", "select 1\r\n/* hint */ from dual"}};
    const QVector<SplittingLine> found = splittingLines(rows);
    ASSERT_EQ(found.size(), 2);
    EXPECT_FALSE(found.at(0).popup);
    EXPECT_EQ(found.at(0).header, QStringLiteral("s"));
    EXPECT_EQ(found.at(0).line, QStringLiteral("# not a key"));
    EXPECT_TRUE(found.at(1).popup);
    EXPECT_EQ(found.at(1).row, 0);
    EXPECT_EQ(found.at(1).line, QStringLiteral("/* hint */ from dual"));
}

TEST(MacroFile, PopupItemsAreNumberedFromOneAndCallBackWithTheirIndex)
{
    const ParsedMacros parsed = parseMacros({"/First", "1", "/Second", "2"});
    QMenu menu;
    QObject owner;
    int clicked = -1;
    addMacroPopupItems(parsed, &menu, &owner, [&clicked](int index) { clicked = index; });
    ASSERT_EQ(menu.actions().size(), 2);
    EXPECT_EQ(menu.actions().at(1)->objectName(), QStringLiteral("Macro2"));
    EXPECT_EQ(menu.actions().at(1)->text(), QStringLiteral("Second"));
    menu.actions().at(1)->trigger();
    EXPECT_EQ(clicked, 1);
}
