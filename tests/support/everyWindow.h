#pragma once
// Every tool window the main window's menus and tool bar open, opened one after the other on a
// main window with the program's real windows (see demoMainWindow.h), for checks that hold for
// all of them: where they lie on the screen, what language they speak, how they look.
//
// The caller installs a lenient DialogScript first: windows may ask or tell something while
// they open (a gate's message, a server that lacks a table), and the scripted service answers.
// Header only: the programs of tests/admin and tests/windows, which link every window, use it.
#include "app/Main.h"
#include "app/windowRegistry.h"
#include "batch/programWindows.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QToolBar>

#include <functional>

namespace quvo::test {

// What the walk did: the entries whose window was handed on, and those that opened none (a gate
// refused, or the window closed itself at once).
struct EveryWindowWalk {
    QStringList opened;
    QStringList notOpened;
};

// `entry` is the menu entry that opened `window`.
using WindowVisitor = std::function<void(const QString &entry, QWidget &window)>;

namespace detail {

// The menu entries of the menu bar (submenus included) and the entries the tool bar's buttons
// open, in menu order; hidden entries count, as another configuration shows them.
inline QStringList windowEntries(TfmMain &main)
{
    QStringList entries;
    QList<QAction *> pending = main.menuBar()->actions();
    if (auto *toolBar = main.findChild<QToolBar *>(QStringLiteral("tbMain")))
        pending += toolBar->actions();
    while (!pending.isEmpty()) {
        QAction *action = pending.takeFirst();
        if (action->menu()) {
            pending += action->menu()->actions();
            continue;
        }
        QString name = action->objectName();
        if (const ToolButtonEntry *button = findToolButton(name))
            name = QLatin1String(button->opener);
        if (!entries.contains(name) && toolWindowOfAction(name, false))
            entries.append(name);
    }
    return entries;
}

// Hands a window to the visitor once it is shown and has settled, then closes it. A modal
// window is visited from inside its own event loop.
class ModalWindowVisitor : public QObject {
public:
    ModalWindowVisitor(const QString &entry, const WindowVisitor &visit, const QWidget *main)
        : m_entry(entry), m_visit(visit), m_main(main)
    {
        qApp->installEventFilter(this);
    }
    ~ModalWindowVisitor() override { qApp->removeEventFilter(this); }
    bool visited() const { return m_visited; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *window = qobject_cast<QWidget *>(watched);
        if (event->type() != QEvent::Show || !window || !window->isWindow() || window == m_main
            || window->windowModality() == Qt::NonModal || m_visited)
            return false;
        m_visited = true;
        const QPointer<QWidget> shown(window);
        QTimer::singleShot(0, this, [this, shown] {
            QCoreApplication::processEvents();
            if (!shown)
                return;
            m_visit(m_entry, *shown);
            if (auto *dialog = qobject_cast<QDialog *>(shown.data()))
                dialog->reject();
            else if (shown)
                shown->close();
        });
        return false;
    }

private:
    QString m_entry;
    const WindowVisitor &m_visit;
    const QWidget *m_main;
    bool m_visited = false;
};

// The lock and audit entries open one of two windows by the server's version: both are walked.
inline QStringList versionsToOpen(const QString &entry)
{
    const ToolWindowEntry *upTo18 = toolWindowOfAction(entry, false);
    const ToolWindowEntry *above18 = toolWindowOfAction(entry, true);
    if (upTo18 == above18)
        return {QString()};
    return {QStringLiteral("12"), QStringLiteral("19")};
}

}  // namespace detail

// Opens each window of `main`'s menus and tool bar that this version has, hands it to `visit`
// and closes it again.
inline EveryWindowWalk forEveryWindow(TfmMain &main, const WindowVisitor &visit)
{
    EveryWindowWalk walk;
    const QString serverVersion = main.ORACLEVersion;
    for (const QString &entry : detail::windowEntries(main)) {
        for (const QString &version : detail::versionsToOpen(entry)) {
            main.ORACLEVersion = version.isEmpty() ? serverVersion : version;
            const ToolWindowEntry *window =
                toolWindowOfAction(entry, main.ORACLEVersion.toInt() > 18);
            if (!main.windowRegistry().isProvided(QLatin1String(window->windowClass)))
                continue;
            const QString name = version.isEmpty() ? entry : entry + QLatin1Char('/') + version;
            bool shown = false;
            if (window->mode == OpenMode::Modal) {
                const detail::ModalWindowVisitor modal(name, visit, &main);
                main.openToolWindow(entry);
                shown = modal.visited();
            } else if (const QPointer<QWidget> opened = main.openToolWindow(entry)) {
                QCoreApplication::processEvents();
                shown = opened && opened->isVisible();
                if (shown)
                    visit(name, *opened);
                if (opened)
                    opened->close();
            }
            (shown ? walk.opened : walk.notOpened).append(name);
            QCoreApplication::processEvents();
        }
    }
    main.ORACLEVersion = serverVersion;
    return walk;
}

}  // namespace quvo::test
