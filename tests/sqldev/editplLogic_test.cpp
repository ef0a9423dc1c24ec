#include "sqldev/editplLogic.h"
#include "sqldev/objectList.h"

#include <gtest/gtest.h>

using namespace quvo;

namespace {

QStringList blockTexts(const QStringList &lines)
{
    QStringList texts;
    for (const PlSqlBlock &block : splitPlSqlBlocks(lines))
        texts << block.text();
    return texts;
}

PlSqlBlock blockOf(const QStringList &lines, int nonBlankBefore = 0)
{
    PlSqlBlock block;
    block.lines = lines;
    block.nonBlankBefore = nonBlankBefore;
    return block;
}

}  // namespace

TEST(EditPlBlocks, SlashInColumnOneEndsABlockAndBlankLinesLeaveText)
{
    struct Case {
        const char *name;
        QStringList lines;
        QStringList blocks;
    };
    const QList<Case> cases = {
        {"no slash: one block", {"a", "b"}, {"a\r\nb\r\n"}},
        {"trailing slash: no further block", {"a", "/"}, {"a\r\n"}},
        {"indented slash is text", {"a", "  /", "b"}, {"a\r\n  /\r\nb\r\n"}},
        {"comment opening is text", {"a", "/* note */", "b"}, {"a\r\n/* note */\r\nb\r\n"}},
        {"slash with text ends", {"a", "/x", "b"}, {"a\r\n", "b\r\n"}},
        {"two slashes: an empty block", {"a", "/", "/", "b"}, {"a\r\n", "", "b\r\n"}},
        {"tab-only and blank lines left out", {"a", "\t", "   ", "", "b"}, {"a\r\nb\r\n"}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(blockTexts(c.lines), c.blocks) << c.name;
}

TEST(EditPlBlocks, NonBlankLinesBeforeEachBlockCountEarlierSlashLines)
{
    const QList<PlSqlBlock> blocks = splitPlSqlBlocks({"", "a", "", "b", "/", "", "c", "/", "d"});
    ASSERT_EQ(blocks.size(), 3);
    EXPECT_EQ(blocks[0].nonBlankBefore, 0);
    EXPECT_EQ(blocks[1].nonBlankBefore, 3);  // a, b and the "/"
    EXPECT_EQ(blocks[2].nonBlankBefore, 5);
}

TEST(EditPlObject, TheBlocksOwnCreateNamesTheUnit)
{
    struct Case {
        const char *name;
        QStringList lines;
        bool found;
        QString owner, objectName, type;
        int unitLine;
    };
    const QList<Case> cases = {
        {"owner given", {"CREATE OR REPLACE PACKAGE BODY zelk.pckx IS"}, true, "ZELK", "PCKX", "PACKAGE BODY", 0},
        {"no owner: logon user", {"create procedure p is begin null; end;"}, true, "PORVIK", "P", "PROCEDURE", 0},
        {"quoted names keep case", {"create or replace function \"Zelk\" . \"MixedF\" return number"},
         true, "Zelk", "MixedF", "FUNCTION", 0},
        {"a dot in a comment first", {"-- see zelk.other", "/* porvik.x */", "CREATE OR REPLACE", "VIEW v AS select 1 a from dual"},
         true, "PORVIK", "V", "VIEW", 3},
        {"force view", {"create or replace force view zelk.v2 as select * from nothing"}, true, "ZELK", "V2", "VIEW", 0},
        {"type body", {"create type body t as member function f return number is begin return 1; end; end;"},
         true, "PORVIK", "T", "TYPE BODY", 0},
        {"no create", {"begin zelk.x; end;"}, false, "", "", "", 0},
        {"create table is no unit", {"create table zelk.t (a number)"}, false, "", "", "", 0},
    };
    for (const Case &c : cases) {
        const std::optional<CompiledObject> object = compiledObjectOf(blockOf(c.lines), QStringLiteral("porvik"));
        ASSERT_EQ(object.has_value(), c.found) << c.name;
        if (!object)
            continue;
        EXPECT_EQ(object->owner, c.owner) << c.name;
        EXPECT_EQ(object->name, c.objectName) << c.name;
        EXPECT_EQ(object->type, c.type) << c.name;
        EXPECT_EQ(object->unitLine, c.unitLine) << c.name;
    }
}

TEST(EditPlObject, ServerLinesMapFromTheUnitKeywordAndATriggersBlock)
{
    struct Case {
        const char *name;
        QStringList lines;
        int serverLine;
        int editorLine;
    };
    const QList<Case> cases = {
        {"comments before create",
         {"-- one", "-- two", "create or replace procedure p is", "begin", "  x;", "end;"}, 3, 5},
        {"trigger with declare",
         {"create trigger t before insert on a", "for each row", "declare", "  v number;", "begin", "  v := y;", "end;"},
         4, 6},
        {"trigger without declare",
         {"create trigger t", "before insert on a for each row", "begin", "  :new.a := y;", "end;"}, 2, 4},
        {"trigger with begin on its first line", {"create trigger t before insert on a begin x; end;"}, 1, 1},
        {"package naming TRIGGER is no trigger",
         {"create package body pckx is", "  -- TRIGGER", "  procedure disable_triggers is begin null; end;", "end;"}, 3, 3},
    };
    for (const Case &c : cases) {
        const PlSqlBlock block = blockOf(c.lines, 10);
        const std::optional<CompiledObject> object = compiledObjectOf(block, QStringLiteral("ZELK"));
        ASSERT_TRUE(object) << c.name;
        EXPECT_EQ(editorErrorLine(block, *object, c.serverLine), 10 + c.editorLine) << c.name;
    }
}

TEST(EditPlCaret, WalkFindsTheNonBlankLineAndStopsAfterMoreThanHundredBlanks)
{
    EXPECT_EQ(caretLineOfNonBlank({"a", "", "  ", "b", "c"}, 1), 0);
    EXPECT_EQ(caretLineOfNonBlank({"a", "", "  ", "b", "c"}, 2), 3);
    EXPECT_EQ(caretLineOfNonBlank({"a", "b"}, 9), 1);
    QStringList lines{"a"};
    for (int blank = 0; blank < 120; ++blank)
        lines << QString();
    lines << "b";
    EXPECT_EQ(caretLineOfNonBlank(lines, 2), 101);
    EXPECT_EQ(tokenLengthAt(QStringLiteral("  v := nosuch;"), 7), 6);
    EXPECT_EQ(tokenLengthAt(QStringLiteral("x;"), 1), 1);
}

TEST(ObjectList, AlterAndDropNameTheListedOwnerAndNameQuoted)
{
    EXPECT_EQ(alterCompileStatement("ZELK", "PCKX", "PACKAGE BODY"), "ALTER PACKAGE \"ZELK\".\"PCKX\" COMPILE BODY");
    EXPECT_EQ(alterCompileStatement("ZELK", "PCKX", "PACKAGE"), "ALTER PACKAGE \"ZELK\".\"PCKX\" COMPILE PACKAGE");
    EXPECT_EQ(alterCompileStatement("ZELK", "V", "VIEW     "), "ALTER VIEW \"ZELK\".\"V\" COMPILE");
    EXPECT_EQ(alterCompileStatement("Zelk", "A\"B", "PROCEDURE"), "ALTER PROCEDURE \"Zelk\".\"A\"\"B\" COMPILE");
    EXPECT_EQ(dropStatement("PORVIK", "F", "FUNCTION"), "DROP FUNCTION \"PORVIK\".\"F\"");
    EXPECT_THROW(dropStatement("ZELK", "T", "TABLE CASCADE"), std::invalid_argument);
    EXPECT_TRUE(objectListQuery(ObjectOrder::Recompile).endsWith("order by Poz,object_type,object_name"));
    EXPECT_TRUE(objectListQuery(ObjectOrder::LastChange).endsWith("order by timestamp desc"));
    EXPECT_TRUE(objectListQuery(ObjectOrder::Type).endsWith("order by object_type,object_name"));
    EXPECT_TRUE(objectListQuery(ObjectOrder::Name).endsWith("\r\norder by object_name"));
}
