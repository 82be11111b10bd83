// Internal to platform/: the program's one connection to the X server, opened
// by TApplication::Initialize and closed when the application has finished;
// the window code, the WGL stand-ins and the error box all use it. With it
// comes the application's hidden leader window, which every window of the
// program names as its group leader and which owns an error box raised
// before there is a main window.
//
// Needs from the caller: one thread. Does not: retry, or talk to more than
// one display.
#pragma once

#include <X11/Xlib.h>

// Connects to $DISPLAY with the X error handler installed; nullptr when no
// connection can be made. A second call returns the open connection. Should
// the server go away later, the program says so on stderr in one line and
// ends at once with status 1. Takes the launcher's startup id from the
// environment first (startup_notification.h), and turns on detectable
// autorepeat, so that a held key comes as presses without releases.
Display* OpenApplicationDisplay();

// The line the program ends with when the connection is gone, on stderr:
// "out of memory" where xcb closed it for lack of memory, else that the
// connection to the server ($DISPLAY) was lost. Allocates nothing and is
// async-signal-safe.
void SayConnectionLost(Display* Dpy);

// The open connection; nullptr before.
Display* ApplicationDisplay();

// The hidden leader window, made when the connection opens and never
// mapped; None before.
Window ApplicationLeader();

// Closes the connection, if open, handing what the program holds on the
// clipboard to a clipboard manager first (clipboard.h); ApplicationDisplay()
// is nullptr after.
void CloseApplicationDisplay();
