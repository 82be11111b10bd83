// Internal to platform/: the monitors of the screen, for centring a window
// on one of them rather than across the seam of two. RandR 1.5's monitors
// where the server has them, else Xinerama's screens, else the whole
// screen as one monitor.
//
// Needs from the caller: an open Display. Does not: follow monitors being
// added or removed (asked afresh at each call), or know of work areas
// (panels); a window manager keeps a program-placed window off its panels.
#pragma once

#include <X11/Xlib.h>

#include <vector>

#include "platform/x11/geometry.h"

// Every monitor of the default screen, on the root; never empty.
std::vector<TRootRect> MonitorsOf(Display* Dpy);

// The monitor that holds most of Place (the largest overlap, as GTK finds
// a window's monitor); where Place overlaps none (or has no size), the one
// under the pointer, and the first where the pointer is on none.
TRootRect MonitorFor(Display* Dpy, const TRootRect& Place);

// The monitor that holds W's place on the screen (its frame, where a
// window manager has put one round it); as MonitorFor with no place where
// W is None or gone.
TRootRect MonitorOfWindow(Display* Dpy, Window W);
