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
#include <sstream>
#include <stdexcept>
#include <thread>


namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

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

// Whether the window manager answers a _NET_REQUEST_FRAME_EXTENTS for a
// window of our own. A manager still starting up may drop the request, so it
// is repeated until answered.
bool WindowManagerAnswers(Display* Dpy) {
  const Window Root = DefaultRootWindow(Dpy);
  XSetWindowAttributes Attributes{};
  Attributes.event_mask = PropertyChangeMask;
  const Window Probe = XCreateWindow(Dpy, Root, 0, 0, 10, 10, 0, CopyFromParent, InputOutput,
                                     CopyFromParent, CWEventMask, &Attributes);
  const Atom Extents = XInternAtom(Dpy, "_NET_FRAME_EXTENTS", False);
  XEvent Request{};
  Request.xclient.type = ClientMessage;
  Request.xclient.window = Probe;
  Request.xclient.message_type = XInternAtom(Dpy, "_NET_REQUEST_FRAME_EXTENTS", False);
  Request.xclient.format = 32;
  bool Answered = false;
  for (int Attempt = 0; Attempt < 100 && !Answered; ++Attempt) {
    XSendEvent(Dpy, Root, False, SubstructureRedirectMask | SubstructureNotifyMask, &Request);
    XFlush(Dpy);
    Answered = WaitUntil(
        [&] {
          XEvent Event;
          while (XCheckTypedWindowEvent(Dpy, Probe, PropertyNotify, &Event))
            if (Event.xproperty.atom == Extents) return true;
          return false;
        },
        Milliseconds(200));
  }
  XDestroyWindow(Dpy, Probe);
  XSync(Dpy, False);
  return Answered;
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

XSession::XSession(const SessionOptions& Options) {
  int Ready[2];
  if (pipe2(Ready, O_CLOEXEC) != 0) throw std::runtime_error("XSession: pipe failed");
  std::vector<std::string> Argv = {"Xvfb",    "-displayfd", std::to_string(Ready[1]),
                                   "-screen", "0",          "1024x768x24",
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

  if (Options.WindowManager) {
    WindowManager_ = Start({"openbox", "--sm-disable"});
    // Running means it has announced itself as an EWMH manager.
    const Window Root = DefaultRootWindow(Dpy_);
    const bool Up = WaitUntil(
        [&] {
          auto Check = LongProperty(Dpy_, Root, "_NET_SUPPORTING_WM_CHECK");
          if (Check.empty()) return false;
          auto Self = LongProperty(Dpy_, static_cast<Window>(Check[0]), "_NET_SUPPORTING_WM_CHECK");
          return !Self.empty() && Self[0] == Check[0];
        },
        Milliseconds(20000));
    if (!Up) throw std::runtime_error("XSession: openbox did not start: " + WindowManager_->Stderr());
    // Announced is not yet answering: openbox sets the check window before it
    // loads its theme. A frame-extents request is answered only from its
    // event loop, so one answered request means it is ready for clients.
    if (!WindowManagerAnswers(Dpy_))
      throw std::runtime_error("XSession: openbox does not answer: " + WindowManager_->Stderr());
  }
}

XSession::~XSession() {
  if (WindowManager_) WindowManager_->Kill();
  if (Dpy_) XCloseDisplay(Dpy_);
  if (Server_) Server_->Kill();
}

std::unique_ptr<harness::Process> XSession::Start(const std::vector<std::string>& Argv,
                                         harness::Process::EnvChanges Env) const {
  Env.insert(Env.begin(), {"DISPLAY", DisplayName_});
  return std::make_unique<harness::Process>(Argv, Env);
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
  // root's own (TrueColor) visual whatever the window's visual is.
  const Rect Area = RootGeometry(Dpy, W);
  const Window Root = DefaultRootWindow(Dpy);
  const int ScreenWidth = DisplayWidth(Dpy, DefaultScreen(Dpy));
  const int ScreenHeight = DisplayHeight(Dpy, DefaultScreen(Dpy));
  const int X0 = std::max(0, Area.X), Y0 = std::max(0, Area.Y);
  const int X1 = std::min(ScreenWidth, Area.X + Area.Width);
  const int Y1 = std::min(ScreenHeight, Area.Y + Area.Height);
  Image Picture;
  if (X1 <= X0 || Y1 <= Y0) return Picture;
  XImage* Raw = XGetImage(Dpy, Root, X0, Y0, static_cast<unsigned>(X1 - X0),
                          static_cast<unsigned>(Y1 - Y0), AllPlanes, ZPixmap);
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
  for (int Y = 0; Y < Picture.Height; ++Y)
    for (int X = 0; X < Picture.Width; ++X) {
      const unsigned long Pixel = XGetPixel(Raw, X, Y);
      Picture.Pixels[static_cast<size_t>(Y) * Picture.Width + X] =
          Channel(Pixel, Raw->red_mask) << 16 | Channel(Pixel, Raw->green_mask) << 8 |
          Channel(Pixel, Raw->blue_mask);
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

bool CloseViaWindowManager(const XSession& Session, Window Client) {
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
