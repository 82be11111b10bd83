// The display connection as one module-level pointer: the program has one
// connection, and the window code, the WGL stand-ins and the error box all
// use it.
#include "platform/x11_display.h"

#include "platform/x11_errors.h"
#include "platform/x11_window.h"

namespace {

Display* Connection = nullptr;

}  // namespace

Display* ApplicationDisplay() { return Connection; }

Display* OpenApplicationDisplay() {
  if (Connection == nullptr) {
    // Before the connection exists, so that no error can meet Xlib's
    // default handler, which ends the process.
    InstallXErrorHandler();
    Connection = XOpenDisplay(nullptr);
  }
  return Connection;
}

void CloseApplicationDisplay() {
  if (Connection == nullptr) return;
  XCloseDisplay(Connection);
  Connection = nullptr;
}
