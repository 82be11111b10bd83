// How each desktop of the table starts on a session's server and when it is
// taken for ready: its home and private session bus, the window manager
// (and a compositor beside it), or a Wayland compositor whose Xwayland the
// session then connects to. XSession's members for its desktop live here;
// its server, its programs and its end are x_session.cpp's.
//
// Needs from the caller: the session's server up and connected (for an X11
// manager), the desktops' packages installed. Does not: read or write the
// caller's own configuration, or check what a desktop says on stderr.
#include "harness/x_desktops.h"

#include "harness/x_session.h"
#include "harness/x_windows.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <stdexcept>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

// How long a manager may take to manage its first window: kwin_x11 takes
// over 10 s on a loaded machine (it waits for D-Bus services that are not
// there), more when several sessions start at once.
constexpr Milliseconds kManagerTimeout(60000);

const std::vector<TManagerCommand>& ManagerCommands() {
  static const std::vector<TManagerCommand> Commands = {
      {.Name = "openbox", .Argv = {"openbox", "--sm-disable"}, .Replace = {"--replace"}, .Replaces = true},
      {.Name = "fluxbox", .Argv = {"fluxbox"}},
      // Debian's default configuration; its modules are fvwm's children.
      {.Name = "fvwm", .Argv = {"fvwm"}},
      {.Name = "twm", .Argv = {"twm"}},
      {.Name = "xfwm4",
       .Argv = {"xfwm4", "--compositor=off", "--sm-client-disable"},
       .Replace = {"--replace"},
       .Replaces = true},
      // A configuration of its own keeps i3's first-run wizard and its bar away.
      {.Name = "i3", .Argv = {"i3", "-c", "{config}"}},
      {.Name = "xfwm4-compositor",
       .Argv = {"xfwm4", "--compositor=on", "--vblank=off", "--sm-client-disable"}},
      {.Name = "marco", .Argv = {"marco", "--composite", "--sm-disable", "--replace"}, .Replaces = true},
      {.Name = "kwin_x11", .Argv = {"kwin_x11", "--replace"}, .Replaces = true},
      {.Name = "mutter", .Argv = {"mutter", "--x11", "--replace", "--sm-disable"}, .Replaces = true},
      {.Name = "openbox-picom",
       .Argv = {"openbox", "--sm-disable"},
       .Companion = {"picom", "--backend", "xrender"}},
      {.Name = "mutter-wayland",
       .Argv = {"mutter", "--wayland", "--headless", "--virtual-monitor", "1280x1024",
                "--wayland-display", "{socket}", "--", "{report}"},
       .Wayland = true},
      // A copy of the binary: the installed one carries a file capability
      // that an unprivileged sandbox refuses to execute.
      {.Name = "kwin_wayland",
       .Argv = {"{home}/bin/kwin_wayland", "--virtual", "--xwayland", "--width", "1280", "--height",
                "1024", "--socket", "{socket}", "--exit-with-session", "{report}"},
       .Wayland = true,
       .Env = {{"QT_QPA_PLATFORM", "wayland"}}},
      {.Name = "weston",
       .Argv = {"weston", "--backend=headless-backend.so", "--width=1280", "--height=1024",
                "--socket={socket}", "--idle-time=0", "--config={weston}"},
       .Wayland = true},
  };
  return Commands;
}

void Substitute(std::vector<std::string>& Argv, const std::string& Key, const std::string& Value) {
  for (std::string& Arg : Argv)
    for (size_t At = Arg.find(Key); At != std::string::npos; At = Arg.find(Key, At + Value.size()))
      Arg.replace(At, Key.size(), Value);
}

// A manager holds SubstructureRedirect on the root once it runs. Read from
// the root's attributes: selecting it ourselves could make a manager that is
// still starting give up ("another window manager is running").
bool RedirectHeld(Display* Dpy) {
  XWindowAttributes Attributes{};
  return XGetWindowAttributes(Dpy, DefaultRootWindow(Dpy), &Attributes) &&
         (Attributes.all_event_masks & SubstructureRedirectMask) != 0;
}

