// A private X server for end-to-end tests: Xvfb on a free display number,
// optionally with a real window manager managing it (openbox by default;
// fluxbox, fvwm, twm, xfwm4 and i3 as well, the compositing ones, or a
// Wayland session's Xwayland), and the programs a test starts on it. The
// session's life is here (x_session.cpp), how each desktop starts beside it
// (x_desktops.cpp); looking at windows is x_windows.h's, screenshots
// x_capture.h's, and closing a window as a user does x_close.h's.
//
// Needs from the caller: Xvfb, the window manager asked for, dbus-daemon
// and wmctrl installed (scripts/setup installs them); one XSession per test at a time is plenty, several can
// run side by side (each takes its own display number). Does not: fake any
// part of X, talk to the caller's own $DISPLAY, or keep anything after the
// XSession is destroyed (every process it started is ended by its id).
//
// Everything that waits takes a timeout and reports failure instead of
// hanging; the timeouts are hang guards, not speed goals.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"

namespace xtest {

struct SessionOptions {
  // The window manager or desktop to start and wait for (one of
  // WindowManagers()); "" for none. A Wayland session replaces Xvfb, and
  // ServerArgs and Screen do not apply to it (its screen is 1280x1024).
  std::string WindowManager = "openbox";
  std::vector<std::string> ServerArgs;   // extra Xvfb arguments, e.g. {"-extension", "GLX"}
  std::string Screen = "1024x768x24";    // Xvfb's screen 0, WIDTHxHEIGHTxDEPTH
};

// The desktops a session can start. Window managers under Xvfb: openbox,
// fluxbox, fvwm, twm, xfwm4 (compositor off), i3 (tiling), and the
// compositing ones: xfwm4-compositor, marco (--composite), kwin_x11, mutter
// (--x11), openbox-picom (openbox with picom's xrender compositor). Wayland
// sessions, headless, whose Xwayland the session connects to:
// mutter-wayland, kwin_wayland, weston.
const std::vector<std::string>& WindowManagers();

// What every program a session starts is checked for once it has ended:
// Check is given the program's name and what it wrote on stderr. None at
// first; the window tests set one (window_test_checks).
using StderrCheck = std::function<void(const std::string& Program, const std::string& Stderr)>;
void SetProgramStderrCheck(StderrCheck Check);

// The lines of Stderr in which the platform reports an X error that no part
// of it took ("NAME: X error: TEXT (request ..., error N, ...)").
std::vector<std::string> UnclaimedXErrorLines(const std::string& Stderr);

class XSession {
 public:
  // Starts Xvfb -nolisten tcp on a display number the server picks itself
  // (-displayfd), then the window manager, if one is asked for, with a
  // private session bus and a home of its own (nothing of the caller's
  // configuration is read or written), and waits until it is ready: until
  // it has managed a throwaway window of ours, which is later than its
  // process starting or announcing itself. Throws std::runtime_error when
  // either does not come up.
  explicit XSession(const SessionOptions& Options = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  // ":N", for DISPLAY.
  const std::string& DisplayName() const { return DisplayName_; }
  // For XAUTHORITY: the cookie file a Wayland session's Xwayland wants
  // (mutter's); "" when the display needs none. Start() sets both.
  const std::string& XAuthority() const { return XAuthority_; }
  // The session's own connection, for looking at windows.
  Display* Connection() const { return Dpy_; }
  // Another connection to the session's display, with the cookie it wants;
  // the caller closes it. nullptr when it cannot be opened.
  Display* OpenConnection() const;
  bool HasWindowManager() const { return WindowManager_ != nullptr; }
  // The window manager's name as SessionOptions gave it; "" without one.
  const std::string& WindowManagerName() const { return WindowManagerName_; }

  // Starts a program on this display (DISPLAY set, no session bus unless
  // Env names one, plus Env), its stderr checked as SetProgramStderrCheck
  // says.
  std::unique_ptr<harness::Process> Start(const std::vector<std::string>& Argv,
                                 harness::Process::EnvChanges Env = {}) const;
  // The same with every setting of Process (its environment, closed streams).
  std::unique_ptr<harness::Process> StartWith(const std::vector<std::string>& Argv,
                                              harness::Process::Options Settings) const;

  // The window manager ended as a user ends it (SIGTERM; it gives its
  // windows back to the root), returning once no manager holds the screen.
  // False when none ran or it would not go.
  bool EndWindowManager();
  // Starts a window manager (an X11 one of WindowManagers()) where none
  // runs, as the constructor does, and waits until it manages windows.
  // Throws std::runtime_error when it does not come up.
  void StartWindowManager(const std::string& Name);
  // Starts Name in the running manager's place with its own way of taking
  // over a held screen (--replace), waits for the old one to go and the new
  // one to manage windows. Throws std::runtime_error for a manager that has
  // no such way, or when the change does not happen.
  void ReplaceWindowManager(const std::string& Name);

  // Ends the X server now, as a crash or the end of the user's session does;
  // the session's own connection goes with it.
  void EndServer();

 private:
  // The manager's home, configuration files and session bus; the
  // environment the manager runs with.
  harness::Process::EnvChanges PrepareHome();
  // The manager's command line and environment, its home prepared once.
  std::vector<std::string> ManagerArgv(const std::string& Name, harness::Process::EnvChanges& Env);
  // Waits until the manager just started manages windows.
  void AwaitManager(const std::string& Name);
  // A program of the session itself (its manager, a compositor beside it):
  // what it says on stderr is its own, not checked.
  std::unique_ptr<harness::Process> StartUnchecked(const std::vector<std::string>& Argv,
                                                   harness::Process::EnvChanges Env) const;
  void StartWaylandSession(const std::string& Name);

  std::unique_ptr<harness::Process> Server_;
  std::unique_ptr<ScratchDirectory> Home_;  // the manager's HOME and configuration
  harness::Process::EnvChanges HomeEnv_;    // the environment that points there
  std::unique_ptr<harness::Process> Bus_;
  std::unique_ptr<harness::Process> WindowManager_;  // or a Wayland session's compositor
  std::unique_ptr<harness::Process> Companion_;      // a compositor started beside it
  std::string WindowManagerName_;
  std::string DisplayName_;
  std::string XAuthority_;  // a Wayland session's Xwayland cookie file, if it has one
  Display* Dpy_ = nullptr;
};

}  // namespace xtest
