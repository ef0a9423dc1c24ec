#pragma once
// The project window's rules without a window: folder aliases of the project "DIRECTORY",
// where a project row's file lies, how a chosen file becomes a row, which rows take part in
// compile-all and script assembly, and a file's compile run on the server.
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace oracle {
class TOracleSession;
}

namespace quvo {

class CaseInsensitivePathFinder;

// The project that holds the folder aliases, and the position its rows get.
inline const QString kDirectoryProject = QStringLiteral("DIRECTORY");
constexpr int kDirectoryPosition = -1000;

// 1-based position of the last "\" or "/" in `niz`; -1 when it has none.
int desnaPozicija(const QString &niz);

// Whether a row with this POSITION takes part in compile-all and script assembly.
bool takesPartInRuns(qlonglong position);

// One row of the project "DIRECTORY": an alias (or "#DRIVE") and its folder.
struct DirectoryRow {
    QString name;
    QString fileDir;
};

// The alias pairs of one project window (`dirBuf`), read once when it opens.
class DirectoryAliases {
public:
    static constexpr int kMaxPairs = 100;

    // loadDirectoryAliases: "#DRIVE" rows give the drive (the last one wins); every other row
    // adds a pair, up to kMaxPairs; a folder starting with "#DRIVE" then gets the drive instead.
    void load(const QList<DirectoryRow> &rows);
    int dirStevec() const { return int(m_pairs.size()); }

    // The real folder of a stored folder: upper-cased; an alias becomes its folder (unchanged
    // when no pair has it).
    QString pretvoriDirektorij(const QString &dirName) const;
    // The alias of the first pair whose folder is `folder` (ignoring case, separator style and
    // a trailing separator); else the folder upper-cased.
    QString aliasForDirectory(const QString &folder) const;

private:
    QList<QPair<QString, QString>> m_pairs;
};

// The file of a project row: the resolved folder (relative ones under `baseFolder`) + NAME +
// ".SQL", looked up part by part without regard to case (through `finder` when a run gives one);
// as found on disk when it exists.
QString projectFilePath(const DirectoryAliases &aliases, const QString &fileDir, const QString &name,
                        const QString &baseFolder, CaseInsensitivePathFinder *finder = nullptr);

// A file chosen on disk as a project row's folder and name (at most 100 characters, less the
// four of the extension).
struct ChosenFile {
    QString folder;
    QString name;
};
ChosenFile splitChosenPath(const QString &path);

// A "DIRECTORY" row's values as they are posted: the alias gets its "#"; both are upper-cased,
// as the aliases are compared.
DirectoryRow directoryRowForPost(const DirectoryRow &typed);

// The passes of script assembly: the type box's text, or with none the four types and then
// every file ("ALL").
QStringList assemblyTypes(const QString &typeBoxText);

// Runs the file's blocks (cut at its "/" lines as the PL/SQL editor cuts them) in order on
// `session`; false when a block raises or stores its unit with compile errors, which ends the
// file's run. Nothing is committed here.
bool compileProjectFile(oracle::TOracleSession &session, const QStringList &lines);

}  // namespace quvo