// Whether the manager takes windows on: a throwaway window reaches WM_STATE
// Normal and is viewable. A manager still starting can drop a MapRequest
// (openbox and xfwm4 do): while the window is still the root's child, which
// no manager that took it leaves it (they reparent it, or at least set
// WM_STATE), it is mapped again, which asks anew. A manager that has taken
// it is given all the time it needs; the window is never thrown away under
// it.
bool ManagesAWindow(Display* Dpy, Milliseconds Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  const Atom WmState = XInternAtom(Dpy, "WM_STATE", False);
  const Window Root = DefaultRootWindow(Dpy);
  XSetWindowAttributes Attributes{};
  Attributes.background_pixel = WhitePixel(Dpy, DefaultScreen(Dpy));
  const Window W = XCreateWindow(Dpy, Root, 0, 0, 40, 30, 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWBackPixel, &Attributes);
  // A position of its own: twm would otherwise wait for a click to place it.
  XSizeHints Hints{};
  Hints.flags = USPosition | PPosition | PSize;
  Hints.width = 40;
  Hints.height = 30;
  XSetWMNormalHints(Dpy, W, &Hints);
  XStoreName(Dpy, W, "x session readiness");
  const auto State = [&]() -> std::optional<long> {
    IgnoreXErrors Guard(Dpy);
    Atom Type = None;
    int Format = 0;
    unsigned long Count = 0, After = 0;
    unsigned char* Data = nullptr;
    std::optional<long> Result;
    if (XGetWindowProperty(Dpy, W, WmState, 0, 2, False, WmState, &Type, &Format, &Count, &After, &Data) ==
            Success &&
        Data != nullptr && Count >= 1)
      Result = reinterpret_cast<long*>(Data)[0];
    if (Data) XFree(Data);
    return Result;
  };
  const auto Untouched = [&] {
    Window Parent = 0, Top = 0;
    Window* Children = nullptr;
    unsigned Count = 0;
    if (XQueryTree(Dpy, W, &Top, &Parent, &Children, &Count) && Children) XFree(Children);
    return Parent == Root && !State() && !IsShown(Dpy, W);
  };
  bool Managed = false;
  // Asked again after a growing pause: a loaded machine is not hurried.
  for (Milliseconds Pause(250); !Managed && Clock::now() < Deadline; Pause *= 2) {
    XMapWindow(Dpy, W);
    XFlush(Dpy);
    const auto Until = std::min(Deadline, Clock::now() + Pause);
    Managed = WaitUntil(
        [&] { return (State() == NormalState && IsShown(Dpy, W)) || (Clock::now() >= Until && Untouched()); },
        std::chrono::duration_cast<Milliseconds>(Deadline - Clock::now()));
    Managed = State() == NormalState && IsShown(Dpy, W);
  }
  XDestroyWindow(Dpy, W);
  XSync(Dpy, False);
  return Managed;
}

}  // namespace

const TManagerCommand& CommandOf(const std::string& Name) {
  const auto& Commands = ManagerCommands();
  const auto Command = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const TManagerCommand& C) { return C.Name == Name; });
  if (Command == Commands.end()) throw std::runtime_error("XSession: unknown window manager " + Name);
  return *Command;
}

const std::vector<std::string>& WindowManagers() {
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> All;
    for (const auto& Command : ManagerCommands()) All.push_back(Command.Name);
    return All;
  }();
  return Names;
}

