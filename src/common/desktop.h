#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>

class QWidget;

namespace quvo {

// Whether the environment names a display (X11 or Wayland) a window could be shown on.
bool displayAvailable();

// A command-line run started with no display at all (a scheduler, a service): nobody can
// answer a dialog or correct a logon, so the run must end by itself. The program start
// decides it once; everything else asks.
bool unattendedWithoutDesktop();
void setUnattendedWithoutDesktop(bool withoutDesktop);

// Called by a window that an unattended run leaves open for a person to look at (differences,
// a report, an error). Without a desktop there is no such person: the window closes as soon as
// the event loop is free, so the run goes on. Returns whether it will close.
bool closeWhenNobodyCanLook(QWidget *window);

// Without a desktop, standard error is a scheduler's log of the run: Qt's own notes about the
// platform (no runtime folder, what the offscreen platform cannot do) stay out of it. Only
// Qt's warnings go; its errors and the program's own lines stay. Installed before the
// application object exists, as that is when the platform speaks.
void keepPlatformNotesOffStandardError();

// ---------------------------------------------------------------- windows on the screen

// Makes `window` a tool window of `owner`: a top-level window that the window manager keeps
// above `owner` and minimises with it. X11 ties a window to its owner (WM_TRANSIENT_FOR) only
// for dialog-type windows, so the window becomes one, with the title-bar buttons of an
// ordinary window.
void makeToolWindowOf(QWidget &window, QWidget &owner);

// The part of the screen a window may cover: the available area (without panels and docks) of
// the screen the window is on.
QRect availableArea(const QWidget &window);

// Where a window whose client area is `client` and whose frame adds `frame` lies within `area`:
// moved in from any edge it crosses, and first made smaller (never below `minimum`) where it
// does not fit.
QRect placedWithin(const QRect &client, const QMargins &frame, const QRect &area, const QSize &minimum);

// Moves and, where it must, shrinks `window` so that its frame lies within the available area
// of its screen. Called when a window opens, grows or is restored.
void keepWithinScreen(QWidget &window);

// From now on every window that opens is kept within the screen: one not placed by its own
// code opens centred over the window it belongs to (or on the screen), and a window shown
// again or restored is moved back onto the screen. Installed once for the application.
void keepOpeningWindowsOnScreen();

}  // namespace quvo
