#include "admin/adminWindows.h"

#include "admin/LOCK.h"
#include "app/Main.h"

namespace quvo {

void registerAdminWindows(TfmMain &main)
{
    main.windowRegistry().provide(QStringLiteral("TfmLock"), [](const WindowContext &context) {
        return new TfmLock(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmLockOra19"),
                                  [](const WindowContext &context) {
                                      return new TfmLockOra19(context);
                                  });
}

}  // namespace quvo
