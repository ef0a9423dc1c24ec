/*
 * Implements the project window's rules that need no window. DirectoryAliases is loaded once from
 * "DIRECTORY" rows, and its pairs are then read both ways: pretvoriDirektorij turns an alias into
 * a folder, and aliasForDirectory turns a folder into an alias. projectFilePath builds a row's
 * ".SQL" path on top of pretvoriDirektorij, while splitChosenPath and directoryRowForPost shape
 * values before they are stored. compileProjectFile runs a file block by block and stops at the
 * first failure.
 */
#include "sqldev/projectLogic.h"

#include "common/paths.h"
#include "common/sharedOps.h"
#include "oracle/oracleError.h"
#include "oracle/oracleQuery.h"
#include "sqldev/editplLogic.h"

#include <QDir>

namespace quvo {

namespace {

const QString kDrive = QStringLiteral("#DRIVE");
constexpr int kRunPositionLimit = 100;
constexpr int kMaxFileNameLength = 100;
constexpr int kExtensionLength = 4;

// A folder as the alias lookup compares it: "/" separators, no trailing one, upper case.
QString comparableFolder(const QString &folder)
{
    QString normal = folder.toUpper();
    normal.replace(QLatin1Char('\\'), QLatin1Char('/'));
    // The size check keeps a lone "/" root; "C:\SRC\\" becomes "C:/SRC".
    while (normal.size() > 1 && normal.endsWith(QLatin1Char('/')))
        normal.chop(1);
    return normal;
}

}  // namespace

int desnaPozicija(const QString &niz)
{
    // Either lastIndexOf gives -1 when it has no match, so the larger one is the last separator of
    // any style; for "A\B/C.SQL" it is index 3, giving 4.
    const int last = int(qMax(niz.lastIndexOf(QLatin1Char('\\')), niz.lastIndexOf(QLatin1Char('/'))));
    return last < 0 ? -1 : last + 1;
}

bool takesPartInRuns(qlonglong position)
{
    // Rows of the project "DIRECTORY" sit at -1000 and so stay out of compile-all and assembly.
    return qAbs(position) < kRunPositionLimit;
}

void DirectoryAliases::load(const QList<DirectoryRow> &rows)
{
    m_pairs.clear();
    QString drive;
    for (const DirectoryRow &row : rows) {
        const QString alias = row.name.toUpper();
        if (alias == kDrive)
            drive = row.fileDir.toUpper();
        else if (m_pairs.size() < kMaxPairs)
            m_pairs.append({alias, row.fileDir.toUpper()});
    }
    // The drive is applied only after all rows are read, so a "#DRIVE" row may come after the
    // aliases that use it.
    for (QPair<QString, QString> &pair : m_pairs) {
        if (pair.second.startsWith(kDrive))
            pair.second = drive + pair.second.mid(kDrive.size());
    }
}

QString DirectoryAliases::pretvoriDirektorij(const QString &dirName) const
{
    const QString folder = dirName.toUpper();
    // Only names starting with "#" are looked up as aliases.
    if (!folder.startsWith(QLatin1Char('#')))
        return folder;
    for (const QPair<QString, QString> &pair : m_pairs) {
        if (pair.first == folder)
            return pair.second;
    }
    return folder;
}

QString DirectoryAliases::aliasForDirectory(const QString &folder) const
{
    const QString wanted = comparableFolder(folder);
    for (const QPair<QString, QString> &pair : m_pairs) {
        if (comparableFolder(pair.second) == wanted)
            return pair.first;
    }
    QString stored = folder.toUpper();
    stored.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return stored;
}

QString projectFilePath(const DirectoryAliases &aliases, const QString &fileDir, const QString &name,
                        const QString &baseFolder, CaseInsensitivePathFinder *finder)
{
    QString folder = aliases.pretvoriDirektorij(fileDir);
    folder.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (QDir::isRelativePath(folder))
        folder = folder.isEmpty() ? baseFolder : joinPath(baseFolder, folder);
    const QString path = joinPath(folder, name + QStringLiteral(".SQL"));
    return finder ? finder->find(path) : findPathCaseInsensitive(path);
}

ChosenFile splitChosenPath(const QString &path)
{
    const int separator = desnaPozicija(path);
    if (separator < 0)
        return {QString(), path};
    // The separator position is 1-based, so mid starts just after it and left stops before it:
    // "C:/SRC/PKG.SQL" gives 7, name "PKG.SQL" chopped to "PKG", folder "C:/SRC". With no
    // separator, the whole path is the name and keeps its extension.
    QString name = path.mid(separator, kMaxFileNameLength);
    name.chop(kExtensionLength);
    return {path.left(separator - 1), name};
}

DirectoryRow directoryRowForPost(const DirectoryRow &typed)
{
    DirectoryRow row{typed.name.toUpper(), typed.fileDir.toUpper()};
    if (!row.name.startsWith(QLatin1Char('#')))
        row.name.prepend(QLatin1Char('#'));
    return row;
}

QStringList assemblyTypes(const QString &typeBoxText)
{
    if (!typeBoxText.isEmpty())
        return {typeBoxText};
    return {QStringLiteral("PACKAGE"), QStringLiteral("FUNCTION"), QStringLiteral("PROCEDURE"),
            QStringLiteral("TRIGGER"), QStringLiteral("ALL")};
}

bool compileProjectFile(oracle::TOracleSession &session, const QStringList &lines)
{
    for (const PlSqlBlock &block : splitPlSqlBlocks(lines)) {
        // Empty blocks are skipped so no empty statement reaches the server.
        if (block.lines.isEmpty())
            continue;
        oracle::TOracleQuery quDyn;
        quDyn.SetSession(&session);
        quDyn.SQL.SetText(f_venPodpicje(block.text()));
        try {
            quDyn.Execute();
        } catch (const oracle::EOracleError &) {
            return false;
        }
        // The server says so when it stored the unit with compile errors (ORA-24344).
        if (quDyn.Warning())
            return false;
    }
    return true;
}

}  // namespace quvo
