// Internal to platform/: what the layer keeps for each connection (its
// atoms, what the window manager offers) is forgotten as the connection
// closes, so that a connection opened later at the same address, perhaps
// to another server, never reads the first one's.
//
// Needs from the caller: an open Display, one thread. Does not: keep
// anything itself.
#pragma once

#include <X11/Xlib.h>

// Has Forget called with Dpy as Xlib closes it, before the Display is freed.
void WhenDisplayCloses(Display* Dpy, void (*Forget)(Display*));
