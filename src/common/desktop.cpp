#include "common/desktop.h"

#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QtGlobal>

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
