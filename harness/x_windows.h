// Looking at the windows of a test's X server as a user's tools would: found
// by name anywhere in the tree, their frames, places and sizes on the
// screen, whether they show, and their properties as another client reads
// them.
//
// Needs from the caller: an open connection to the server (an XSession's,
// or the test's own). Does not: start or end anything, change any window,
// or read the program's own code; a window that vanishes while it is looked
// at reads as absent, never as an error that ends the test.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "harness/wait.h"

namespace xtest {

// Windows can vanish while a test walks the tree; such errors are expected
// and must not end the test process, whatever handler it runs otherwise.
// Every harness part that looks at another client's windows holds one.
class IgnoreXErrors {
 public:
  explicit IgnoreXErrors(Display* Dpy) : Dpy_(Dpy) {
    XSync(Dpy_, False);
    Previous_ = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }
  ~IgnoreXErrors() {
    XSync(Dpy_, False);
    XSetErrorHandler(Previous_);
  }
  IgnoreXErrors(const IgnoreXErrors&) = delete;
  IgnoreXErrors& operator=(const IgnoreXErrors&) = delete;

 private:
  Display* Dpy_;
  XErrorHandler Previous_;
};

struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const Rect&) const = default;
};
// As a test's failure message shows it: X,Y WIDTHxHEIGHT.
inline void PrintTo(const Rect& R, std::ostream* Out) {
  *Out << R.X << "," << R.Y << " " << R.Width << "x" << R.Height;
}

// Interned atom on the session's connection.
Atom AtomOf(Display* Dpy, const char* Name);

// Takes Dpy's screen as a window manager of the test's own: selects
// SubstructureRedirect on the root and names a check window that lists
// Supported (_NET_SUPPORTING_WM_CHECK, _NET_SUPPORTED), as an EWMH manager
// does. Returns the check window. The caller makes sure no other manager
// runs (the server refuses a second SubstructureRedirect).
Window AnnounceWindowManager(Display* Dpy, const std::vector<const char*>& Supported);

// A viewable top-level client window whose WM_NAME or _NET_WM_NAME is Name,
// searched through the whole tree until Timeout; 0 when none appears.
Window WaitForWindow(Display* Dpy, const std::string& Name, Milliseconds Timeout);
// Every window, viewable or not, whose WM_NAME or _NET_WM_NAME is Name.
std::vector<Window> FindWindows(Display* Dpy, const std::string& Name);

// The ancestor of Client that is a child of the root: the window manager's
// frame, or Client itself without one.
Window TopLevelOf(Display* Dpy, Window Client);
// Position on the screen and size of a window (border included).
Rect RootGeometry(Display* Dpy, Window W);
// The outer frame around Client as a user sees it.
inline Rect FrameGeometry(Display* Dpy, Window Client) {
  return RootGeometry(Dpy, TopLevelOf(Dpy, Client));
}
// Mapped with all its ancestors (map state IsViewable).
bool IsShown(Display* Dpy, Window W);

// Text of a STRING, UTF8_STRING or COMPOUND_TEXT property; nullopt if unset.
std::optional<std::string> TextProperty(Display* Dpy, Window W, const char* Name);
// The raw items of a 32-bit property (CARDINAL, ATOM, WINDOW, ...), widened
// to long as Xlib delivers them; empty if unset.
std::vector<long> LongProperty(Display* Dpy, Window W, const char* Name);
// WM_CLASS as (instance, class); nullopt if unset.
std::optional<std::pair<std::string, std::string>> ClassHint(Display* Dpy, Window W);
// WM_STATE's state field (1 normal, 3 iconic); nullopt if unset.
std::optional<long> WmState(Display* Dpy, Window W);

}  // namespace xtest
