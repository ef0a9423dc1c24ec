#include "sqldev/versionWindows.h"

#include "app/Main.h"
#include "app/lastVersionStore.h"
#include "sqldev/checkVersion.h"
#include "sqldev/execScr.h"
#include "sqldev/tableUtil.h"

namespace quvo {

void registerVersionWindows(TfmMain &main)
{
    main.windowRegistry().provide(QStringLiteral("TfmCheckVersion"), [](const WindowContext &context) {
        return new TfmCheckVersion(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmtableUtil"), [](const WindowContext &context) {
        return new TfmtableUtil(context);
    });
    MonitorSettings &settings = main.settings();
    setScriptVersionHooks({[&settings] { return GetLastVer(settings); },
                           [&settings](const QString &scriptName) {
                               ShraniLastVer(settings, scriptName, monitorIniPath());
                           }});
}

}  // namespace quvo