harness::Process::EnvChanges XSession::PrepareHome() {
  Home_ = std::make_unique<ScratchDirectory>("x-session-home");
  // The header says it is i3's own format (v4): without it i3 takes the file
  // for an old one and converts it, adding a bar and its status program.
  std::ofstream(Home_->Path() + "/i3.config") << "# i3 config file (v4)\nfont pango:monospace 8\n";
  // fluxbox's default style sets a wallpaper through a tool that is not
  // there, and says so in an xmessage window over the screen.
  std::filesystem::create_directories(Home_->Path() + "/.fluxbox");
  std::ofstream(Home_->Path() + "/.fluxbox/overlay") << "background: none\n";
  // Wayland compositors put their sockets there; it must be private.
  std::filesystem::create_directories(Home_->Path() + "/runtime");
  std::filesystem::permissions(Home_->Path() + "/runtime", std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::replace);

  // A session bus of the manager's own: xfwm4's settings daemon would
  // otherwise start one of its own that outlives the session.
  Bus_ = std::make_unique<harness::Process>(
      std::vector<std::string>{"dbus-daemon", "--session", "--nofork", "--print-address=1"});
  std::string Address;
  WaitUntil(
      [&] {
        Address = Bus_->Stdout();
        return Address.find('\n') != std::string::npos || !Bus_->Running();
      },
      Milliseconds(10000));
  if (Address.find('\n') == std::string::npos)
    throw std::runtime_error("XSession: dbus-daemon did not start: " + Bus_->Stderr());
  Address.resize(Address.find('\n'));
  return {{"HOME", Home_->Path()},
          {"XDG_CONFIG_HOME", Home_->Path() + "/config"},
          {"XDG_CACHE_HOME", Home_->Path() + "/cache"},
          {"XDG_DATA_HOME", Home_->Path() + "/data"},
          {"XDG_RUNTIME_DIR", Home_->Path() + "/runtime"},
          {"DBUS_SESSION_BUS_ADDRESS", Address}};
}

std::vector<std::string> XSession::ManagerArgv(const std::string& Name, harness::Process::EnvChanges& Env) {
  const TManagerCommand& Command = CommandOf(Name);
  if (Command.Wayland) throw std::runtime_error("XSession: " + Name + " is a Wayland session, not a manager");
  if (!Home_) HomeEnv_ = PrepareHome();
  Env = HomeEnv_;
  Env.insert(Env.end(), Command.Env.begin(), Command.Env.end());
  std::vector<std::string> Argv = Command.Argv;
  Substitute(Argv, "{config}", Home_->Path() + "/i3.config");
  return Argv;
}

void XSession::StartWindowManager(const std::string& Name) {
  harness::Process::EnvChanges Env;
  const std::vector<std::string> Argv = ManagerArgv(Name, Env);
  WindowManagerName_ = Name;
  WindowManager_ = StartUnchecked(Argv, Env);
  AwaitManager(Name);
}

void XSession::ReplaceWindowManager(const std::string& Name) {
  const TManagerCommand& Command = CommandOf(Name);
  if (!Command.Replaces) throw std::runtime_error("XSession: " + Name + " cannot replace a running manager");
  harness::Process::EnvChanges Env;
  std::vector<std::string> Argv = ManagerArgv(Name, Env);
  Argv.insert(Argv.end(), Command.Replace.begin(), Command.Replace.end());
  if (Companion_) Companion_->Kill();
  Companion_.reset();
  std::unique_ptr<harness::Process> Old = std::move(WindowManager_);
  WindowManagerName_ = Name;
  WindowManager_ = StartUnchecked(Argv, Env);
  // The old one gives the screen up and ends once the new one asks for it.
  if (Old && !Old->WaitForExit(kManagerTimeout))
    throw std::runtime_error("XSession: the manager " + Name + " replaces did not end");
  AwaitManager(Name);
}

bool XSession::EndWindowManager() {
  if (!WindowManager_) return false;
  if (Companion_) Companion_->Kill();
  Companion_.reset();
  WindowManager_->Kill();
  const bool Ended = !WindowManager_->Running();
  WindowManager_.reset();
  WindowManagerName_.clear();
  return Ended && WaitUntil([&] { return !RedirectHeld(Dpy_); }, kManagerTimeout);
}

