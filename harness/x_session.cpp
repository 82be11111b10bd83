#include "harness/x_session.h"

#include "offscreen/png_writer.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>


namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

// How long a manager may take to manage its first window: kwin_x11 takes
// over 10 s on a loaded machine (it waits for D-Bus services that are not
// there), more when several sessions start at once.
constexpr Milliseconds kManagerTimeout(60000);

// Windows can vanish while a test walks the tree; such errors are expected
// and must not end the test process, whatever handler it runs otherwise.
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

bool HasName(Display* Dpy, Window W, const std::string& Name) {
  for (const char* Property : {"_NET_WM_NAME", "WM_NAME"}) {
    auto Text = TextProperty(Dpy, W, Property);
    if (Text && *Text == Name) return true;
  }
  return false;
}

void CollectNamed(Display* Dpy, Window W, const std::string& Name, std::vector<Window>& Found) {
  if (HasName(Dpy, W, Name)) Found.push_back(W);
  Window Root = 0, Parent = 0;
  Window* Children = nullptr;
  unsigned Count = 0;
  if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) return;
  for (unsigned I = 0; I < Count; ++I) CollectNamed(Dpy, Children[I], Name, Found);
  if (Children) XFree(Children);
}

// How each desktop is started. Each reads its configuration below HOME (or
// the XDG folders), which the session points at a directory of its own.
// "{config}": the i3 configuration file; "{report}": the command a Wayland
// session runs, which reports its Xwayland's DISPLAY; "{socket}": the
// Wayland socket's name; "{weston}": weston's configuration file.
struct TManagerCommand {
  const char* Name = "";
  std::vector<std::string> Argv = {};
  // A Wayland session: Argv is the compositor, there is no Xvfb, and the
  // program runs on the compositor's Xwayland.
  bool Wayland = false;
  // Started once the manager manages windows: a compositor of its own.
  std::vector<std::string> Companion = {};
  harness::Process::EnvChanges Env = {};
};

const std::vector<TManagerCommand>& ManagerCommands() {
  static const std::vector<TManagerCommand> Commands = {
      {.Name = "openbox", .Argv = {"openbox", "--sm-disable"}},
      {.Name = "fluxbox", .Argv = {"fluxbox"}},
      // Debian's default configuration; its modules are fvwm's children.
      {.Name = "fvwm", .Argv = {"fvwm"}},
      {.Name = "twm", .Argv = {"twm"}},
      {.Name = "xfwm4", .Argv = {"xfwm4", "--compositor=off", "--sm-client-disable"}},
      // A configuration of its own keeps i3's first-run wizard and its bar away.
      {.Name = "i3", .Argv = {"i3", "-c", "{config}"}},
      {.Name = "xfwm4-compositor",
       .Argv = {"xfwm4", "--compositor=on", "--vblank=off", "--sm-client-disable"}},
      {.Name = "marco", .Argv = {"marco", "--composite", "--sm-disable", "--replace"}},
      {.Name = "kwin_x11", .Argv = {"kwin_x11", "--replace"}},
      {.Name = "mutter", .Argv = {"mutter", "--x11", "--replace", "--sm-disable"}},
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
// (openbox and xfwm4 do), so each attempt uses a fresh window.
bool ManagesAWindow(Display* Dpy, Milliseconds Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  const Atom WmState = XInternAtom(Dpy, "WM_STATE", False);
  while (Clock::now() < Deadline) {
    XSetWindowAttributes Attributes{};
    Attributes.background_pixel = WhitePixel(Dpy, DefaultScreen(Dpy));
    const Window W = XCreateWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 40, 30, 0, CopyFromParent,
                                   InputOutput, CopyFromParent, CWBackPixel, &Attributes);
    // A position of its own: twm would otherwise wait for a click to place it.
    XSizeHints Hints{};
    Hints.flags = USPosition | PPosition | PSize;
    Hints.width = 40;
    Hints.height = 30;
    XSetWMNormalHints(Dpy, W, &Hints);
    XStoreName(Dpy, W, "x session readiness");
    XMapWindow(Dpy, W);
    XFlush(Dpy);
    const bool Managed = WaitUntil(
        [&] {
          IgnoreXErrors Guard(Dpy);
          Atom Type = None;
          int Format = 0;
          unsigned long Count = 0, After = 0;
          unsigned char* Data = nullptr;
          bool Normal = XGetWindowProperty(Dpy, W, WmState, 0, 2, False, WmState, &Type, &Format,
                                           &Count, &After, &Data) == Success &&
                        Data != nullptr && Count >= 1 &&
                        reinterpret_cast<long*>(Data)[0] == NormalState;
          if (Data) XFree(Data);
          return Normal && IsShown(Dpy, W);
        },
        std::min(Milliseconds(250), std::chrono::duration_cast<Milliseconds>(Deadline - Clock::now())));
    XDestroyWindow(Dpy, W);
    XSync(Dpy, False);
    if (Managed) return true;
  }
  return false;
}

}  // namespace

