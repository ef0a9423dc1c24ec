#include "batch/programWindows.h"

#include "admin/adminWindows.h"
#include "admin/cmpstru.h"
#include "admin/sysCheck.h"
#include "app/Main.h"
#include "sqldev/sqlDevWindows.h"
#include "sqldev/versionWindows.h"

namespace quvo {

void registerProgramWindows(TfmMain &main)
{
    registerSqlDevWindows(main);
    registerAdminWindows(main);
    registerStructureCompareWindow(main);
    registerSystemReportWindow(main);
    registerVersionWindows(main);
}

}  // namespace quvo
