// The fault guard; see connection_fault_guard.h. The handler makes only
// async-signal-safe calls: reading xcb's error flag is a load, and the line
// is written with write(2) from a fixed buffer.
#include "platform/x11/connection_fault_guard.h"

#include <X11/Xlib-xcb.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <atomic>

#include "platform/x11/display.h"

namespace {

std::atomic<Display*> Watched{nullptr};
// The actions before the outermost guard: a fault on a healthy connection
// goes back to them (the default, which ends the process with a core, or a
// sanitizer's report).
struct sigaction BeforeSegv, BeforeBus;

void OnFault(int Signal) {
  Display* Dpy = Watched.load();
  if (Dpy != nullptr && xcb_connection_has_error(XGetXCBConnection(Dpy)) != 0) {
    SayConnectionLost(Dpy);
    _exit(1);
  }
  // Returning runs the faulting instruction again, under the action from
  // before: the crash is the one there would have been.
  sigaction(Signal, Signal == SIGBUS ? &BeforeBus : &BeforeSegv, nullptr);
}

}  // namespace

TConnectionFaultGuard::TConnectionFaultGuard(Display* Dpy) : Outer_(Watched.load()) {
  if (Outer_ == nullptr) {
    struct sigaction Action {};
    Action.sa_handler = OnFault;
    sigemptyset(&Action.sa_mask);
    sigaction(SIGSEGV, &Action, &BeforeSegv);
    sigaction(SIGBUS, &Action, &BeforeBus);
  }
  Watched.store(Dpy);
}

TConnectionFaultGuard::~TConnectionFaultGuard() {
  Watched.store(Outer_);
  if (Outer_ == nullptr) {
    sigaction(SIGSEGV, &BeforeSegv, nullptr);
    sigaction(SIGBUS, &BeforeBus, nullptr);
  }
}
