#include "common/desktop.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLatin1StringView>
#include <QPointer>
#include <QResizeEvent>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <QtGlobal>

#include <algorithm>

namespace quvo {

namespace {

bool &withoutDesktopFlag()
{
    static bool withoutDesktop = false;
    return withoutDesktop;
}

}  // namespace

bool displayAvailable()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY")
           || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

bool unattendedWithoutDesktop()
{
    return withoutDesktopFlag();
}

void setUnattendedWithoutDesktop(bool withoutDesktop)
{
    withoutDesktopFlag() = withoutDesktop;
}

namespace {

QtMessageHandler g_previousHandler = nullptr;

// Qt speaks in the default category or in categories of its own ("qt.qpa.…"); the program
// writes its lines itself and logs in categories named after it.
bool isQtNote(QtMsgType type, const QMessageLogContext &context)
{
    if (type != QtDebugMsg && type != QtInfoMsg && type != QtWarningMsg)
        return false;
    const QLatin1StringView category(context.category ? context.category : "default");
    return category == QLatin1StringView("default") || category.startsWith(QLatin1StringView("qt."));
}

void withoutQtNotes(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (isQtNote(type, context))
        return;
    if (g_previousHandler)
        g_previousHandler(type, context, message);
}

}  // namespace

void keepPlatformNotesOffStandardError()
{
    g_previousHandler = qInstallMessageHandler(withoutQtNotes);
}

bool closeWhenNobodyCanLook(QWidget *window)
{
    if (!unattendedWithoutDesktop() || !window)
        return false;
    const QPointer<QWidget> guard(window);
    QTimer::singleShot(0, window, [guard] {
        if (guard)
            guard->close();
    });
    return true;
}

}  // namespace quvo

// ---------------------------------------------------------------- windows on the screen

namespace quvo {

void makeToolWindowOf(QWidget &window, QWidget &owner)
{
    const Qt::WindowFlags hints = (window.windowFlags() & ~Qt::WindowType_Mask) | Qt::WindowTitleHint
                                  | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                                  | Qt::WindowCloseButtonHint;
    window.setParent(&owner, Qt::Dialog | hints);
}

QRect availableArea(const QWidget &window)
{
    const QScreen *screen = window.screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

namespace {

int fittedLength(int length, int room, int minimum)
{
    return std::max(std::min(length, room), minimum);
}

// The first coordinate of a span of `length` that starts at `start`, moved into
// [areaStart, areaEnd); a span longer than the area keeps to its start.
int fittedStart(int start, int length, int areaStart, int areaEnd)
{
    return std::max(std::min(start, areaEnd - length), areaStart);
}

// Asked of the platform window: QWidget keeps the frame it saw first, and a window manager that
// frames a window where it was asked to be sends no move that would refresh it.
QMargins marginsOf(const QWidget &window)
{
    const QWindow *handle = window.windowHandle();
    return handle && handle->isVisible() ? handle->frameMargins() : QMargins();
}

// The frame a window gets: its own once the window manager has framed it, else that of another
// window of the program already framed (the window manager frames them alike).
QMargins frameOf(const QWidget &window)
{
    const QMargins own = marginsOf(window);
    if (!own.isNull())
        return own;
    QMargins framed;
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && other->windowType() != Qt::Popup
            && other->windowType() != Qt::ToolTip) {
            const QMargins margins = marginsOf(*other);
            if (margins.top() > framed.top())
                framed = margins;
        }
    }
    return framed;
}

bool managedByWindowManager(const QWidget &window)
{
    return window.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen);
}

// The client area of `window` centred over the window it belongs to when that one is on the
// screen, else on the screen.
QRect centred(const QWidget &window, const QMargins &frame)
{
    const QWidget *owner = window.parentWidget() ? window.parentWidget()->window() : nullptr;
    const QRect over = owner && owner->isVisible() ? owner->frameGeometry() : availableArea(window);
    QRect client = window.geometry();
    client.moveCenter(over.center());
    return client.translated((frame.left() - frame.right()) / 2, (frame.top() - frame.bottom()) / 2);
}

// The client area is set, not the frame's corner: the window manager puts the frame around it
// and leaves the client where it was asked to be.
void placeWithin(QWidget &window, const QRect &client, const QMargins &frame)
{
    const QRect placed = placedWithin(client, frame, availableArea(window), window.minimumSize());
    if (placed != window.geometry())
        window.setGeometry(placed);
}

bool isPlacedWindow(const QObject *watched)
{
    const auto *widget = qobject_cast<const QWidget *>(watched);
    if (!widget || !widget->isWindow())
        return false;
    const Qt::WindowType type = widget->windowType();
    return type == Qt::Window || type == Qt::Dialog;
}

// A window the program makes larger (a layout that grows once the window is filled, a panel
// that opens) is kept on the screen; a size the user gives it through the window manager stays.
bool grewByProgram(const QEvent &event)
{
    if (event.type() != QEvent::Resize || event.spontaneous())
        return false;
    const auto &resize = static_cast<const QResizeEvent &>(event);
    return resize.size().width() > resize.oldSize().width() || resize.size().height() > resize.oldSize().height();
}

class OpeningWindowsOnScreen : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (!m_placing && isPlacedWindow(watched)) {
            auto &window = *static_cast<QWidget *>(watched);
            if (event->type() == QEvent::Show)
                place(window);
            else if (grewByProgram(*event) && window.isVisible() && window.property(kPlaced).toBool())
                keepWithinScreen(window);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void place(QWidget &window)
    {
        if (managedByWindowManager(window))
            return;
        const QScopedValueRollback placing(m_placing, true);
        const QMargins frame = frameOf(window);
        const bool firstShow = !window.property(kPlaced).toBool();
        window.setProperty(kPlaced, true);
        const bool placedByItsCode = window.testAttribute(Qt::WA_Moved);
        placeWithin(window, firstShow && !placedByItsCode ? centred(window, frame) : window.geometry(), frame);
    }

    static constexpr const char *kPlaced = "quvoPlacedOnScreen";
    bool m_placing = false;
};

}  // namespace

QRect placedWithin(const QRect &client, const QMargins &frame, const QRect &area, const QSize &minimum)
{
    const QRect room = area.marginsRemoved(frame);
    QRect placed(client.topLeft(), QSize(fittedLength(client.width(), room.width(), minimum.width()),
                                         fittedLength(client.height(), room.height(), minimum.height())));
    placed.moveLeft(fittedStart(placed.left(), placed.width(), room.left(), room.left() + room.width()));
    placed.moveTop(fittedStart(placed.top(), placed.height(), room.top(), room.top() + room.height()));
    return placed;
}

void keepWithinScreen(QWidget &window)
{
    if (!managedByWindowManager(window))
        placeWithin(window, window.geometry(), frameOf(window));
}

void keepOpeningWindowsOnScreen()
{
    static QPointer<OpeningWindowsOnScreen> installed;
    if (installed || !qApp)
        return;
    installed = new OpeningWindowsOnScreen(qApp);
    qApp->installEventFilter(installed);
}

}  // namespace quvo
