#pragma once
// Version markers of stored PL/SQL and the version file they are compared with. A unit's
// marker is a source line holding QUVO_VERSION and, after it, the version in quotes ('V' and
// five more characters). No window: the version check window shows what these compute.
#include <QList>
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

inline const QString kNoVersion = QStringLiteral("      ");  // six blanks: no marker
inline const QString kNeedNotExist = QStringLiteral("V00.00");
inline const QString kAllVersionTypes =
    QStringLiteral("PROCEDURE,FUNCTION,PACKAGE,PACKAGE BODY,TRIGGER");

// An entry of the object table (aVerzije).
struct VersionedObject {
    QString type;
    QString name;
    QString version = kNoVersion;
    bool met = false;  // mark "B": named by the version file
    QString timestamp;
};

// A line of the version file: type#name#version#timestamp#.
struct VersionFileEntry {
    QString type;
    QString name;
    QString version;
    QString timestamp;
};

struct VersionResultRow {
    QString type;
    QString name;
    QString expected;
    QString found;
};

// The version of a source line: the six characters from the "V" of its first "'V"; `current`
// when the line has none (a line that only uses the constant).
QString markerVersion(const QString &line, const QString &current);
// A trigger body's version: within the 50 characters from QUVO_VERSION, the six characters
// after the "'" of the first "'V"; `current` when there is none.
QString triggerMarkerVersion(const QString &body, const QString &current);

// Whether `type` is one of the comma-separated `types` (a whole item).
bool versionTypeListed(const QString &types, const QString &type);

// The object table of `owner`'s units of `types`, with their markers (loadDatabaseVersions).
QList<VersionedObject> loadDatabaseVersions(oracle::TOracleSession &session, const QString &owner,
                                            const QString &types);
// Sets the version of the entry of that type and name (setObjectVersion).
void setObjectVersion(QList<VersionedObject> &objects, const QString &type, const QString &name,
                      const QString &version);

VersionFileEntry parseVersionFileLine(const QString &line);
QString versionFileLine(const VersionedObject &object);

// The differences between the database's objects and the version file's lines (btStartClick);
// marks the objects the file names. `notExist` is the language's "not EXIST".
QList<VersionResultRow> compareVersions(QList<VersionedObject> &objects, const QStringList &fileLines,
                                        const QString &types, bool compareTimestamp,
                                        const QString &notExist);

// The version file, or "~/QUVO_OSN.VER" when no file is set.
QString versionFileOrDefault(const QString &file);

}  // namespace quvo
