/*
 * Brings up a private display with the programs on it, and takes it down in an order that spares
 * our own connection. The constructor either hands over to StartWaylandSession or starts Xvfb,
 * learns its number through a pipe, connects, and only then starts the window manager. Start and
 * StartUnchecked differ in the stderr check alone and both end in StartWith, which puts the
 * display into the environment. An empty Server_ marks a Wayland session, whose display ends with
 * the process in WindowManager_; the destructor and EndServer choose by it.
 */
#include "harness/x_session.h"

#include "harness/wait.h"
#include "harness/x_desktops.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <stdexcept>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

XSession::XSession(const SessionOptions& Options) {
  if (!Options.WindowManager.empty() && CommandOf(Options.WindowManager).Wayland) {
    StartWaylandSession(Options.WindowManager);
    return;
  }
  int Ready[2];
  if (pipe2(Ready, O_CLOEXEC) != 0) throw std::runtime_error("XSession: pipe failed");
  std::vector<std::string> Argv = {"Xvfb",    "-displayfd", std::to_string(Ready[1]),
                                   "-screen", "0",          Options.Screen,
                                   "-nolisten", "tcp",      "-noreset"};
  Argv.insert(Argv.end(), Options.ServerArgs.begin(), Options.ServerArgs.end());
  // The pipe ends are plain descriptors that nothing closes by itself, so a failed start has to
  // close both before passing the error on.
  try {
    Server_ = std::make_unique<harness::Process>(Argv, harness::Process::EnvChanges{}, Ready[1]);
  } catch (...) {
    close(Ready[0]);
    close(Ready[1]);
    throw;
  }
  // While our copy of the write end stays open, read cannot report end of file; with it closed, a
  // server that exits early ends the loop below at once instead of after the full 20 seconds.
  close(Ready[1]);

  // The server writes its display number once it accepts connections.
  std::string Number;
  // One deadline for the whole loop: each pass polls only for the time left.
  const auto Deadline = Clock::now() + Milliseconds(20000);
  for (;;) {
    const auto Left = std::chrono::duration_cast<Milliseconds>(Deadline - Clock::now()).count();
    pollfd Poll{Ready[0], POLLIN, 0};
    if (Left <= 0 || poll(&Poll, 1, static_cast<int>(Left)) <= 0) break;
    char Buffer[16];
    const ssize_t Got = read(Ready[0], Buffer, sizeof Buffer);
    if (Got <= 0) break;
    Number.append(Buffer, static_cast<size_t>(Got));
    // The number may arrive in pieces, say "1" and then "2\n", so only the newline shows that it
    // is complete. Here DisplayName_ becomes ":12".
    if (Number.find('\n') != std::string::npos) break;
  }
  close(Ready[0]);
  if (Number.empty() || Number.find('\n') == std::string::npos)
    throw std::runtime_error("XSession: Xvfb did not start: " + Server_->Stderr());
  DisplayName_ = ":" + Number.substr(0, Number.find('\n'));

  Dpy_ = XOpenDisplay(DisplayName_.c_str());
  if (!Dpy_) throw std::runtime_error("XSession: cannot connect to " + DisplayName_);

  if (!Options.WindowManager.empty()) StartWindowManager(Options.WindowManager);
}

XSession::~XSession() {
  if (Companion_) Companion_->Kill();
  // A Wayland session's Xwayland goes with its compositor: our connection
  // goes first, so that losing it is not taken for a failure.
  if (Dpy_ && !Server_) {
    XCloseDisplay(Dpy_);
    Dpy_ = nullptr;
  }
  if (WindowManager_) WindowManager_->Kill();
  if (Bus_) Bus_->Kill();
  // Under Xvfb our connection is still open here and closes before the server is killed; in a
  // Wayland session it is already null.
  if (Dpy_) XCloseDisplay(Dpy_);
  if (Server_) Server_->Kill();
}

std::unique_ptr<harness::Process> XSession::Start(const std::vector<std::string>& Argv,
                                         harness::Process::EnvChanges Env) const {
  harness::Process::Options Settings;
  Settings.Env = std::move(Env);
  return StartWith(Argv, std::move(Settings));
}

