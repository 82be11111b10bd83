#include "harness/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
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

extern char** environ;

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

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

// --- Process ---------------------------------------------------------------

Process::Process(const std::vector<std::string>& Argv, const EnvChanges& Env, int InheritFd) {
  if (Argv.empty()) throw std::runtime_error("Process: empty command");
  char Template[] = "/tmp/xtest-process-XXXXXX";
  if (!mkdtemp(Template)) throw std::runtime_error("Process: mkdtemp failed");
  Dir_ = Template;
  const std::string OutPath = Dir_ + "/stdout", ErrPath = Dir_ + "/stderr";

  // Everything the child needs is prepared before fork: after it only
  // async-signal-safe calls are allowed.
  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E; ++E) {
    std::string Entry = *E;
    const std::string Key = Entry.substr(0, Entry.find('='));
    bool Changed = false;
    for (const auto& [Name, Value] : Env) Changed = Changed || Name == Key;
    if (!Changed) EnvStrings.push_back(Entry);
  }
  for (const auto& [Name, Value] : Env)
    if (Value) EnvStrings.push_back(Name + "=" + *Value);
  std::vector<char*> EnvPointers, ArgPointers;
  for (auto& E : EnvStrings) EnvPointers.push_back(E.data());
  EnvPointers.push_back(nullptr);
  std::vector<std::string> ArgCopy = Argv;
  for (auto& A : ArgCopy) ArgPointers.push_back(A.data());
  ArgPointers.push_back(nullptr);

  const int Out = open(OutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int Err = open(ErrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const int In = open("/dev/null", O_RDONLY | O_CLOEXEC);
  // Reports an exec failure back to the parent.
  int ExecPipe[2];
  if (Out < 0 || Err < 0 || In < 0 || pipe2(ExecPipe, O_CLOEXEC) != 0)
    throw std::runtime_error("Process: cannot prepare descriptors");

  Pid_ = fork();
  if (Pid_ == 0) {
    setpgid(0, 0);
    dup2(In, 0);
    dup2(Out, 1);
    dup2(Err, 2);
    if (InheritFd >= 0) fcntl(InheritFd, F_SETFD, 0);
    // execvpe searches PATH like a shell.
    execvpe(ArgPointers[0], ArgPointers.data(), EnvPointers.data());
    const int Error = errno;
    (void)!write(ExecPipe[1], &Error, sizeof Error);
    _exit(127);
  }
  close(Out);
  close(Err);
  close(In);
  close(ExecPipe[1]);
  if (Pid_ < 0) {
    close(ExecPipe[0]);
    throw std::runtime_error("Process: fork failed");
  }
  int ExecError = 0;
  const bool ExecFailed = read(ExecPipe[0], &ExecError, sizeof ExecError) == sizeof ExecError;
  close(ExecPipe[0]);
  if (ExecFailed) {
    WaitForExit(Milliseconds(1000));
    throw std::runtime_error("Process: cannot run " + Argv[0] + ": " + std::strerror(ExecError));
  }
}

Process::~Process() {
  Kill();
  std::error_code Ignored;
  std::filesystem::remove_all(Dir_, Ignored);
}

std::optional<int> Process::WaitForExit(Milliseconds Timeout) {
  WaitUntil([this] { return !Running(); }, Timeout);
  return Status_;
}

bool Process::Running() {
  if (Status_ || Pid_ <= 0) return false;
  int WaitStatus = 0;
  if (waitpid(Pid_, &WaitStatus, WNOHANG) != Pid_) return true;
  Status_ = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  return false;
}

std::string Process::Stdout() const { return ReadWholeFile(Dir_ + "/stdout"); }
std::string Process::Stderr() const { return ReadWholeFile(Dir_ + "/stderr"); }

void Process::Kill() {
  if (!Running()) return;
  kill(Pid_, SIGTERM);
  if (WaitForExit(Milliseconds(2000))) return;
  kill(Pid_, SIGKILL);
  WaitForExit(Milliseconds(5000));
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
    Server_ = std::make_unique<Process>(Argv, Process::EnvChanges{}, Ready[1]);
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

std::unique_ptr<Process> XSession::Start(const std::vector<std::string>& Argv,
                                         Process::EnvChanges Env) const {
  Env.insert(Env.begin(), {"DISPLAY", DisplayName_});
  return std::make_unique<Process>(Argv, Env);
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
  FILE* File = std::fopen(Path.c_str(), "wb");
  if (!File) return false;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = Png ? png_create_info_struct(Png) : nullptr;
  bool Ok = Png && Info;
  if (Ok && setjmp(png_jmpbuf(Png)) == 0) {
    png_init_io(Png, File);
    png_set_IHDR(Png, Info, static_cast<png_uint_32>(Picture.Width),
                 static_cast<png_uint_32>(Picture.Height), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(Png, Info);
    std::vector<png_byte> Row(static_cast<size_t>(Picture.Width) * 3);
    for (int Y = 0; Y < Picture.Height; ++Y) {
      for (int X = 0; X < Picture.Width; ++X) {
        const std::uint32_t P = Picture.At(X, Y);
        Row[3 * X] = static_cast<png_byte>(P >> 16);
        Row[3 * X + 1] = static_cast<png_byte>(P >> 8);
        Row[3 * X + 2] = static_cast<png_byte>(P);
      }
      png_write_row(Png, Row.data());
    }
    png_write_end(Png, nullptr);
  } else {
    Ok = false;
  }
  png_destroy_write_struct(Png ? &Png : nullptr, Info ? &Info : nullptr);
  return std::fclose(File) == 0 && Ok;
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
