#include "app/settings.h"
#include "common/iniFile.h"
#include "support/tempSettings.h"

#include <gtest/gtest.h>

using namespace quvo;
using quvo::test::TempSettingsFolder;

namespace {

const ScreenMetrics kScreen{1280, 1024, 760};

MonitorSettings readFrom(const TempSettingsFolder &folder)
{
    MonitorSettings settings;
    readMonitorSettings(IniFile(folder.file("MONITOR.INI")), kScreen, settings);
    return settings;
}

TEST(MonitorIni, MissingFileGivesEveryDefault)
{
    TempSettingsFolder folder;
    const MonitorSettings s = readFrom(folder);
    EXPECT_EQ(s.currentDateFormat, "DD.MM.YYYY");
    EXPECT_EQ(s.CurrStructureSelected, "D");
    EXPECT_EQ(s.currVerType, "PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");
    EXPECT_EQ(s.currForceOCI, "No");
    EXPECT_EQ(s.currOracleClient, "");
    EXPECT_EQ(s.currOracleFetchRows, 100);
    EXPECT_EQ(s.currOracleCallTimeout, 0);  // no limit: a long statement is one round trip
    EXPECT_EQ(s.currLargeRBName, "LARGERB");
    EXPECT_EQ(s.currShrani, "N");
    EXPECT_EQ(s.currDescriptor, ",");
    EXPECT_EQ(s.currMacroFile, "QUVO_SQL.MCR");
    EXPECT_EQ(s.currEditPLFont, "Ms Sans Serif");
    EXPECT_EQ(s.currMinimizedMain, "N");
    EXPECT_EQ(s.currShowLogType, "LONG");
    EXPECT_EQ(s.currLoader, "IMP80");
    EXPECT_EQ(s.currLanguage, "ANG");
    EXPECT_EQ(s.currCharset, "EASTEUROPE_CHARSET");
    EXPECT_FALSE(s.currUnicode);
    EXPECT_EQ(s.currEditWidth, 0);
    EXPECT_EQ(s.currEditHeight, 0);
    // Top and left 0 are corrected onto the screen.
    EXPECT_EQ(s.currMinTop, 1024 - 110);
    EXPECT_EQ(s.currMinLeft, 1280 - 760 - 35);
    // The TNSNAMES folder defaults to the program's folder, ready to take a file name.
    EXPECT_EQ(s.currTALMORADir, folder.path() + "/");
    for (const QString *empty :
         {&s.CurrentEditInitDir, &s.TmpCurrentEditInitDir, &s.CurrentPartFile,
          &s.CurrentPartInitDir, &s.CurrentMDQInitDir, &s.CurrentMDQLast,
          &s.CurrentCheckInitDir, &s.CurrentActiveProject, &s.CurrentActiveType,
          &s.currentScript, &s.currentScriptDir, &s.currentRefreshDir, &s.CurrentUserIpl,
          &s.connUser, &s.connServer, &s.currVerOwner, &s.currLastVer, &s.currVerFile,
          &s.currCommentsFile, &s.currOwner, &s.currOwnerFile, &s.currCubeCompany})
        EXPECT_TRUE(empty->isEmpty()) << empty->toStdString();
}

TEST(MonitorIni, ReadRulesOfSingleKeys)
{
    TempSettingsFolder folder;
    folder.writeFile("MONITOR.INI",
                     "[PL/SQL]\r\n"
                     "CURR_USER=zelk\r\n"
                     "CURR_LARGERB=bigrb\r\n"
                     "CURR_UNICODE=n\r\n"
                     "CURR_DIR=/srv/pl\r\n"
                     "CURR_OWNER=PORVIK\r\n"
                     "CURR_EDIT_WIDTH=wide\r\n"
                     "CURR_EDIT_HEIGHT=480\r\n"
                     "CURR_ORACLE_FETCH_ROWS=0\r\n"
                     "CURR_ORACLE_CALL_TIMEOUT=-5\r\n"
                     "[alias]\r\n"
                     "curr_talmora_dir=/etc/tns/\r\n");
    const MonitorSettings s = readFrom(folder);
    EXPECT_EQ(s.connUser, "ZELK");
    EXPECT_EQ(s.currVerOwner, "ZELK");  // defaults to the user just read
    EXPECT_EQ(s.currLargeRBName, "BIGRB");
    EXPECT_TRUE(s.currUnicode);  // only "N" is off
    EXPECT_EQ(s.CurrentEditInitDir, "/srv/pl");
    EXPECT_EQ(s.TmpCurrentEditInitDir, "/srv/pl");
    EXPECT_EQ(s.currOwnerFile, "PORVIK");
    EXPECT_EQ(s.currEditWidth, 0);  // not a number
    EXPECT_EQ(s.currEditHeight, 480);
    EXPECT_EQ(s.currOracleFetchRows, 100);  // no fetch without rows
    EXPECT_EQ(s.currOracleCallTimeout, 0);  // no negative limit
    EXPECT_EQ(s.currTALMORADir, "/etc/tns/");
}

TEST(MonitorIni, ShrunkWindowPositionIsCorrectedOntoTheScreen)
{
    struct Case {
        const char *top, *left;
        int expectedTop, expectedLeft;
    };
    const Case cases[] = {
        {"100", "200", 100, 200},
        {"0", "0", 914, 485},
        {"915", "486", 914, 485},  // just past the limits
        {"914", "485", 914, 485},
        {"abc", "", 914, 485},     // not numbers: 0, then corrected
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.top) + "/" + c.left);
        TempSettingsFolder folder;
        folder.writeFile("MONITOR.INI", QByteArray("[PL/SQL]\nCURR_MIN_TOP=") + c.top
                                            + "\nCURR_MIN_LEFT=" + c.left + "\n");
        const MonitorSettings s = readFrom(folder);
        EXPECT_EQ(s.currMinTop, c.expectedTop);
        EXPECT_EQ(s.currMinLeft, c.expectedLeft);
    }
}

TEST(MonitorIni, WritesPlaceholdersInsteadOfPasswords)
{
    TempSettingsFolder folder;
    MonitorSettings s = readFrom(folder);
    s.currUnicode = true;
    {
        IniFile ini(folder.file("MONITOR.INI"));
        writeMonitorSettings(s, "10", "20", ini);
        ini.save();
    }
    const QByteArray text = folder.readFile("MONITOR.INI");
    EXPECT_TRUE(text.contains("CURR_PASSWORD=xxxxx\r\n"));
    EXPECT_TRUE(text.contains("CURR_PASSWORDUTIL=xxxxx\r\n"));
    EXPECT_TRUE(text.contains("CURR_UNICODE=Y\r\n"));
    EXPECT_TRUE(text.contains("[MONITOR]\r\nCURR_SHRANI=N\r\n"));
    EXPECT_TRUE(text.contains("[ALIAS]\r\nCURR_TALMORA_DIR="));
    EXPECT_TRUE(text.contains("CURR_MIN_TOP=10\r\nCURR_MIN_LEFT=20\r\n"));
}

TEST(MonitorIni, CommentsFolderEndsWithASeparator)
{
    EXPECT_EQ(withTrailingSeparator("/home/op/comments"), "/home/op/comments/");
    EXPECT_EQ(withTrailingSeparator("/home/op/comments/"), "/home/op/comments/");
    EXPECT_EQ(withTrailingSeparator(""), "/");
}

}  // namespace
