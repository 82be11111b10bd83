// A private X server for end-to-end tests: Xvfb on a free display number,
// optionally with openbox managing it, plus what a test needs to drive a
// program on it the way a user would and to look at the result.
//
// Needs from the caller: Xvfb (and openbox, wmctrl for the window-manager
// helpers) installed; one XSession per test at a time is plenty, several can
// run side by side (each takes its own display number). Does not: fake any
// part of X, talk to the caller's own $DISPLAY, or keep anything after the
// XSession is destroyed (every process it started is ended by its id).
//
// Everything that waits takes a timeout and reports failure instead of
// hanging; the timeouts are hang guards, not speed goals.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/process.h"

namespace xtest {

using Milliseconds = std::chrono::milliseconds;

// Polls Condition every few milliseconds until it holds or Timeout passes.
// Returns whether it held.
bool WaitUntil(const std::function<bool()>& Condition, Milliseconds Timeout);

struct SessionOptions {
  bool WindowManager = true;             // start openbox and wait until it runs
  std::vector<std::string> ServerArgs;   // extra Xvfb arguments, e.g. {"-extension", "GLX"}
};

class XSession {
 public:
  // Starts Xvfb -screen 0 1024x768x24 -nolisten tcp on a display number the
  // server picks itself (-displayfd), then openbox if asked. Throws
  // std::runtime_error when either does not come up.
  explicit XSession(const SessionOptions& Options = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return DisplayName_; }
  // The session's own connection, for looking at windows.
  Display* Connection() const { return Dpy_; }
  bool HasWindowManager() const { return WindowManager_ != nullptr; }

  // Starts a program on this display (DISPLAY set, plus Env).
  std::unique_ptr<harness::Process> Start(const std::vector<std::string>& Argv,
                                 harness::Process::EnvChanges Env = {}) const;

 private:
  std::unique_ptr<harness::Process> Server_;
  std::unique_ptr<harness::Process> WindowManager_;
  std::string DisplayName_;
  Display* Dpy_ = nullptr;
};

struct Rect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const Rect&) const = default;
};

// Interned atom on the session's connection.
Atom AtomOf(Display* Dpy, const char* Name);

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

// A screenshot of a window as it shows on the screen, 0xRRGGBB per pixel.
struct Image {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // row by row from the top
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
  // How many pixels of Colour there are inside the rectangle (whole image if empty).
  int Count(std::uint32_t Colour, Rect Area = {}) const;
};
Image Capture(Display* Dpy, Window W);
// Writes Picture as an 8-bit RGB PNG (the offscreen PNG writer); false when
// the file cannot be written.
bool SavePng(const Image& Picture, const std::string& Path);

// Asks the window manager to close the window, as its close button does
// (wmctrl -i -c). Returns whether wmctrl succeeded.
bool CloseViaWindowManager(const XSession& Session, Window Client);
// Sends WM_DELETE_WINDOW directly, as a window manager would; for sessions
// without one.
void SendDeleteWindow(Display* Dpy, Window Client);

}  // namespace xtest
