// The display connection as one module-level pointer: the program has one.
#include "platform/x11/display.h"

#include <X11/XKBlib.h>
#include <X11/Xlib-xcb.h>
#include <xcb/sync.h>
#include <xcb/xcb.h>

#include <errno.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text/escape.h"
#include "platform/x11/atoms.h"
#include "platform/x11/clipboard.h"
#include "platform/x11/errors.h"
#include "platform/x11/properties.h"
#include "platform/x11/startup_notification.h"

namespace {

Display* Connection = nullptr;
Window Leader = None;

// Never mapped, so never seen; it leads its own group, as ICCCM's client
// leader does. Whether the server made it is known from the answer to
// XkbSetDetectableAutoRepeat, which the connection needs anyway: no round
// trip of its own.
Window CreateLeader(Display* Dpy) {
  TXErrorScope Errors(Dpy);
  const Window W = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), -10, -10, 1, 1, 0, 0, 0);
  SetWMHints(Dpy, W, W);
  // Where launchers and managers look for the launch a group belongs to.
  SetStartupId(Dpy, W);
  // A held key repeats as presses alone, not as release and press pairs,
  // so that a key acting on its release acts once.
  XkbSetDetectableAutoRepeat(Dpy, True, nullptr);
  if (Errors.Take() == 0) return W;
  XDestroyWindow(Dpy, W);
  return None;
}

// The server has gone (killed, or the session ended), or xcb closed the
// connection because memory ran out. Nothing more can be shown or asked,
// and the usual exit would run the driver's and our own clean-up against a
// dead connection while the driver's threads still run: say so on one line
// and end at once. Nothing is allocated on the way: memory may be what ran
// out.
int LostConnection(Display* Dpy) {
  SayConnectionLost(Dpy);
  _exit(1);
}

}  // namespace

void SayConnectionLost(Display* Dpy) {
  TFixedMessageLine Line(program_invocation_short_name);
  if (xcb_connection_has_error(XGetXCBConnection(Dpy)) == XCB_CONN_CLOSED_MEM_INSUFFICIENT) {
    Line.Add("out of memory");
  } else {
    // Xlib's own copy of the name it connected to ($DISPLAY): reading it is
    // safe in a signal handler, where getenv is not.
    Line.Add("lost the connection to the X server \"").AddEscaped(DisplayString(Dpy)).Add("\"");
  }
  Line.Write(STDERR_FILENO);
}

Display* ApplicationDisplay() { return Connection; }

Window ApplicationLeader() { return Leader; }

Display* OpenApplicationDisplay() {
  if (Connection == nullptr) {
    // Before the connection exists, so that no error can meet Xlib's
    // default handler, which ends the process.
    InstallXErrorHandler();
    XSetIOErrorHandler(LostConnection);
    // Ours alone: a program we start is not part of our launch.
    TakeStartupId();
    Connection = XOpenDisplay(nullptr);
    // Xlib takes any screen number DISPLAY names (":0.7", ":0.-1") and only
    // the first look at that screen's visual or root finds nothing there.
    if (Connection != nullptr &&
        (DefaultScreen(Connection) < 0 || DefaultScreen(Connection) >= ScreenCount(Connection))) {
      XCloseDisplay(Connection);
      Connection = nullptr;
    }
    if (Connection != nullptr) {
      // Whether the server counts (SYNC, for frame sync) is asked now, and
      // answered in the atoms' round trip.
      xcb_prefetch_extension_data(XGetXCBConnection(Connection), &xcb_sync_id);
      // Every atom the program uses, in one round trip, before any is needed.
      AtomsOf(Connection);
      Leader = CreateLeader(Connection);
    }
  }
  return Connection;
}

void CloseApplicationDisplay() {
  if (Connection == nullptr) return;
  // What the user copied outlives the program where a clipboard manager runs.
  SaveClipboard(Connection);
  if (Leader != None) XDestroyWindow(Connection, Leader);
  Leader = None;
  XCloseDisplay(Connection);
  Connection = nullptr;
}