void XSession::AwaitManager(const std::string& Name) {
  const TManagerCommand& Command = CommandOf(Name);
  const bool Ready = WaitUntil([&] { return RedirectHeld(Dpy_) || !WindowManager_->Running(); },
                               kManagerTimeout) &&
                     WindowManager_->Running() && ManagesAWindow(Dpy_, kManagerTimeout);
  if (!Ready)
    throw std::runtime_error("XSession: " + Name + " did not come up: " + WindowManager_->Stderr());
  if (Command.Companion.empty()) return;
  // A compositor of its own is working once it owns the screen's
  // compositing selection.
  Companion_ = StartUnchecked(Command.Companion, HomeEnv_);
  const Atom Selection = XInternAtom(Dpy_, "_NET_WM_CM_S0", False);
  if (!WaitUntil([&] { return XGetSelectionOwner(Dpy_, Selection) != None || !Companion_->Running(); },
                 Milliseconds(20000)) ||
      !Companion_->Running())
    throw std::runtime_error("XSession: " + Command.Companion[0] + " did not come up: " +
                             Companion_->Stderr());
}

void XSession::StartWaylandSession(const std::string& ManagerName) {
  const TManagerCommand& Command = CommandOf(ManagerName);
  WindowManagerName_ = Command.Name;
  harness::Process::EnvChanges Env = PrepareHome();
  Env.insert(Env.end(), Command.Env.begin(), Command.Env.end());
  Env.push_back({"DISPLAY", std::nullopt});
  Env.push_back({"WAYLAND_DISPLAY", std::nullopt});
  const std::string Home = Home_->Path();
  // The session's one client: it says which display the session's Xwayland
  // is, then waits to be ended with the session.
  const std::string Report = Home + "/report-display";
  const std::string Reported = Home + "/display";
  std::ofstream(Report) << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > '" << Reported
                        << ".new'\nmv '" << Reported << ".new' '" << Reported << "'\nexec sleep 1000000\n";
  std::filesystem::permissions(Report, std::filesystem::perms::owner_all, std::filesystem::perm_options::replace);
  std::ofstream(Home + "/weston.ini") << "[core]\nxwayland=true\nidle-time=0\n\n[shell]\nlocking=false\n\n"
                                      << "[autolaunch]\npath=" << Report << "\nwatch=true\n";
  if (Command.Name == std::string("kwin_wayland")) {
    std::filesystem::create_directories(Home + "/bin");
    std::filesystem::copy_file("/usr/bin/kwin_wayland", Home + "/bin/kwin_wayland");
  }
  std::vector<std::string> Argv = Command.Argv;
  Substitute(Argv, "{home}", Home);
  Substitute(Argv, "{socket}", "wayland-quarvel");
  Substitute(Argv, "{report}", Report);
  Substitute(Argv, "{weston}", Home + "/weston.ini");
  harness::Process::Options Settings;
  Settings.Env = Env;
  WindowManager_ = std::make_unique<harness::Process>(Argv, Settings);

  std::string Name;
  WaitUntil(
      [&] {
        std::ifstream In(Reported);
        return (std::getline(In, Name) && std::getline(In, XAuthority_)) || !WindowManager_->Running();
      },
      Milliseconds(30000));
  if (Name.empty())
    throw std::runtime_error("XSession: " + WindowManagerName_ + " did not start Xwayland: " +
                             WindowManager_->Stderr());
  DisplayName_ = Name;
  // Xwayland may start only at the first connection: give it time.
  // mutter's Xwayland wants the cookie it gave its clients.
  const char* OwnAuthority = std::getenv("XAUTHORITY");
  const std::string Saved = OwnAuthority ? OwnAuthority : "";
  if (!XAuthority_.empty()) setenv("XAUTHORITY", XAuthority_.c_str(), 1);
  WaitUntil([&] { return (Dpy_ = XOpenDisplay(DisplayName_.c_str())) != nullptr; }, Milliseconds(20000));
  if (!XAuthority_.empty()) {
    if (OwnAuthority) setenv("XAUTHORITY", Saved.c_str(), 1);
    else unsetenv("XAUTHORITY");
  }
  if (!Dpy_) throw std::runtime_error("XSession: cannot connect to " + DisplayName_);
  if (!ManagesAWindow(Dpy_, kManagerTimeout))
    throw std::runtime_error("XSession: " + WindowManagerName_ + " manages no window: " +
                             WindowManager_->Stderr());
}

}  // namespace xtest