std::unique_ptr<harness::Process> XSession::StartUnchecked(const std::vector<std::string>& Argv,
                                                           harness::Process::EnvChanges Env) const {
  harness::Process::Options Settings;
  Settings.Env = std::move(Env);
  // A check that does nothing still counts as set, so StartWith does not put the program check in
  // its place.
  Settings.CheckStderr = [](const std::string&) {};
  return StartWith(Argv, std::move(Settings));
}

// The one place the check is kept, made on first use, so it can be set before main without
// depending on the order of static initialization.
StderrCheck& ProgramStderrCheck() {
  static StderrCheck Check;
  return Check;
}

void SetProgramStderrCheck(StderrCheck Check) { ProgramStderrCheck() = std::move(Check); }

std::vector<std::string> UnclaimedXErrorLines(const std::string& Stderr) {
  std::vector<std::string> Found;
  std::istringstream In(Stderr);
  for (std::string Line; std::getline(In, Line);) {
    const std::size_t At = Line.find(": X error: ");
    // A name must stand before the marker, and both later parts must follow it: "app: X error:
    // BadWindow (request 3, error 3, x)" is taken, a line that begins with ": X error: " is not.
    if (At != std::string::npos && At > 0 && Line.find(" (request ", At) != std::string::npos &&
        Line.find(", error ", At) != std::string::npos)
      Found.push_back(Line);
  }
  return Found;
}

std::unique_ptr<harness::Process> XSession::StartWith(const std::vector<std::string>& Argv,
                                                      harness::Process::Options Settings) const {
  // The session's entries go in front of the caller's. The finished order is DISPLAY, XAUTHORITY
  // if there is a cookie file, DBUS_SESSION_BUS_ADDRESS, then the caller's own, so a bus named by
  // the caller comes after the removal.
  Settings.Env.insert(Settings.Env.begin(), {"DISPLAY", DisplayName_});
  // The caller's own session bus is not the session's: its desktop's
  // preferences (a dark portal theme) or screen reader would reach the
  // programs. A test that wants a bus gives one.
  Settings.Env.insert(Settings.Env.begin() + 1, {"DBUS_SESSION_BUS_ADDRESS", std::nullopt});
  if (!Settings.CheckStderr && ProgramStderrCheck()) {
    const std::string Program = Argv.empty() ? "" : Argv[0];
    // The check is looked up when the program's stderr is checked, not when it starts, so one set
    // in between is the one that runs.
    Settings.CheckStderr = [Program](const std::string& Stderr) { ProgramStderrCheck()(Program, Stderr); };
  }
  if (!XAuthority_.empty()) Settings.Env.insert(Settings.Env.begin() + 1, {"XAUTHORITY", XAuthority_});
  return std::make_unique<harness::Process>(Argv, Settings);
}

// Xlib finds the cookie file through this process's own environment, so the variable is changed
// just for the open and then put back.
Display* XSession::OpenConnection() const {
  if (XAuthority_.empty()) return XOpenDisplay(DisplayName_.c_str());
  const char* Own = std::getenv("XAUTHORITY");
  // A copy, since setenv may invalidate the pointer getenv gave. Own itself is used afterwards
  // only to tell a variable that was unset from one that was empty.
  const std::string Saved = Own ? Own : "";
  setenv("XAUTHORITY", XAuthority_.c_str(), 1);
  Display* Dpy = XOpenDisplay(DisplayName_.c_str());
  if (Own) setenv("XAUTHORITY", Saved.c_str(), 1);
  else unsetenv("XAUTHORITY");
  return Dpy;
}

void XSession::EndServer() {
  // Our own connection would take the loss as fatal: it goes first.
  if (Dpy_) XCloseDisplay(Dpy_);
  // Connection() gives null from here on, and the destructor does not close the connection a
  // second time.
  Dpy_ = nullptr;
  if (Server_) Server_->Kill();
  else if (WindowManager_) WindowManager_->Kill();  // a Wayland session's Xwayland is its compositor's
}

}  // namespace xtest
