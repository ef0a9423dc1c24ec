#pragma once
#include <QHash>
#include <QSet>
#include <QString>

#include <optional>

namespace quvo {

// Joins two path pieces with exactly one "/" between them. Backslashes of
// Windows-style names written in settings or batch files become "/".
QString joinPath(const QString &folder, const QString &name);

// The batch upper-cases its parameters and Windows names were never case-sensitive:
// returns `path` when it exists, else the existing path whose components match it
// without regard to case, else `path` unchanged.
QString findPathCaseInsensitive(const QString &path);

// Looks paths up as findPathCaseInsensitive does, for a run that looks up many files of the same
// folders (a project's compile-all): each folder is resolved once and its entries are read once.
// A name is then taken from the entries as read; one not among them (a file added since) is still
// found under its exact name.
class CaseInsensitivePathFinder {
public:
    QString find(const QString &path);

private:
    struct Entries {
        QHash<QString, QString> byLowerName;  // lower-case name to the first entry by name
        QSet<QString> names;
    };
    const Entries &entriesOf(const QString &folder);
    QString matchEntry(const QString &folder, const QString &component);
    std::optional<QString> walk(const QString &normalized);
    QHash<QString, Entries> m_entries;     // by folder as found
    QHash<QString, QString> m_folders;     // a folder as asked for to the folder found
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
