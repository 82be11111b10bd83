// Internal to platform/: the one wait of every event loop on the
// application's display (the application's and the error box's), which
// gives the placements their looks while the queue is dry.
//
// Needs from the caller: an open Display, one thread. Does not: dispatch
// events, or wait for anything but the connection and the placements'
// deadlines.
#pragma once

#include <X11/Xlib.h>

// Returns the next event. While the queue is dry it settles every
// placement on the display and, where one is waiting for something, waits on
// the connection no longer than its deadline. A connection lost ends the
// program through Xlib's I/O error handler, as in XNextEvent.
void NextEvent(Display* Dpy, XEvent& Event);