bool WaitUntil(const std::function<bool()>& Condition, Milliseconds Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  for (;;) {
    if (Condition()) return true;
    if (Clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(Milliseconds(5));
  }
}

// --- XSession --------------------------------------------------------------

namespace {

const TManagerCommand& CommandOf(const std::string& Name) {
  const auto& Commands = ManagerCommands();
  const auto Command = std::find_if(Commands.begin(), Commands.end(),
                                    [&](const TManagerCommand& C) { return C.Name == Name; });
  if (Command == Commands.end()) throw std::runtime_error("XSession: unknown window manager " + Name);
  return *Command;
}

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
  try {
    Server_ = std::make_unique<harness::Process>(Argv, harness::Process::EnvChanges{}, Ready[1]);
  } catch (...) {
    close(Ready[0]);
    close(Ready[1]);
    throw;
  }
  close(Ready[1]);

  // The server writes its display number once it accepts connections.
  std::string Number;
  const auto Deadline = Clock::now() + Milliseconds(20000);
  for (;;) {
    const auto Left = std::chrono::duration_cast<Milliseconds>(Deadline - Clock::now()).count();
    pollfd Poll{Ready[0], POLLIN, 0};
    if (Left <= 0 || poll(&Poll, 1, static_cast<int>(Left)) <= 0) break;
    char Buffer[16];
    const ssize_t Got = read(Ready[0], Buffer, sizeof Buffer);
    if (Got <= 0) break;
    Number.append(Buffer, static_cast<size_t>(Got));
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

void XSession::StartWindowManager(const std::string& Name) {
  const TManagerCommand& Command = CommandOf(Name);
  WindowManagerName_ = Name;
  harness::Process::EnvChanges Env = PrepareHome();
  Env.insert(Env.end(), Command.Env.begin(), Command.Env.end());

  std::vector<std::string> Argv = Command.Argv;
  Substitute(Argv, "{config}", Home_->Path() + "/i3.config");
  WindowManager_ = StartUnchecked(Argv, Env);
  const bool Ready = WaitUntil([&] { return RedirectHeld(Dpy_) || !WindowManager_->Running(); },
                               kManagerTimeout) &&
                     WindowManager_->Running() && ManagesAWindow(Dpy_, kManagerTimeout);
  if (!Ready)
    throw std::runtime_error("XSession: " + Name + " did not come up: " + WindowManager_->Stderr());
  if (Command.Companion.empty()) return;
  // A compositor of its own is working once it owns the screen's
  // compositing selection.
  Companion_ = StartUnchecked(Command.Companion, Env);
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
  Settings.CheckStderr = [](const std::string&) {};
  return StartWith(Argv, std::move(Settings));
}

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
    if (At != std::string::npos && At > 0 && Line.find(" (request ", At) != std::string::npos &&
        Line.find(", error ", At) != std::string::npos)
      Found.push_back(Line);
  }
  return Found;
}

std::unique_ptr<harness::Process> XSession::StartWith(const std::vector<std::string>& Argv,
                                                      harness::Process::Options Settings) const {
  Settings.Env.insert(Settings.Env.begin(), {"DISPLAY", DisplayName_});
  if (!Settings.CheckStderr && ProgramStderrCheck()) {
    const std::string Program = Argv.empty() ? "" : Argv[0];
    Settings.CheckStderr = [Program](const std::string& Stderr) { ProgramStderrCheck()(Program, Stderr); };
  }
  if (!XAuthority_.empty()) Settings.Env.insert(Settings.Env.begin() + 1, {"XAUTHORITY", XAuthority_});
  return std::make_unique<harness::Process>(Argv, Settings);
}

void XSession::EndServer() {
  // Our own connection would take the loss as fatal: it goes first.
  if (Dpy_) XCloseDisplay(Dpy_);
  Dpy_ = nullptr;
  if (Server_) Server_->Kill();
  else if (WindowManager_) WindowManager_->Kill();  // a Wayland session's Xwayland is its compositor's
}

// --- Looking at windows ----------------------------------------------------

Atom AtomOf(Display* Dpy, const char* Name) { return XInternAtom(Dpy, Name, False); }

std::vector<Window> FindWindows(Display* Dpy, const std::string& Name) {
  IgnoreXErrors Guard(Dpy);
  std::vector<Window> Found;
  CollectNamed(Dpy, DefaultRootWindow(Dpy), Name, Found);
  return Found;
}

Window WaitForWindow(Display* Dpy, const std::string& Name, Milliseconds Timeout) {
  Window Result = 0;
  WaitUntil(
      [&] {
        for (Window W : FindWindows(Dpy, Name))
          if (IsShown(Dpy, W)) {
            Result = W;
            return true;
          }
        return false;
      },
      Timeout);
  return Result;
}

bool IsShown(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XWindowAttributes Attributes;
  return XGetWindowAttributes(Dpy, W, &Attributes) && Attributes.map_state == IsViewable;
}

Window TopLevelOf(Display* Dpy, Window Client) {
  IgnoreXErrors Guard(Dpy);
  Window W = Client;
  for (;;) {
    Window Root = 0, Parent = 0;
    Window* Children = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) return W;
    if (Children) XFree(Children);
    if (Parent == Root || Parent == 0) return W;
    W = Parent;
  }
}

