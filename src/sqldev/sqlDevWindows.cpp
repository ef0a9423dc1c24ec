#include "sqldev/sqlDevWindows.h"

#include "app/Main.h"
#include "sqldev/execScr.h"

namespace quvo {

void registerSqlDevWindows(TfmMain &main)
{
    main.windowRegistry().provide(QStringLiteral("TfmScript"), [](const WindowContext &context) {
        auto *runner = new TfmScript(context);
        runner->p_auto = false;
        return runner;
    });
    main.addCloseGuard([] { return TfmScript::mayMainWindowClose(); });
}

}  // namespace quvo
