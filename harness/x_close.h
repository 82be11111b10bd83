// Closing a program's window as its user does: through the window manager's
// close where the manager offers one (wmctrl, as a taskbar or a pager
// sends it), else the WM_DELETE_WINDOW a close button sends.
//
// Needs from the caller: a session, and the client window (not its frame)
// of a program started on it. Does not: wait for the program to end or its
// window to go (only for wmctrl to have sent the request; the caller waits
// for the program's exit), or kill anything.
#pragma once

#include <X11/Xlib.h>

#include "harness/x_session.h"

namespace xtest {

// Closes the window as a user does: through the window manager's close
// (wmctrl -i -c) where it takes _NET_CLOSE_WINDOW; else (twm, no manager)
// WM_DELETE_WINDOW sent directly, as twm's own Delete does. Returns whether
// the request went out.
bool CloseViaWindowManager(const XSession& Session, Window Client);
// Whether the running window manager lists Feature in _NET_SUPPORTED.
bool WindowManagerSupports(Display* Dpy, const char* Feature);
// Sends WM_DELETE_WINDOW directly, as a window manager would; for sessions
// without one.
void SendDeleteWindow(Display* Dpy, Window Client);
// Sends the WM_PROTOCOLS message of Protocol (an atom's name) to Client, as
// a window manager does: the time CurrentTime, then Rest in the message's
// last three longs. Waits until the server has delivered it.
void SendProtocolMessage(Display* Dpy, Window Client, const char* Protocol, const long (&Rest)[3]);

}  // namespace xtest
