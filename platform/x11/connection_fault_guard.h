// Internal to platform/: a guard round calls into the GL driver while the
// connection may go under them. Mesa's GLX set-up reads replies it never got
// when the server goes away mid-way (glXGetConfig takes a NULL extension
// reply) and faults; a bare GLX program dies the same way. While a guard is
// alive, a SIGSEGV or SIGBUS with the connection closed by xcb ends the
// program as every lost connection does: SayConnectionLost's line
// and status 1. On a healthy connection the fault is a bug, ours or the
// driver's, and crashes as it would without the guard.
//
// Needs from the caller: an open Display, one thread making guards; guards
// may nest. Does not: hide a fault while the connection is healthy.
#pragma once

#include <X11/Xlib.h>
#include <signal.h>

class TConnectionFaultGuard {
 public:
  explicit TConnectionFaultGuard(Display* Dpy);
  ~TConnectionFaultGuard();
  TConnectionFaultGuard(const TConnectionFaultGuard&) = delete;
  TConnectionFaultGuard& operator=(const TConnectionFaultGuard&) = delete;

 private:
  Display* Outer_;  // the display an enclosing guard watches, if any
};
