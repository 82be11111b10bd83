// The display connection as one module-level pointer: the program has one.
#include "platform/x11/display.h"

#include "platform/x11/errors.h"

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
