#pragma once
#include <QString>

namespace quvo {

class IniFile;

// The values of MONITOR.INI as the main window holds them between start-up and a
// save from the settings window. The names are the main window's field names,
// which every tool window reads.
struct MonitorSettings {
    // Logon values; the passwords are not settings (LogonPasswords).
    QString connUser;
    QString connServer;

    QString CurrentEditInitDir;
    QString TmpCurrentEditInitDir;
    QString currentDateFormat;
    QString CurrentPartFile;
    QString CurrentPartInitDir;
    QString CurrentMDQInitDir;
    QString CurrentMDQLast;
    QString CurrentCheckInitDir;
    QString CurrentActiveProject;
    QString CurrentActiveType;
    QString currentScript;
    QString currentScriptDir;
    QString currentRefreshDir;
    // Where the replace-procedure generator keeps its replace lists and blocks; empty: the
    // folder "replace" of the settings folder.
    QString currReplaceDir;
    QString CurrStructureSelected;
    QString CurrentUserIpl;
    QString currVerOwner;
    QString currLastVer;
    QString currVerFile;
    QString currVerType;
    QString currForceOCI;
    // The Oracle client library (its folder or file) for real servers; empty: ORACLE_HOME, then
    // the system's library path.
    QString currOracleClient;
    // Rows the Oracle client brings in one round trip; a value below 1 gives the default.
    int currOracleFetchRows = 100;
    // Seconds one round trip to an Oracle server may take before the call fails (a network
    // that died); 0: no limit, as a long statement is one round trip.
    int currOracleCallTimeout = 0;
    QString currLargeRBName;
    QString currShrani;
    QString currDescriptor;
    QString currMacroFile;
    QString currEditPLFont;
    QString currMinimizedMain;
    int currMinTop = 0;
    QString currCommentsFile;
    QString currShowLogType;
    QString currOwner;
    QString currOwnerFile;
    QString currLoader;
    QString currLanguage;
    int currMinLeft = 0;
    int currEditWidth = 0;
    int currEditHeight = 0;
    QString currTALMORADir;
    bool currUnicode = false;
    QString currCharset;
    QString currCubeCompany;
    // The workstation's transfer folder (with "/" at the end): batch result files and the
    // last-version error file go there when a line names no folder; the system report sizes
    // its files.
    QString currPrenosDir;
    // Folders searched for backup histories, ";"-separated.
    QString currBackupDirs;

    bool isSlovene() const { return currLanguage == QLatin1String("SLO"); }
};

// The two logon passwords. Never in MONITOR.INI and never in a window's context: the
// main window keeps them for its logon, the password store between runs.
struct LogonPasswords {
    QString connPassword;
    QString connPasswordUtil;
};

namespace monitor {
inline const QString kFileName = QStringLiteral("MONITOR.INI");
inline const QString kPlSql = QStringLiteral("PL/SQL");
inline const QString kMonitor = QStringLiteral("MONITOR");
inline const QString kAlias = QStringLiteral("ALIAS");
// CURR_SHRANI's value that switches the password store on.
inline const QString kStorePasswords = QStringLiteral("IVC0");
// What the file holds in place of the two logon passwords.
inline const QString kPasswordPlaceholder = QStringLiteral("xxxxx");
}  // namespace monitor

// What the position corrections of the shrunk main window measure against.
struct ScreenMetrics {
    int screenWidth = 0;
    int screenHeight = 0;
    int windowWidth = 0;
};

// The settings folder's MONITOR.INI.
QString monitorIniPath();

// "The program's folder" with its separator at the end, as the folder settings
// that are joined to a file name without one expect.
QString programFolderWithSeparator();

// Reads every key with its default into `settings` (logon passwords untouched).
// Top and left of the shrunk window are corrected to lie on the screen.
void readMonitorSettings(const IniFile &ini, const ScreenMetrics &screen,
                         MonitorSettings &settings);

// Writes every key the settings window saves. Top and left are written as the
// settings window's edits hold them, which may differ from the fields.
void writeMonitorSettings(const MonitorSettings &settings, const QString &minTopText,
                          const QString &minLeftText, IniFile &ini);

// Integer settings: anything that is not a whole number counts as 0.
int settingToInteger(const QString &text);

// The comments folder as the settings window stores it: ending with a separator.
QString withTrailingSeparator(const QString &folder);

}  // namespace quvo
