// Internal to platform/: the program's one connection to the X server, opened
// by TApplication::Initialize and closed when the application has finished;
// the window code, the WGL stand-ins and the error box all use it.
//
// Needs from the caller: one thread. Does not: retry, or talk to more than
// one display.
#pragma once

#include <X11/Xlib.h>

// Connects to $DISPLAY with the X error handler installed; nullptr when no
// connection can be made. A second call returns the open connection.
Display* OpenApplicationDisplay();

// The open connection; nullptr before.
Display* ApplicationDisplay();

// Closes the connection, if open; ApplicationDisplay() is nullptr after.
void CloseApplicationDisplay();
