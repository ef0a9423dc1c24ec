#include "common/desktop.h"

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

}  // namespace quvo
