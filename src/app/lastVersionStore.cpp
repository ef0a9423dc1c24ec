#include "app/lastVersionStore.h"

#include "common/iniFile.h"

namespace quvo {

namespace {

QString entryKey(const QString &server, const QString &user)
{
    return (QLatin1Char('#') + server + QLatin1Char('/') + user + QLatin1Char('/')).toUpper();
}

}  // namespace

QString recordLastVersion(const QString &list, const QString &server, const QString &user,
                          const QString &name, bool &changed)
{
    const QString upper = list.toUpper();
    const QString key = entryKey(server, user);
    const QString entry = key + name.toUpper() + QLatin1Char('#');
    changed = !upper.contains(entry);
    if (!changed)
        return list;
    const qsizetype start = upper.indexOf(key);
    if (start < 0)
        return list + entry;
    const qsizetype nameEnd = upper.indexOf(QLatin1Char('#'), start + key.size());
    const qsizetype end = nameEnd < 0 ? upper.size() : nameEnd + 1;
    return upper.left(start) + upper.mid(end) + entry;
}

QString lastVersionOf(const QString &list, const QString &server, const QString &user)
{
    const QString upper = list.toUpper();
    const QString key = entryKey(server, user);
    const qsizetype start = upper.indexOf(key);
    if (start < 0)
        return {};
    const qsizetype nameStart = start + key.size();
    const qsizetype nameEnd = upper.indexOf(QLatin1Char('#'), nameStart);
    return upper.mid(nameStart, nameEnd < 0 ? -1 : nameEnd - nameStart);
}

void ShraniLastVer(MonitorSettings &settings, const QString &name, const QString &iniPath)
{
    bool changed = false;
    const QString list =
        recordLastVersion(settings.currLastVer, settings.connServer, settings.connUser, name, changed);
    if (!changed)
        return;
    settings.currLastVer = list;
    IniFile ini(iniPath);
    ini.writeString(monitor::kPlSql, QStringLiteral("VER_LAST"), list);
    ini.save();
}

QString GetLastVer(const MonitorSettings &settings)
{
    return lastVersionOf(settings.currLastVer, settings.connServer, settings.connUser);
}

}  // namespace quvo
