// Internal to platform/: one look at a top-level window for the placement,
// every X request it needs sent together on the connection's XCB side and
// their replies read after, so that a look costs about two round trips (one
// more for each level of frame windows past the first, and one where a
// frame's pixels must be read), not one a question.
//
// Needs from the caller: an open Display whose Xlib runs on XCB (every
// libX11 since 1.2), one thread. Does not: decide anything from what it sees
// (placement_rules.h does), or raise an X error: a window gone meanwhile is
// a look that says so.
#pragma once

#include <X11/Xlib.h>

#include "platform/x11/placement_rules.h"

// What W looks like now. ManagerKeepsExtents is the caller's, from what the
// manager offers (read once per manager); the extents are read only then,
// and a frame window's pixels only without them.
TPlacementLook LookAtWindow(Display* Dpy, Window W, bool ManagerKeepsExtents);

// The outer frame of W on the root: the window a manager framed it in, or W
// itself; false when W is gone.
bool OuterFrameOf(Display* Dpy, Window W, TRootRect& Frame);
