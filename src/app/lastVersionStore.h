#pragma once
// The last version put into the script store, per server and logon user: the list of entries
// "#SERVER/USER/NAME#" kept in currLastVer and in MONITOR.INI (PL/SQL, VER_LAST). Plain
// functions: the runner and the settings window use them whether a version window exists or not.
#include "app/settings.h"

namespace quvo {

// `list` with `name` recorded for `server` and `user`: an entry of that server and user is
// replaced and moves to the end, every other entry stays. `changed` is false when the list
// already held exactly that entry.
QString recordLastVersion(const QString &list, const QString &server, const QString &user,
                          const QString &name, bool &changed);
// The name recorded for `server` and `user`, upper-cased; empty when there is none.
QString lastVersionOf(const QString &list, const QString &server, const QString &user);

// ShraniLastVer: records `name` for the settings' server and user and writes VER_LAST to
// the INI file at `iniPath` (other lines unchanged); nothing is written when nothing changed.
void ShraniLastVer(MonitorSettings &settings, const QString &name, const QString &iniPath);
// GetLastVer.
QString GetLastVer(const MonitorSettings &settings);

}  // namespace quvo