Rect RootGeometry(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XWindowAttributes Attributes;
  if (!XGetWindowAttributes(Dpy, W, &Attributes)) return {};
  int X = 0, Y = 0;
  Window Child = 0;
  // The outer corner: translate the window's origin, then step out over its border.
  XTranslateCoordinates(Dpy, W, Attributes.root, 0, 0, &X, &Y, &Child);
  const int Border = Attributes.border_width;
  return {X - Border, Y - Border, Attributes.width + 2 * Border, Attributes.height + 2 * Border};
}

std::optional<std::string> TextProperty(Display* Dpy, Window W, const char* Name) {
  IgnoreXErrors Guard(Dpy);
  XTextProperty Property{};
  if (!XGetTextProperty(Dpy, W, &Property, AtomOf(Dpy, Name)) || !Property.value)
    return std::nullopt;
  std::optional<std::string> Result;
  const Atom Utf8 = AtomOf(Dpy, "UTF8_STRING");
  if (Property.encoding == XA_STRING || Property.encoding == Utf8) {
    // Taken byte for byte: the test wants to see exactly what was stored.
    Result = std::string(reinterpret_cast<const char*>(Property.value), Property.nitems);
  } else {
    char** List = nullptr;
    int Count = 0;
    if (Xutf8TextPropertyToTextList(Dpy, &Property, &List, &Count) >= Success && Count > 0)
      Result = List[0];
    if (List) XFreeStringList(List);
  }
  XFree(Property.value);
  return Result;
}

std::vector<long> LongProperty(Display* Dpy, Window W, const char* Name) {
  IgnoreXErrors Guard(Dpy);
  Atom Type = 0;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<long> Result;
  if (XGetWindowProperty(Dpy, W, AtomOf(Dpy, Name), 0, 1 << 20, False, AnyPropertyType, &Type,
                         &Format, &Count, &After, &Data) == Success &&
      Data && Format == 32) {
    const long* Items = reinterpret_cast<const long*>(Data);
    Result.assign(Items, Items + Count);
  }
  if (Data) XFree(Data);
  return Result;
}

