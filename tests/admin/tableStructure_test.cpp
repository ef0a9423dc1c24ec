// The table-structure window's rules that need no window.
#include "admin/tableStructure.h"

#include "common/iniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace quvo;
using namespace quvo::admin;

namespace {

TEST(TableOwnerList, BuiltInSchemasFirstEachOnce)
{
    EXPECT_EQ(tableOwnerList({u"ALICE"_qs, u"porvik"_qs, u"QUVO_UTIL"_qs, u"ZED"_qs}),
              (QStringList{u"ZELK"_qs, u"PORVIK"_qs, u"TALMORA_PRENOS"_qs, u"QUVO_SERVIS"_qs, u"QUVO_UTIL"_qs,
                           u"QUVO_AUDIT"_qs, u"ALICE"_qs, u"ZED"_qs}));
}

TEST(FoldConstraints, PrimaryKeyFoldedInKeyOrderOthersOneRowPerColumn)
{
    const QList<ConstraintRow> rows = {
        {u"T_FK"_qs, u"R"_qs, u"P_PK"_qs, {}, u"ENABLED"_qs, u"P_ID"_qs, 1},
        {u"T_PK"_qs, u"P"_qs, {}, {}, u"ENABLED"_qs, u"B"_qs, 2},
        {u"T_CK"_qs, u"C"_qs, {}, u"QTY > 0"_qs, u"DISABLED"_qs, u"QTY"_qs, 1},
        {u"T_PK"_qs, u"P"_qs, {}, {}, u"ENABLED"_qs, u"A"_qs, 1},
        {u"T_UK"_qs, u"U"_qs, {}, {}, u"ENABLED"_qs, u"CODE"_qs, 1},
    };
    EXPECT_EQ(foldConstraints(rows), (QList<ConstraintGridRow>{
                                         {u"T_FK"_qs, u"P_PK  -  P_ID"_qs, u"Ref."_qs, u"ENABLED"_qs},
                                         {u"T_PK"_qs, u"A,B"_qs, u"PK"_qs, u"ENABLED"_qs},
                                         {u"T_CK"_qs, u"QTY > 0"_qs, u"Cons."_qs, u"DISABLED"_qs},
                                         {u"T_UK"_qs, u"  -  CODE"_qs, u"U"_qs, u"ENABLED"_qs},
                                     }));
}

const QList<ForeignKeyColumn> kReferencing = {
    {u"PORVIK"_qs, u"STOCK"_qs, u"STOCK_FK"_qs, u"WH"_qs, u"ENABLED"_qs, u"NO ACTION"_qs},
    {u"PORVIK"_qs, u"STOCK"_qs, u"STOCK_FK"_qs, u"ART"_qs, u"ENABLED"_qs, u"NO ACTION"_qs},
    {u"PORVIK"_qs, u"MOVES"_qs, u"MOVES_FK"_qs, u"ART"_qs, u"DISABLED"_qs, u"NO ACTION"_qs},
    {u"ZELK"_qs, u"ITEMS"_qs, u"ITEMS_FK"_qs, u"ART"_qs, u"ENABLED"_qs, u"CASCADE"_qs},
};

TEST(ForeignKeyScripts, DisableModeTouchesOnlyEnabledKeys)
{
    const ForeignKeyScripts scripts = foreignKeyScripts(kReferencing, u"ZELK"_qs, u"ARTICLES"_qs, false);
    EXPECT_EQ(scripts.takeAway, (QStringList{u"alter table \"PORVIK\".\"STOCK\" disable constraint \"STOCK_FK\""_qs,
                                             u"/"_qs,
                                             u"alter table \"ZELK\".\"ITEMS\" disable constraint \"ITEMS_FK\""_qs,
                                             u"/"_qs}));
    EXPECT_EQ(scripts.putBack, (QStringList{u"alter table \"PORVIK\".\"STOCK\" enable constraint \"STOCK_FK\""_qs,
                                            u"/"_qs,
                                            u"alter table \"ZELK\".\"ITEMS\" enable constraint \"ITEMS_FK\""_qs,
                                            u"/"_qs}));
}

TEST(ForeignKeyScripts, DropModeRecreatesWithColumnsInOrderAndDeleteRule)
{
    const ForeignKeyScripts scripts = foreignKeyScripts(kReferencing, u"ZELK"_qs, u"ARTICLES"_qs, true);
    EXPECT_EQ(scripts.takeAway.at(0), u"alter table \"PORVIK\".\"STOCK\" drop constraint \"STOCK_FK\""_qs);
    EXPECT_EQ(scripts.putBack, (QStringList{u"alter table \"PORVIK\".\"STOCK\" add constraint \"STOCK_FK\" foreign "
                                            "key(\"WH\",\"ART\") references \"ZELK\".\"ARTICLES\""_qs,
                                            u"/"_qs,
                                            u"alter table \"ZELK\".\"ITEMS\" add constraint \"ITEMS_FK\" foreign "
                                            "key(\"ART\") references \"ZELK\".\"ARTICLES\" on delete cascade"_qs,
                                            u"/"_qs}));
    EXPECT_TRUE(foreignKeyScripts({}, u"ZELK"_qs, u"ARTICLES"_qs, true).putBack.isEmpty());
}

TEST(RestoreScriptPath, WholeNamesAndNeverAnExistingFile)
{
    QTemporaryDir folder;
    const QString first = restoreScriptPath(folder.path(), u"ZELK"_qs, u"REVU_USERS"_qs);
    EXPECT_EQ(first, folder.filePath(u"ZELK_REVU_USERS.SQL"_qs));
    EXPECT_NE(restoreScriptPath(folder.path(), u"ZELK"_qs, u"REVU_USER_ROLES"_qs), first);
    QFile(first).open(QIODevice::WriteOnly);
    EXPECT_EQ(restoreScriptPath(folder.path(), u"ZELK"_qs, u"REVU_USERS"_qs),
              folder.filePath(u"ZELK_REVU_USERS_2.SQL"_qs));
}

TEST(RunScriptLines, EveryStatementRunsAndAnyFailureCounts)
{
    QStringList ran;
    const ScriptOutcome outcome = runScriptLines({u"bad one"_qs, u"/"_qs, u"good"_qs, u"/"_qs, u""_qs},
                                                 [&](const QString &line) {
                                                     ran.append(line);
                                                     return line.startsWith(u"bad"_qs) ? u"ORA-00900: x"_qs
                                                                                       : QString();
                                                 });
    EXPECT_EQ(ran, (QStringList{u"bad one"_qs, u"good"_qs}));
    EXPECT_TRUE(outcome.ran);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(outcome.errors, u"bad one\r\nORA-00900: x\n\r\n\r"_qs);
    EXPECT_FALSE(runScriptLines({u"/"_qs}, [](const QString &) { return QString(); }).ran);
}

TEST(UpperOutsideQuotes, LiteralsKeepTheirCase)
{
    EXPECT_EQ(upperOutsideQuotes(u"where name = 'Smith'"_qs), u"WHERE NAME = 'Smith'"_qs);
    EXPECT_EQ(upperOutsideQuotes(u"where a='x''y' and b like 'q%'"_qs), u"WHERE A='x''y' AND B LIKE 'q%'"_qs);
    EXPECT_EQ(upperOutsideQuotes(u"where c='open"_qs), u"WHERE C='open"_qs);
}

TEST(DataStatement, Forms)
{
    const QStringList nine{u"a1"_qs, u"a2"_qs, u"a3"_qs, u"a4"_qs, u"a5"_qs, u"a6"_qs, u"a7"_qs, u"a8"_qs, u"a9"_qs};
    EXPECT_EQ(dataStatement(nine, u"zelk"_qs, u"t"_qs, {}),
              u"SELECT XX.A1 ,XX.A2 ,XX.A3 ,XX.A4 ,XX.A5 ,XX.A6 ,XX.A7 \r\n,XX.A8 ,XX.A9 ,ROWID FROM ZELK.T XX"_qs);
    EXPECT_EQ(dataStatement({}, u"ZELK"_qs, u"ARTICLES"_qs, {}), u"SELECT XX.*,ROWID FROM ZELK.ARTICLES XX"_qs);
    EXPECT_EQ(dataStatement({u"A"_qs, u"B"_qs}, u"ZELK"_qs, u"T"_qs, u"kelmar"_qs), u"SELECT A,B FROM ZELK.T@KELMAR"_qs);
    EXPECT_EQ(dataStatement({}, u"ZELK"_qs, u"T"_qs, u"KELMAR"_qs), u"SELECT * FROM ZELK.T@KELMAR"_qs);
}

TEST(TitleClickFilter, Cases)
{
    struct Case {
        QString filter;
        QString field;
        bool showMemo;
        QString result;
    };
    const Case cases[] = {
        {u"WHERE "_qs, u"CITY"_qs, false, u"WHERE  CITY="_qs},
        {u"WHERE NAME='X'"_qs, u"CITY"_qs, false, u"WHERE NAME='X'  AND CITY="_qs},
        {u"ORDER BY NAME, PHONE"_qs, u"CITY"_qs, false, u"ORDER BY NAME, PHONE ,CITY"_qs},
        {u"WHERE NAME='X' AND"_qs, u"CITY"_qs, false, u"WHERE NAME='X' AND  CITY="_qs},
        {u"WHERE NAME='X' AND "_qs, u"CITY"_qs, false, u"WHERE NAME='X' AND   CITY="_qs},
        {u"WHERE CITY='X'"_qs, u"CITY"_qs, true, u"WHERE CITY='X'"_qs},
        {u""_qs, u"CITY"_qs, true, u""_qs},
    };
    for (const Case &c : cases) {
        const TitleClickResult result = titleClickFilter(c.filter, c.field);
        EXPECT_EQ(result.showMemo, c.showMemo) << c.filter.toStdString();
        EXPECT_EQ(result.filter, c.result) << c.filter.toStdString();
    }
}

TEST(Selection, SavedEntriesComeBackAndGapsAreClosed)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(u"MONITOR.INI"_qs);
    {
        IniFile ini(path);
        ini.writeInteger(u"SELECTED"_qs, u"S_STEVILO"_qs, 5);
        ini.writeString(u"SELECTED"_qs, u"S_TAB5"_qs, u"OLD.ZELK"_qs);
        saveSelection({{u"ORDERS.ZELK"_qs, u"ORDER_ID,PARTNER_ID"_qs, u"WHERE ORDER_ID > 1"_qs},
                       {u""_qs, u"X"_qs, u"Y"_qs},
                       {u"STOCK.PORVIK"_qs, {}, {}},
                       {u"ARTICLES.ZELK"_qs, u"CODE"_qs, {}}},
                      ini);
        ini.save();
    }
    const IniFile ini(path);
    EXPECT_EQ(ini.readInteger(u"SELECTED"_qs, u"S_STEVILO"_qs, 0), 3);
    const QList<SelectionEntry> entries = loadSelection(ini);
    EXPECT_EQ(entries, (QList<SelectionEntry>{{u"ORDERS.ZELK"_qs, u"ORDER_ID,PARTNER_ID"_qs, u"WHERE ORDER_ID > 1"_qs},
                                              {u"STOCK.PORVIK"_qs, {}, {}},
                                              {u"ARTICLES.ZELK"_qs, u"CODE"_qs, {}}}));
    EXPECT_EQ(entries.at(1).table(), u"STOCK"_qs);
    EXPECT_EQ(entries.at(1).owner(), u"PORVIK"_qs);
    EXPECT_TRUE(loadSelection(IniFile(folder.filePath(u"NONE.INI"_qs))).isEmpty());
}

TEST(LobTypes, AsTheDataPageTellsThem)
{
    for (const char *type : {"CLOB", "BLOB", "LOB"})
        EXPECT_TRUE(isLobTypeName(QString::fromLatin1(type))) << type;
    for (const char *type : {"", "NUMBER", "VARCHAR2", "LONG"})
        EXPECT_FALSE(isLobTypeName(QString::fromLatin1(type))) << type;
}

}  // namespace
