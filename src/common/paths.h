#pragma once
#include <QHash>
#include <QString>

namespace quvo {

// Joins two path pieces with exactly one "/" between them. Backslashes of
// Windows-style names written in settings or batch files become "/".
QString joinPath(const QString &folder, const QString &name);

// The batch upper-cases its parameters and Windows names were never case-sensitive:
// returns `path` when it exists, else the existing path whose components match it
// without regard to case, else `path` unchanged.
QString findPathCaseInsensitive(const QString &path);

// Looks paths up as findPathCaseInsensitive does, reading each folder's entries once: for a run
// that looks up many files of the same folders (a project's compile-all). Entries added to a
// folder after it was read are not seen by the same finder.
class CaseInsensitivePathFinder {
public:
    QString find(const QString &path);

private:
    QString matchEntry(const QString &folder, const QString &component);
    QHash<QString, QHash<QString, QString>> m_entries;  // folder: lower-case name to entry
};

// Whether `folder` names a Windows folder: a drive ("C:\SQL\TRIG", "d:/work") or a
// network share ("\\server\share").
bool isWindowsFolder(const QString &folder);

// The folder of script files on this system: the settings folder's "scripts", created on
// first use.
QString scriptsFolder();

// `folder` as this system can open it: a Windows folder (a default written for Windows or
// a setting brought over from there) becomes scriptsFolder(); any other stays as it is.
QString localScriptFolder(const QString &folder);

}  // namespace quvo