std::optional<std::pair<std::string, std::string>> ClassHint(Display* Dpy, Window W) {
  IgnoreXErrors Guard(Dpy);
  XClassHint Hint{};
  if (!XGetClassHint(Dpy, W, &Hint)) return std::nullopt;
  std::pair<std::string, std::string> Result(Hint.res_name ? Hint.res_name : "",
                                             Hint.res_class ? Hint.res_class : "");
  if (Hint.res_name) XFree(Hint.res_name);
  if (Hint.res_class) XFree(Hint.res_class);
  return Result;
}

std::optional<long> WmState(Display* Dpy, Window W) {
  auto State = LongProperty(Dpy, W, "WM_STATE");
  if (State.empty()) return std::nullopt;
  return State[0];
}

// --- Pictures --------------------------------------------------------------

int Image::Count(std::uint32_t Colour, Rect Area) const {
  if (Area.Width <= 0 || Area.Height <= 0) Area = {0, 0, Width, Height};
  int N = 0;
  for (int Y = std::max(0, Area.Y); Y < std::min(Height, Area.Y + Area.Height); ++Y)
    for (int X = std::max(0, Area.X); X < std::min(Width, Area.X + Area.Width); ++X)
      N += At(X, Y) == Colour;
  return N;
}

Image Capture(Display* Dpy, Window W) {
  // Read from the root: what the screen shows there, frames and all, in the
  // root's own visual whatever the window's visual is.
  const Rect Area = RootGeometry(Dpy, W);
  const Window Root = DefaultRootWindow(Dpy);
  const int ScreenWidth = DisplayWidth(Dpy, DefaultScreen(Dpy));
  const int ScreenHeight = DisplayHeight(Dpy, DefaultScreen(Dpy));
  const int X0 = std::max(0, Area.X), Y0 = std::max(0, Area.Y);
  const int X1 = std::min(ScreenWidth, Area.X + Area.Width);
  const int Y1 = std::min(ScreenHeight, Area.Y + Area.Height);
  Image Picture;
  if (X1 <= X0 || Y1 <= Y0) return Picture;
  XImage* Raw = nullptr;
  {
    IgnoreXErrors Guard(Dpy);
    Raw = XGetImage(Dpy, Root, X0, Y0, static_cast<unsigned>(X1 - X0), static_cast<unsigned>(Y1 - Y0),
                    AllPlanes, ZPixmap);
    // A rootless Xwayland keeps no root picture: what the window itself
    // holds is what the compositor shows of it.
    if (!Raw && (X1 - X0 != Area.Width || Y1 - Y0 != Area.Height)) return Picture;
    if (!Raw)
      Raw = XGetImage(Dpy, W, 0, 0, static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                      AllPlanes, ZPixmap);
  }
  if (!Raw) return Picture;
  Picture.Width = X1 - X0;
  Picture.Height = Y1 - Y0;
  Picture.Pixels.resize(static_cast<size_t>(Picture.Width) * Picture.Height);
  auto Channel = [](unsigned long Pixel, unsigned long Mask) -> std::uint32_t {
    if (!Mask) return 0;
    const int Shift = __builtin_ctzl(Mask);
    const unsigned long Max = Mask >> Shift;
    return static_cast<std::uint32_t>(((Pixel & Mask) >> Shift) * 255 / Max);
  };
  // An indexed screen (PseudoColor, GrayScale, ...) is read through its
  // colormap; DirectColor through the colormap for each channel's index.
  Visual* Vis = DefaultVisual(Dpy, DefaultScreen(Dpy));
  const bool Indexed = Vis->c_class != TrueColor;
  std::vector<XColor> Cells;
  std::map<unsigned long, std::uint32_t> Looked;  // DirectColor pixels asked of the server
  if (Indexed) {
    const unsigned long Count = Vis->c_class == DirectColor ? 0 : 1ul << DefaultDepth(Dpy, DefaultScreen(Dpy));
    if (Count > 0 && Count <= 4096) {
      Cells.resize(Count);
      for (unsigned long I = 0; I < Count; ++I) Cells[I].pixel = I;
      XQueryColors(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), Cells.data(), static_cast<int>(Count));
    }
  }
  for (int Y = 0; Y < Picture.Height; ++Y)
    for (int X = 0; X < Picture.Width; ++X) {
      const unsigned long Pixel = XGetPixel(Raw, X, Y);
      std::uint32_t Rgb;
      if (!Indexed) {
        Rgb = Channel(Pixel, Raw->red_mask) << 16 | Channel(Pixel, Raw->green_mask) << 8 |
              Channel(Pixel, Raw->blue_mask);
      } else if (!Cells.empty()) {
        const XColor& C = Cells[Pixel % Cells.size()];
        Rgb = static_cast<std::uint32_t>(C.red >> 8) << 16 | static_cast<std::uint32_t>(C.green >> 8) << 8 |
              static_cast<std::uint32_t>(C.blue >> 8);
      } else if (const auto Known = Looked.find(Pixel); Known != Looked.end()) {
        Rgb = Known->second;
      } else {
        XColor C{};
        C.pixel = Pixel;
        XQueryColor(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), &C);
        Rgb = static_cast<std::uint32_t>(C.red >> 8) << 16 | static_cast<std::uint32_t>(C.green >> 8) << 8 |
              static_cast<std::uint32_t>(C.blue >> 8);
        Looked.emplace(Pixel, Rgb);
      }
      Picture.Pixels[static_cast<size_t>(Y) * Picture.Width + X] = Rgb;
    }
  XDestroyImage(Raw);
  return Picture;
}

