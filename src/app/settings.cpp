#include "app/settings.h"

#include "common/iniFile.h"
#include "common/paths.h"
#include "common/settingsFolder.h"

#include <QDir>

namespace quvo {

using namespace monitor;

QString monitorIniPath()
{
    return settingsFile(kFileName);
}

QString programFolderWithSeparator()
{
    return withTrailingSeparator(settingsFolder());
}

int settingToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

QString withTrailingSeparator(const QString &folder)
{
    if (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))
        return folder;
    return folder + QLatin1Char('/');
}

namespace {

int correctedTop(int top, const ScreenMetrics &screen)
{
    const int limit = screen.screenHeight - 110;
    return (top == 0 || top > limit) ? limit : top;
}

int correctedLeft(int left, const ScreenMetrics &screen)
{
    const int limit = screen.screenWidth - screen.windowWidth - 35;
    return (left == 0 || left > limit) ? limit : left;
}

}  // namespace

void readMonitorSettings(const IniFile &ini, const ScreenMetrics &screen,
                         MonitorSettings &s)
{
    const auto plsql = [&ini](const char *key, const QString &defaultValue = {}) {
        return ini.readString(kPlSql, QLatin1String(key), defaultValue);
    };
    s.CurrentEditInitDir = plsql("CURR_DIR");
    s.TmpCurrentEditInitDir = s.CurrentEditInitDir;
    s.currentDateFormat = plsql("CURR_DATE_FORMAT", QStringLiteral("DD.MM.YYYY"));
    s.CurrentPartFile = plsql("CURR_PART_FILE");
    s.CurrentPartInitDir = plsql("CURR_PART_DIR");
    s.CurrentMDQInitDir = plsql("CURR_MDQ_DIR");
    s.CurrentMDQLast = plsql("CURR_MDQ_LAST");
    s.CurrentCheckInitDir = plsql("CURR_CHECK_DIR");
    s.CurrentActiveProject = plsql("CURR_PROJECT");
    s.CurrentActiveType = plsql("CURR_TYPE");
    s.currentScript = plsql("CURR_SCRIPT");
    s.currentScriptDir = plsql("CURR_SCRIPT_DIR");
    s.currentRefreshDir = plsql("CURR_REFRESH_DIR");
    s.currReplaceDir = plsql("CURR_REPLACE_DIR");
    s.CurrStructureSelected = plsql("CURR_STRU_SELECTED", QStringLiteral("D"));
    s.CurrentUserIpl = plsql("CURR_USERIPL");
    s.connUser = plsql("CURR_USER").toUpper();
    s.connServer = plsql("CURR_SERVER");
    s.currVerOwner = plsql("VER_OWNER", s.connUser);
    s.currLastVer = plsql("VER_LAST");
    s.currVerFile = plsql("VER_FILE");
    s.currVerType = plsql("VER_TYPE",
                          QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER"));
    s.currForceOCI = plsql("CURR_FORCE_OCI", QStringLiteral("No"));
    s.currOracleClient = plsql("CURR_ORACLE_CLIENT");
    s.currOracleFetchRows = settingToInteger(plsql("CURR_ORACLE_FETCH_ROWS", QStringLiteral("100")));
    if (s.currOracleFetchRows < 1)
        s.currOracleFetchRows = 100;
    s.currOracleCallTimeout = qMax(0, settingToInteger(plsql("CURR_ORACLE_CALL_TIMEOUT", QStringLiteral("0"))));
    s.currLargeRBName = plsql("CURR_LARGERB", QStringLiteral("LARGERB")).toUpper();
    s.currShrani = ini.readString(kMonitor, QStringLiteral("CURR_SHRANI"), QStringLiteral("N"));
    s.currDescriptor = plsql("CURR_DESCRIPTOR", QStringLiteral(","));
    s.currMacroFile = plsql("CURR_MACRO_FILE", QStringLiteral("QUVO_SQL.MCR"));
    s.currEditPLFont = plsql("CURR_EDITPL_FONT", QStringLiteral("Ms Sans Serif"));
    s.currMinimizedMain = plsql("CURR_MINIMIZED", QStringLiteral("N"));
    s.currMinTop = settingToInteger(plsql("CURR_MIN_TOP", QStringLiteral("0")));
    s.currCommentsFile = plsql("CURR_COMMENT_DIR");
    s.currShowLogType = plsql("CURR_SHOWLOGTYPE", QStringLiteral("LONG"));
    s.currOwner = plsql("CURR_OWNER");
    s.currOwnerFile = s.currOwner;
    s.currLoader = plsql("CURR_LOADER", QStringLiteral("IMP80"));
    s.currLanguage = plsql("CURR_LANGUAGE", QStringLiteral("ANG"));
    s.currMinTop = correctedTop(s.currMinTop, screen);
    s.currMinLeft = correctedLeft(settingToInteger(plsql("CURR_MIN_LEFT", QStringLiteral("0"))),
                                  screen);
    s.currEditWidth = settingToInteger(plsql("CURR_EDIT_WIDTH", QStringLiteral("0")));
    s.currEditHeight = settingToInteger(plsql("CURR_EDIT_HEIGHT", QStringLiteral("0")));
    s.currTALMORADir = ini.readString(kAlias, QStringLiteral("CURR_TALMORA_DIR"));
    if (s.currTALMORADir.isEmpty())
        s.currTALMORADir = programFolderWithSeparator();
    // Only "N" switches Unicode output off; any other text, even "n", leaves it on.
    s.currUnicode = plsql("CURR_UNICODE", QStringLiteral("N")) != QLatin1String("N");
    s.currCharset = plsql("CURR_CHARSET", QStringLiteral("EASTEUROPE_CHARSET"));
    s.currCubeCompany = plsql("CURR_CUBECOMPANY");
    s.currPrenosDir = plsql("CURR_PRENOS_DIR", QDir::homePath() + QStringLiteral("/prenos/"));
    s.currBackupDirs = plsql("CURR_BACKUP_DIRS", QDir::homePath());
}

void writeMonitorSettings(const MonitorSettings &s, const QString &minTopText,
                          const QString &minLeftText, IniFile &ini)
{
    const auto plsql = [&ini](const char *key, const QString &value) {
        ini.writeString(kPlSql, QLatin1String(key), value);
    };
    plsql("CURR_DIR", s.TmpCurrentEditInitDir);
    plsql("CURR_PART_DIR", s.CurrentPartInitDir);
    plsql("CURR_MDQ_DIR", s.CurrentMDQInitDir);
    plsql("CURR_MDQ_LAST", s.CurrentMDQLast);
    plsql("CURR_PART_FILE", s.CurrentPartFile);
    plsql("CURR_CHECK_DIR", s.CurrentCheckInitDir);
    plsql("CURR_PROJECT", s.CurrentActiveProject);
    plsql("CURR_TYPE", s.CurrentActiveType);
    plsql("CURR_SCRIPT", s.currentScript);
    plsql("CURR_SCRIPT_DIR", s.currentScriptDir);
    plsql("CURR_REFRESH_DIR", s.currentRefreshDir);
    plsql("CURR_REPLACE_DIR", s.currReplaceDir);
    plsql("VER_OWNER", s.currVerOwner);
    plsql("VER_LAST", s.currLastVer);
    plsql("VER_FILE", s.currVerFile);
    plsql("VER_TYPE", s.currVerType);
    plsql("CURR_MACRO_FILE", s.currMacroFile);
    plsql("CURR_EDITPL_FONT", s.currEditPLFont);
    plsql("CURR_FORCE_OCI", s.currForceOCI);
    plsql("CURR_ORACLE_CLIENT", s.currOracleClient);
    plsql("CURR_ORACLE_FETCH_ROWS", QString::number(s.currOracleFetchRows));
    plsql("CURR_ORACLE_CALL_TIMEOUT", QString::number(s.currOracleCallTimeout));
    plsql("CURR_DATE_FORMAT", s.currentDateFormat);
    plsql("CURR_USERIPL", s.CurrentUserIpl);
    plsql("CURR_USER", s.connUser);
    plsql("CURR_SERVER", s.connServer);
    plsql("CURR_MIN_TOP", minTopText);
    plsql("CURR_MIN_LEFT", minLeftText);
    plsql("CURR_LANGUAGE", s.currLanguage);
    plsql("CURR_COMMENT_DIR", s.currCommentsFile);
    plsql("CURR_LARGERB", s.currLargeRBName);
    plsql("CURR_SHOWLOGTYPE", s.currShowLogType);
    plsql("CURR_DESCRIPTOR", s.currDescriptor);
    plsql("CURR_STRU_SELECTED", s.CurrStructureSelected);
    plsql("CURR_LOADER", s.currLoader);
    plsql("CURR_OWNER", s.currOwner);
    ini.writeString(kAlias, QStringLiteral("CURR_TALMORA_DIR"), s.currTALMORADir);
    plsql("CURR_CUBECOMPANY", s.currCubeCompany);
    plsql("CURR_PRENOS_DIR", s.currPrenosDir);
    plsql("CURR_EDIT_WIDTH", QString::number(s.currEditWidth));
    plsql("CURR_EDIT_HEIGHT", QString::number(s.currEditHeight));
    plsql("CURR_PASSWORD", kPasswordPlaceholder);
    plsql("CURR_PASSWORDUTIL", kPasswordPlaceholder);
    plsql("CURR_MINIMIZED", s.currMinimizedMain);
    ini.writeString(kMonitor, QStringLiteral("CURR_SHRANI"), s.currShrani);
    plsql("CURR_CHARSET", s.currCharset);
    plsql("CURR_UNICODE", s.currUnicode ? QStringLiteral("Y") : QStringLiteral("N"));
    plsql("CURR_BACKUP_DIRS", s.currBackupDirs);
}

}  // namespace quvo
