#include "app/windowRegistry.h"

#include <stdexcept>

namespace quvo {

namespace {

constexpr OpenMode Show = OpenMode::Show;
constexpr OpenMode Modal = OpenMode::Modal;
constexpr WindowGate None = WindowGate::None;

const ToolWindowEntry kToolWindows[] = {
    {"TFmSetup", "mmSetup", "FmSetup", Modal, None, false},
    {"TfmComments", "mmUserComments", "fmComments", Modal, None, false},
    {"TfmWorkSheet", "mmNormal", "WorkSheet", Show, None, false},
    {"TfmMasterDetail", "mmMasterDetail", "fmMasterDetail", Show, None, false},
    {"TfmSQLPart", "mmScript", "fmSQLPart", Show, None, false},
    {"TfmProject", "Project1", "fmProject", Show, None, false},
    {"TfmCheckVersion", "mmVersionCheck", "fmCheckVersion", Show, None, false},
    {"TfmInstUsers", "mmInstalations", "fmInstUsers", Show, None, false},
    {"TfmEditPL", "mmEditPL", "fmEdit", Show, None, false},
    {"TfmScript", "mmExecScript", "fmScript", Show, None, false},
    {"TfmTableStru", "mmTabStru", "fmTableStru", Show, None, false},
    {"TfmplSQLStru", "mmPLSQLStru", "fmplSQLStru", Show, None, false},
    {"TfmGrantAll", "mmGrantRevokerights", "fmGrantAll", Show, None, false},
    {"TfmErrors", "mmStatus", "fmErrors", Show, None, false},
    {"TfmShowLog", "mmTalmoraLOGactivities", "fmShowLog", Show, None, false},
    {"TfmQuvoLog", "mmShowTALMORAlog", "fmQuvoLog", Show, None, false},
    {"TfmBeriFile", "mmShowOraclesfile", "fmBeriFile", Show, None, false},
    {"TfmPipes", "mmPipe", "fmPipes", Show, None, false},
    {"TfmSistemskiParametri", "mmSistemskiParametri", "fmSistemskiParametri", Modal, None, false},
    {"TfmLongLogins", "mmLongLogin", "fmLongLogins", Show, None, false},
    {"TfmRefresh", "mmRefreshTables", "fmRefresh", Show, None, false},
    {"TfmCmpStru", "mmCompare2", "fmCmpStru", Show, None, false},
    {"TfmValiStru", "mmChecktables", "fmValiStru", Show, None, false},
    {"TfmRepairTable", "mmRepairtables", "fmRepairTable", Show, None, false},
    {"TfmDisRef", "mmConstraints", "fmDisRef", Show, None, false},
    {"TfmDisTrigg", "mmSearchfordisabledtriggers", "fmDisTrigg", Show, None, false},
    {"TfmSQLUtl", "mmSQLUtil", "fmSQLUtl", Show, None, false},
    {"TfmtableUtil", "mmTablesreccount", "fmtableUtil", Show, None, false},
    {"TfmSysCheck", "mmSistem", "fmSysCheck", Show, None, false},
    {"TfmGenReplProc", "mmGenerateProc", "fmGenReplProc", Show, None, false},
    {"TfmMoreUsers", "mmInstalationsformoreusers", "fmMoreUsers", Show, None, false},
    {"TfmLock", "mmLock", "fmLock", Show, WindowGate::OracleVersionUpTo18, true},
    {"TfmLockOra19", "mmLock", "fmLockOra19", Show, WindowGate::OracleVersionAbove18, true},
    {"TfmAudit", "mmAudit", "fmAudit", Show, WindowGate::OracleVersionUpTo18, true},
    {"TfmAuditOra19", "mmAudit", "fmAuditOra19", Show, WindowGate::OracleVersionAbove18, true},
    {"TfmKocka", "mmKocka", "fmKocka", Show, None, false},
    {"TfmQuvoMonitor", "mmMonitor", "fmQuvoMonitor", Show, WindowGate::MonitorTables, false},
    {"TFmDolTabel", "mmTableLength", "FmDolTabel", Show, WindowGate::TableLengthTables, false},
    {"TfmAly", "mmAnalyzeTable", "fmAly", Show, None, false},
    {"TfmAbout", "mmAbout", "fmAbout", Show, None, false},
};

// Windows that no menu entry opens: other windows create them through the registry (the
// PL/SQL editor's table-content and reference windows).
const char *const kWindowsOpenedByWindows[] = {
    "TfmTableContent",
    "TfmRef",
};

bool isOpenedByWindows(const QString &windowClass)
{
    for (const char *opened : kWindowsOpenedByWindows) {
        if (windowClass == QLatin1String(opened))
            return true;
    }
    return false;
}

const ToolButtonEntry kToolButtons[] = {
    {"tbWorkSheet", "WorkSheet", "mmNormal"},
    {"tbMasterDetail", "fmMasterDetail", "mmMasterDetail"},
    {"tbWSPart", "fmSQLPart", "mmScript"},
    {"tbEditPL", "fmEdit", "mmEditPL"},
    {"tbOpenProject", "", "mmVersionCheck"},
    {"tbExecScript", "fmScript", "mmExecScript"},
    {"tbErrors", "fmErrors", "mmStatus"},
    {"tbStructures", "fmTableStru", "mmTabStru"},
    {"tbPLBlocks", "fmplSQLStru", "mmPLSQLStru"},
};

bool isVariantFor(const ToolWindowEntry &entry, bool aboveOracle18)
{
    switch (entry.gate) {
    case WindowGate::OracleVersionUpTo18:
        return !aboveOracle18;
    case WindowGate::OracleVersionAbove18:
        return aboveOracle18;
    default:
        return true;
    }
}

}  // namespace

std::span<const ToolWindowEntry> toolWindowEntries()
{
    return kToolWindows;
}

std::span<const ToolButtonEntry> toolButtonEntries()
{
    return kToolButtons;
}

const ToolWindowEntry *findToolWindow(const QString &windowClass)
{
    for (const ToolWindowEntry &entry : kToolWindows) {
        if (windowClass == QLatin1String(entry.windowClass))
            return &entry;
    }
    return nullptr;
}

const ToolWindowEntry *toolWindowOfAction(const QString &action, bool aboveOracle18)
{
    for (const ToolWindowEntry &entry : kToolWindows) {
        if (action == QLatin1String(entry.action) && isVariantFor(entry, aboveOracle18))
            return &entry;
    }
    return nullptr;
}

const ToolButtonEntry *findToolButton(const QString &button)
{
    for (const ToolButtonEntry &entry : kToolButtons) {
        if (button == QLatin1String(entry.button))
            return &entry;
    }
    return nullptr;
}

QString windowNotInThisVersionText(const QString &caption, bool slovene)
{
    QString name = caption;
    name.remove(QLatin1Char('&'));
    name = name.trimmed();
    if (name.endsWith(QLatin1String("...")))
        name.chop(3);
    return slovene ? QString::fromUtf8("%1: to okno ni del te različice programa.").arg(name)
                   : QStringLiteral("%1: this window is not part of this version of the program.")
                         .arg(name);
}

void WindowRegistry::provide(const QString &windowClass, ToolWindowFactory factory)
{
    // A misspelt class would leave its menu entry silently dead.
    if (!findToolWindow(windowClass) && !isOpenedByWindows(windowClass))
        throw std::invalid_argument("no menu entry or window opens the window class "
                                    + windowClass.toStdString());
    m_factories.insert(windowClass, std::move(factory));
}

bool WindowRegistry::isProvided(const QString &windowClass) const
{
    return m_factories.contains(windowClass);
}

QWidget *WindowRegistry::create(const QString &windowClass, const WindowContext &context) const
{
    const auto found = m_factories.constFind(windowClass);
    if (found == m_factories.constEnd() || !*found)
        return nullptr;
    return (*found)(context);
}

}  // namespace quvo
