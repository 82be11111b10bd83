// The display connection as one module-level pointer: the program has one.
#include "platform/x11/display.h"

#include "platform/x11/errors.h"
#include "platform/x11/properties.h"

namespace {

Display* Connection = nullptr;
Window Leader = None;

// Never mapped, so never seen; it leads its own group, as ICCCM's client
// leader does.
Window CreateLeader(Display* Dpy) {
  TXErrorScope Errors(Dpy);
  const Window W = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), -10, -10, 1, 1, 0, 0, 0);
  if (Errors.Take() != 0) return None;
  SetWMHints(Dpy, W, W);
  return W;
}

}  // namespace

Display* ApplicationDisplay() { return Connection; }

Window ApplicationLeader() { return Leader; }

Display* OpenApplicationDisplay() {
  if (Connection == nullptr) {
    // Before the connection exists, so that no error can meet Xlib's
    // default handler, which ends the process.
    InstallXErrorHandler();
    Connection = XOpenDisplay(nullptr);
    if (Connection != nullptr) Leader = CreateLeader(Connection);
  }
  return Connection;
}

void CloseApplicationDisplay() {
  if (Connection == nullptr) return;
  if (Leader != None) XDestroyWindow(Connection, Leader);
  Leader = None;
  XCloseDisplay(Connection);
  Connection = nullptr;
}
