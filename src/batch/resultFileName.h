#pragma once
// Names of the files a batch run leaves behind, carrying the organization code so that files
// gathered from many installations can be told apart, and the last-version test that guards
// an upgrade.
#include <QString>

namespace oracle {
class TOracleSession;
}

namespace quvo {

struct ResultFileName {
    QString name;
    QString folder;
};

// The folder of `given` as typed (up to its last "/" or "\"), then `prefix` and the
// organization `code`; the prefix "DF" also gets "!.txt". A name without a folder, no name,
// or a bare drive folder such as "a:\" (which does not exist here) leaves the file in
// `defaultFolder` (the setting CURR_PRENOS_DIR). The code keeps letters, digits, "_" and "-"
// only, so that a code such as "../x" cannot lead the file elsewhere.
ResultFileName resultFileName(const QString &given, const QString &prefix, const QString &code,
                              const QString &defaultFolder);

// The backup copy of a system report named `systemReportName` (made by resultFileName with the
// prefix "SI"): the "SI" that begins its file name becomes "SH", followed by at most 20 of the
// characters after it. A folder that holds "SI" is left alone.
QString systemReportBackupName(const QString &systemReportName);

// The comma-separated script list of a LASTVERSIONCHECK line as the test matches it: whole
// names between commas, blanks around names dropped ("A, B" gives ",A,B,").
QString allowedScriptList(const QString &list);

// True when a script of `list` (a LASTVERSIONCHECK parameter) has a row of status X; in a run
// for a hosted installation (`owner` not empty) only that owner's rows count. Raises the
// session's error when the store cannot be read.
bool lastVersionCheck(oracle::TOracleSession &session, const QString &list, const QString &owner);

// The error file of a failed last-version test: `folder` + "quvo_sql.err".
QString lastVersionErrorFile(const QString &folder);
// Rewrites the error file with `list` as its one line (Windows-1250); the folder is not
// created. False when the file cannot be written.
bool writeLastVersionError(const QString &path, const QString &list);

}  // namespace quvo
