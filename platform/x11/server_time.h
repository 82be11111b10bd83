// Internal to platform/: the server's time of now, for the requests that
// want one (an activation weighed by a manager's focus-stealing rules, a
// selection's start), and the activation asked with it.
//
// Needs from the caller: a window of ours that selects PropertyChangeMask,
// and its events handed back. Does not: wait; the answer comes as an event
// in the caller's own loop.
#pragma once

#include <X11/Xlib.h>

#include <optional>

// Asks for the server's time: a change to a property of W's that nothing
// else reads, whose PropertyNotify carries the time (a map or expose event
// carries none).
void AskServerTime(Display* Dpy, Window W);
// The time Event carries when it is the answer to AskServerTime; nothing
// for any other event.
std::optional<Time> ServerTimeIn(Display* Dpy, const XEvent& Event);

// Asks a window manager to activate W as an application (source 1) would,
// at When, a server time its focus-stealing rules can weigh; Current is the
// window that has the focus (None or PointerRoot when no window has).
void AskForActivation(Display* Dpy, Window W, Time When, Window Current);