bool SavePng(const Image& Picture, const std::string& Path) {
  RgbImage Rgb;
  Rgb.Width = Picture.Width;
  Rgb.Height = Picture.Height;
  Rgb.Rgb.reserve(Picture.Pixels.size() * 3);
  for (std::uint32_t P : Picture.Pixels) {
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P >> 16));
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P >> 8));
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P));
  }
  std::string Error;
  return WritePng(Path, Rgb, Error);
}

// --- Closing ---------------------------------------------------------------

const std::vector<std::string>& WindowManagers() {
  static const std::vector<std::string> Names = [] {
    std::vector<std::string> All;
    for (const auto& Command : ManagerCommands()) All.push_back(Command.Name);
    return All;
  }();
  return Names;
}

bool WindowManagerSupports(Display* Dpy, const char* Feature) {
  const Window Root = DefaultRootWindow(Dpy);
  const auto Check = LongProperty(Dpy, Root, "_NET_SUPPORTING_WM_CHECK");
  if (Check.empty()) return false;
  const auto Self = LongProperty(Dpy, static_cast<Window>(Check[0]), "_NET_SUPPORTING_WM_CHECK");
  if (Self.empty() || Self[0] != Check[0]) return false;
  const auto Supported = LongProperty(Dpy, Root, "_NET_SUPPORTED");
  return std::find(Supported.begin(), Supported.end(), static_cast<long>(AtomOf(Dpy, Feature))) !=
         Supported.end();
}

bool CloseViaWindowManager(const XSession& Session, Window Client) {
  if (!WindowManagerSupports(Session.Connection(), "_NET_CLOSE_WINDOW")) {
    SendDeleteWindow(Session.Connection(), Client);
    return true;
  }
  char Id[32];
  std::snprintf(Id, sizeof Id, "0x%lx", Client);
  auto Wmctrl = Session.Start({"wmctrl", "-i", "-c", Id});
  return Wmctrl->WaitForExit(Milliseconds(10000)) == 0;
}

void SendDeleteWindow(Display* Dpy, Window Client) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Client;
  Event.xclient.message_type = AtomOf(Dpy, "WM_PROTOCOLS");
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(AtomOf(Dpy, "WM_DELETE_WINDOW"));
  Event.xclient.data.l[1] = CurrentTime;
  XSendEvent(Dpy, Client, False, NoEventMask, &Event);
  XSync(Dpy, False);
}

}  // namespace xtest
