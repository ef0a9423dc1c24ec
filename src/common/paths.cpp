#include "common/paths.h"

#include "common/settingsFolder.h"

#include <QDir>
#include <QFileInfo>

namespace quvo {

bool isWindowsFolder(const QString &folder)
{
    const bool drive = folder.size() >= 2 && folder.at(0).isLetter() && folder.at(1) == QLatin1Char(':');
    return drive || folder.startsWith(QLatin1String("\\\\"));
}

QString scriptsFolder()
{
    const QString folder = settingsFile(QStringLiteral("scripts"));
    QDir().mkpath(folder);
    return folder;
}

QString localScriptFolder(const QString &folder)
{
    return isWindowsFolder(folder) ? scriptsFolder() : folder;
}

QString joinPath(const QString &folder, const QString &name)
{
    QString left = folder;
    QString right = name;
    left.replace(QLatin1Char('\\'), QLatin1Char('/'));
    right.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (left.isEmpty())
        return right;
    if (right.isEmpty())
        return left;
    while (left.size() > 1 && left.endsWith(QLatin1Char('/')))
        left.chop(1);
    while (right.startsWith(QLatin1Char('/')))
        right.remove(0, 1);
    if (left == QLatin1String("/"))
        return left + right;
    return left + QLatin1Char('/') + right;
}

const CaseInsensitivePathFinder::Entries &CaseInsensitivePathFinder::entriesOf(const QString &folder)
{
    auto found = m_entries.find(folder);
    if (found == m_entries.end()) {
        Entries entries;
        const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
        // Unsorted: QDir's sort by name costs several times the listing itself.
        const QStringList names =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
        // Of entries that differ only in case, the first by name is taken.
        for (const QString &name : names) {
            entries.names.insert(name);
            QString &first = entries.byLowerName[name.toLower()];
            if (first.isEmpty() || name < first)
                first = name;
        }
        found = m_entries.insert(folder, entries);
    }
    return *found;
}

// The entry of `folder` named `component` without regard to case, or an empty string.
QString CaseInsensitivePathFinder::matchEntry(const QString &folder, const QString &component)
{
    return entriesOf(folder).byLowerName.value(component.toLower());
}

// The existing path whose components match those of `normalized`, exact names first; nothing
// when a component matches no entry.
std::optional<QString> CaseInsensitivePathFinder::walk(const QString &normalized)
{
    const bool absolute = normalized.startsWith(QLatin1Char('/'));
    const QStringList components = normalized.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = absolute ? QStringLiteral("/") : QString();
    for (const QString &component : components) {
        const QString exact = current.isEmpty() ? component : joinPath(current, component);
        if (component == QLatin1String(".") || component == QLatin1String("..")
            || QFileInfo::exists(exact)) {
            current = exact;
            continue;
        }
        const QString entry = matchEntry(current, component);
        if (entry.isEmpty())
            return std::nullopt;
        current = current.isEmpty() ? entry : joinPath(current, entry);
    }
    return current;
}

QString CaseInsensitivePathFinder::find(const QString &path)
{
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    const qsizetype slash = normalized.lastIndexOf(QLatin1Char('/'));
    const QString name = normalized.mid(slash + 1);
    if (slash < 1 || name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        if (normalized.isEmpty() || QFileInfo::exists(normalized))
            return normalized;
        return walk(normalized).value_or(normalized);
    }

    const QString folder = normalized.left(slash);
    auto known = m_folders.constFind(folder);
    if (known == m_folders.constEnd()) {
        if (QFileInfo::exists(normalized))
            return normalized;
        // A folder that exists as written stays as written, as the whole path would.
        const std::optional<QString> resolved = QFileInfo::exists(folder) ? folder : walk(folder);
        if (!resolved)
            return normalized;
        known = m_folders.insert(folder, *resolved);
    }
    const QString &resolved = *known;
    const QString exact = resolved == folder ? normalized : joinPath(resolved, name);
    const auto read = m_entries.constFind(resolved);
    if (read != m_entries.constEnd()) {
        if (read->names.contains(name))
            return exact;
        const QString entry = read->byLowerName.value(name.toLower());
        if (!entry.isEmpty())
            return joinPath(resolved, entry);
        return QFileInfo::exists(exact) ? exact : normalized;
    }
    if (QFileInfo::exists(exact))
        return exact;
    const QString entry = matchEntry(resolved, name);
    return entry.isEmpty() ? normalized : joinPath(resolved, entry);
}

QString findPathCaseInsensitive(const QString &path)
{
    return CaseInsensitivePathFinder().find(path);
}

}  // namespace quvo
