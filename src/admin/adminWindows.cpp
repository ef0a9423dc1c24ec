#include "admin/adminWindows.h"

#include "admin/LOCK.h"
#include "admin/allGrant.h"
#include "admin/aly.h"
#include "admin/audit.h"
#include "admin/beriFile.h"
#include "admin/disRef.h"
#include "admin/disTrigg.h"
#include "admin/dolTabel.h"
#include "admin/genReplProc.h"
#include "admin/instUsers.h"
#include "admin/kocka.h"
#include "admin/longLogins.h"
#include "admin/moreUsers.h"
#include "admin/pipes.h"
#include "admin/quvoMonitor.h"
#include "admin/quvoLog.h"
#include "admin/showLog.h"
#include "admin/repair.h"
#include "admin/sistemskiParametri.h"
#include "admin/sqlUtl.h"
#include "admin/tabConte.h"
#include "admin/tabStru.h"
#include "admin/tableRef.h"
#include "admin/valiStru.h"
#include "app/Main.h"

#include <QComboBox>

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
    main.windowRegistry().provide(QStringLiteral("TfmAudit"), [](const WindowContext &context) {
        return new TfmAudit(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmAuditOra19"),
                                  [](const WindowContext &context) {
                                      return new TfmAuditOra19(context);
                                  });
    main.windowRegistry().provide(QStringLiteral("TfmMoreUsers"), [&main](const WindowContext &context) {
        MoreUsersHooks hooks;
        hooks.setReplacementUsers = [&main](const QString &userZelk, const QString &userPorvik) {
            main.currUserAsZelk = userZelk;
            main.currUserAsPorvik = userPorvik;
        };
        hooks.openScriptRunner = [&main](const QString &script) {
            QWidget *runner = main.openToolWindow(QStringLiteral("mmExecScript"));
            if (!runner)
                return;
            if (auto *scripts = runner->findChild<QComboBox *>(QStringLiteral("cbAllScripts")))
                scripts->setEditText(script);
            QMetaObject::invokeMethod(runner, "cbAllScriptsClick");
        };
        hooks.substituteScript = [&main](const QString &text) {
            return main.zamenjave(text, QStringLiteral("SKRIPTA"));
        };
        return new TfmMoreUsers(context, std::move(hooks));
    });
    main.windowRegistry().provide(QStringLiteral("TfmTableContent"), [](const WindowContext &context) {
        return new TfmTableContent(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmTableStru"), [](const WindowContext &context) {
        return new TfmTableStru(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmRef"), [](const WindowContext &context) {
        return new TfmRef(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmAly"), [](const WindowContext &context) {
        return new TfmAly(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmInstUsers"), [](const WindowContext &context) {
        return new TfmInstUsers(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmSistemskiParametri"),
                                  [](const WindowContext &context) {
                                      return new TfmSistemskiParametri(context);
                                  });
    main.windowRegistry().provide(QStringLiteral("TfmDisRef"), [](const WindowContext &context) {
        return new TfmDisRef(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmDisTrigg"), [](const WindowContext &context) {
        return new TfmDisTrigg(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmLongLogins"), [](const WindowContext &context) {
        return new TfmLongLogins(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmPipes"), [](const WindowContext &context) {
        return new TfmPipes(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmBeriFile"), [](const WindowContext &context) {
        return new TfmBeriFile(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmSQLUtl"), [](const WindowContext &context) {
        return new TfmSQLUtl(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmGenReplProc"), [](const WindowContext &context) {
        return new TfmGenReplProc(context);
    });
    main.windowRegistry().provide(QStringLiteral("TFmDolTabel"), [](const WindowContext &context) {
        return new TFmDolTabel(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmQuvoMonitor"), [](const WindowContext &context) {
        return new TfmQuvoMonitor(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmKocka"), [](const WindowContext &context) {
        return new TfmKocka(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmGrantAll"),
                                  [](const WindowContext &context) {
                                      return new TfmGrantAll(context);
                                  });
    main.windowRegistry().provide(QStringLiteral("TfmValiStru"), [](const WindowContext &context) {
        return new TfmValiStru(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmRepairTable"), [](const WindowContext &context) {
        return new TfmRepairTable(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmQuvoLog"), [](const WindowContext &context) {
        return new TfmQuvoLog(context);
    });
    main.windowRegistry().provide(QStringLiteral("TfmShowLog"), [](const WindowContext &context) {
        return new TfmShowLog(context);
    });
}

}  // namespace quvo
