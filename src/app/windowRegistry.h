#pragma once
#include <QHash>
#include <QString>

#include <functional>
#include <span>

class QWidget;

namespace quvo {

struct WindowContext;

// How a menu entry shows its window: a new window shown without waiting, or one
// shown and waited for.
enum class OpenMode { Show, Modal };

// What must hold on the server before an entry opens its window (the logon that
// enables the menus is checked by the menus themselves).
enum class WindowGate {
    None,
    MonitorTables,        // more than one QUVO_UTIL table named like 'RUVU_%'
    TableLengthTables,    // exactly three QUVO_UTIL tables named like 'QUVO_DT_%'
    OracleVersionUpTo18,  // the job variant of the lock and audit windows
    OracleVersionAbove18, // the scheduler variant
};

// One tool window the main window opens.
struct ToolWindowEntry {
    const char *windowClass;  // the key the window is provided under
    const char *action;       // the menu entry that opens it
    const char *windowName;   // the name its windows get; the window list's prefix
    OpenMode mode;
    WindowGate gate;
    // Created on the first request and shown again on later ones (never freed on closing).
    bool reused;
};

// A tool button that offers the list of its open windows before opening a new one.
struct ToolButtonEntry {
    const char *button;
    const char *windowPrefix;  // empty: the button always opens a new window
    const char *opener;        // the menu entry whose handler opens the new window
};

std::span<const ToolWindowEntry> toolWindowEntries();
std::span<const ToolButtonEntry> toolButtonEntries();
const ToolWindowEntry *findToolWindow(const QString &windowClass);
// The entry an action opens; for the lock and audit entries the variant chosen by
// the server's major version (`aboveOracle18`).
const ToolWindowEntry *toolWindowOfAction(const QString &action, bool aboveOracle18 = false);
const ToolButtonEntry *findToolButton(const QString &button);

// What an entry whose window this version does not have says when it is chosen; the
// caption is the entry's own (its "&" marks are dropped).
QString windowNotInThisVersionText(const QString &caption, bool slovene);

// Creates one tool window from what it is given; the main window names, shows and keeps
// track of it.
using ToolWindowFactory = std::function<QWidget *(const WindowContext &context)>;

// The windows that are built, by class. A window is connected with one line, e.g.
//   main.windowRegistry().provide("TfmScript",
//                                 [](const WindowContext &c) { return new TfmScript(c); });
// An entry whose window is not provided keeps its menu entry and gate and opens nothing.
class WindowRegistry {
public:
    void provide(const QString &windowClass, ToolWindowFactory factory);
    bool isProvided(const QString &windowClass) const;
    // nullptr when the class is not provided.
    QWidget *create(const QString &windowClass, const WindowContext &context) const;

private:
    QHash<QString, ToolWindowFactory> m_factories;
};

}  // namespace quvo
