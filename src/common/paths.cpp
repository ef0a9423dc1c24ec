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

// The entry of `folder` named `component` without regard to case, or an empty string.
QString CaseInsensitivePathFinder::matchEntry(const QString &folder, const QString &component)
{
    auto found = m_entries.find(folder);
    if (found == m_entries.end()) {
        QHash<QString, QString> byName;
        const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
        const QStringList entries =
            dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
        // Of entries that differ only in case, the first by name is taken.
        for (const QString &entry : entries) {
            if (!byName.contains(entry.toLower()))
                byName.insert(entry.toLower(), entry);
        }
        found = m_entries.insert(folder, byName);
    }
    return found->value(component.toLower());
}

QString CaseInsensitivePathFinder::find(const QString &path)
{
    QString normalized = path;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (normalized.isEmpty() || QFileInfo::exists(normalized))
        return normalized;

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
            return normalized;
        current = current.isEmpty() ? entry : joinPath(current, entry);
    }
    return current;
}

QString findPathCaseInsensitive(const QString &path)
{
    return CaseInsensitivePathFinder().find(path);
}

}  // namespace quvo
