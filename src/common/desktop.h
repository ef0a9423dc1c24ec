#pragma once

namespace quvo {

// Whether the environment names a display (X11 or Wayland) a window could be shown on.
bool displayAvailable();

// A command-line run started with no display at all (a scheduler, a service): nobody can
// answer a dialog or correct a logon, so the run must end by itself. The program start
// decides it once; everything else asks.
bool unattendedWithoutDesktop();
void setUnattendedWithoutDesktop(bool withoutDesktop);

}  // namespace quvo
