// The real program under a private Xvfb, as a user meets it: where its window
// opens and what the window manager learns about it, what it shows, how it
// ends when closed, and what happens without a display.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string>

#include "platform/framework/form.h"
#include "harness/window_test_support.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

const char kCaption[] = "Logo Quarvel";

std::string Hex(unsigned long Value) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", Value);
  return Text;
}

bool Contains(const std::vector<long>& Items, Atom Item) {
  return std::find(Items.begin(), Items.end(), static_cast<long>(Item)) != Items.end();
}

bool IsRed(std::uint32_t P) { return (P >> 16 & 0xFF) >= 0x80 && (P >> 8 & 0xFF) < 0x40 && (P & 0xFF) < 0x40; }

class QuarvelWindow : public testing::Test {
 protected:
  void SetUp() override {
    Session = std::make_unique<xtest::XSession>();
    Dpy = Session->Connection();
  }

  // Starts the program and waits for its window to be on the screen.
  void StartProgram(harness::Process::EnvChanges Env = {}) {
    Program = Session->Start({QUARVEL_EXE}, std::move(Env));
    Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
    ASSERT_NE(Client, 0u) << "no window; stderr: " << Program->Stderr();
  }

  // The client area once the first paint has landed: no background left.
  xtest::Image PaintedClient() { return WaitForPicture(Dpy, Client, clBtnFace); }

  std::unique_ptr<xtest::XSession> Session;
  Display* Dpy = nullptr;
  std::unique_ptr<harness::Process> Program;
  Window Client = 0;
};

TEST_F(QuarvelWindow, OpensAtItsPlaceWithItsCaptionAndClass) {
  StartProgram();
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Client), kOuterFrame) << "outer frame: position and size";
  ASSERT_NE(xtest::TopLevelOf(Dpy, Client), Client) << "openbox framed it";

  // Client plus the frame openbox reports makes the outer size.
  const auto Extents = xtest::LongProperty(Dpy, Client, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(Extents.size(), 4u);
  const xtest::Rect Inner = xtest::RootGeometry(Dpy, Client);
  EXPECT_EQ(Inner.Width + Extents[0] + Extents[1], kOuterFrame.Width);
  EXPECT_EQ(Inner.Height + Extents[2] + Extents[3], kOuterFrame.Height);
  EXPECT_EQ(Inner.X - Extents[0], kOuterFrame.X);
  EXPECT_EQ(Inner.Y - Extents[2], kOuterFrame.Y);

  EXPECT_EQ(xtest::TextProperty(Dpy, Client, "WM_NAME"), kCaption);
  EXPECT_EQ(xtest::TextProperty(Dpy, Client, "_NET_WM_NAME"), kCaption);
  const auto Class = xtest::ClassHint(Dpy, Client);
  ASSERT_TRUE(Class.has_value());
  EXPECT_EQ(Class->first, "quarvel");
  EXPECT_EQ(Class->second, "Quarvel");

  const auto Protocols = xtest::LongProperty(Dpy, Client, "WM_PROTOCOLS");
  EXPECT_TRUE(Contains(Protocols, xtest::AtomOf(Dpy, "WM_DELETE_WINDOW")));
  const auto Pid = xtest::LongProperty(Dpy, Client, "_NET_WM_PID");
  ASSERT_EQ(Pid.size(), 1u);
  EXPECT_EQ(Pid[0], Program->Pid());

  // Sizeable with minimize and maximize, as the window manager judges from
  // the hints.
  const auto Allowed = xtest::LongProperty(Dpy, Client, "_NET_WM_ALLOWED_ACTIONS");
  for (const char* Action : {"_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MINIMIZE",
                             "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT",
                             "_NET_WM_ACTION_CLOSE"})
    EXPECT_TRUE(Contains(Allowed, xtest::AtomOf(Dpy, Action))) << Action;
  // Its icon: window_icon_test, pixel for pixel.
}

TEST_F(QuarvelWindow, ShowsThePictureOverTheWholeClientArea) {
  StartProgram();
  const xtest::Image Picture = PaintedClient();
  ASSERT_GT(Picture.Width, 0);
  // The scene clears to white and draws in black and red; nothing of the
  // button-face background is left.
  EXPECT_EQ(Picture.Count(clBtnFace), 0);
  const int Total = Picture.Width * Picture.Height;
  const int White = Picture.Count(0xFFFFFF), Black = Picture.Count(0x000000);
  const int Red = static_cast<int>(std::count_if(Picture.Pixels.begin(), Picture.Pixels.end(), IsRed));
  EXPECT_GT(White, Total / 3);
  EXPECT_GT(Black, Total / 10);
  EXPECT_GT(Red, 0);
  EXPECT_EQ(White + Black + Red, Total) << "nothing but the scene's three colours";

  // For a person to look at: the whole frame.
  const xtest::Image Frame = xtest::Capture(Session->Connection(), xtest::TopLevelOf(Dpy, Client));
  EXPECT_TRUE(xtest::SavePng(Frame, RunDirectory("picture") + "/quarvel-window.png"));
}

// On each of Mesa's software drivers: softpipe, single-buffered, crashed in
// glXDestroyContext once the window's GLX drawable had been let go at the
// release, so contexts are made current on a GLX window of the window's
// own, which goes after the context and before the X window.
class QuarvelClosing : public QuarvelWindow, public testing::WithParamInterface<const char*> {};

TEST_P(QuarvelClosing, HidesReleasesTheContextAndEndsWithStatusZero) {
  const std::string Log = RunDirectory(std::string("closing-") + GetParam()) + "/calls.log";
  StartProgram({{"LD_PRELOAD", CALL_LOG_SHIM},
                {"QUARVEL_CALL_LOG", Log},
                {"GALLIUM_DRIVER", GetParam()},
                {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  PaintedClient();
  ASSERT_TRUE(xtest::CloseViaWindowManager(*Session, Client));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();

  const auto Lines = ReadLines(Log);
  auto Only = [&](auto Matches, const char* What) -> std::ptrdiff_t {
    const auto N = std::count_if(Lines.begin(), Lines.end(), Matches);
    EXPECT_EQ(N, 1) << What << " in:\n" << testing::PrintToString(Lines);
    return std::find_if(Lines.begin(), Lines.end(), Matches) - Lines.begin();
  };
  const std::string Id = Hex(Client);
  const auto Bind = Only([](const std::string& L) {
    return L.starts_with("glXMakeContextCurrent ") && L.ends_with(" context");
  }, "make current");
  // The drawable made current, named in the bind's line.
  std::string Call, Drawable;
  if (Bind < static_cast<std::ptrdiff_t>(Lines.size())) std::istringstream(Lines[Bind]) >> Call >> Drawable;
  EXPECT_NE(Drawable, Id) << "bound to the X window itself, which the release lets go";
  const auto Hide = Only([&](const std::string& L) { return L == "XUnmapWindow " + Id; }, "hide");
  const auto Release = Only([](const std::string& L) {
    return L.starts_with("glXMakeCurrent ") && L.ends_with(" none");
  }, "release");
  const auto Delete = Only([](const std::string& L) { return L == "glXDestroyContext"; }, "delete");
  const auto DrawableGone =
      Only([&](const std::string& L) { return L == "glXDestroyWindow " + Drawable; }, "the GLX window's end");
  const auto Destroy =
      Only([&](const std::string& L) { return L == "XDestroyWindow " + Id; }, "destroy");
  EXPECT_LT(Hide, Release) << "hidden before the destroy handler runs";
  EXPECT_LT(Release, Delete);
  EXPECT_LT(Delete, DrawableGone) << "the drawable outlives the context";
  EXPECT_LT(DrawableGone, Destroy) << "the window outlives its GLX window";
}

// Another program destroys the window: the program ends with status 0, and
// what the driver still sends to the gone window as the context goes
// (softpipe copies its front buffer out once more) is refused by the server
// without a line on stderr (the window tests' stderr check).
TEST_P(QuarvelClosing, AWindowDestroyedFromOutsideEndsItQuietly) {
  StartProgram({{"GALLIUM_DRIVER", GetParam()}});
  PaintedClient();
  XDestroyWindow(Dpy, Client);
  XSync(Dpy, False);
  EXPECT_EQ(Program->WaitForExit(kAppearTimeout), 0) << Program->Stderr();
}

// The window destroyed while the program still has a paint for it to do:
// an Expose the program reads before the DestroyNotify behind it (both sent
// while the server is grabbed, so nothing of the program's comes between).
// Its erase and Mesa's drawing then meet a window that is gone; the errors
// are the window's end, not faults to report, and it ends with status 0.
// Mesa's software loader sized its buffers from the failed XGetGeometry's
// unset outputs here: GL_OUT_OF_MEMORY in a box nobody could close, or a
// SIGSEGV under softpipe.
TEST_P(QuarvelClosing, AWindowDestroyedWithAPaintOnItsWayEndsItQuietly) {
  StartProgram({{"GALLIUM_DRIVER", GetParam()}});
  PaintedClient();
  const xtest::Rect Place = xtest::RootGeometry(Dpy, Client);
  XEvent Exposure{};
  Exposure.xexpose.type = Expose;
  Exposure.xexpose.window = Client;
  Exposure.xexpose.width = Place.Width;
  Exposure.xexpose.height = Place.Height;
  XGrabServer(Dpy);
  XSendEvent(Dpy, Client, False, ExposureMask, &Exposure);
  XDestroyWindow(Dpy, Client);
  XUngrabServer(Dpy);
  XSync(Dpy, False);
  EXPECT_EQ(Program->WaitForExit(kAppearTimeout), 0) << Program->Stderr();
}

// The window destroyed by another client while OpenGL is still being set up
// on it (xkill, a session ending as the program starts), just before each
// step that needs it: the step's failure is the window's end, not an error
// to report. Before, the program raised "... failed" in a box that nobody
// would see the point of and that kept it alive, its window gone.
class QuarvelDestroyedDuringSetUp : public QuarvelWindow, public testing::WithParamInterface<const char*> {};

TEST_P(QuarvelDestroyedDuringSetUp, EndsWithStatusZeroAndNothingSaid) {
  Program = Session->Start({QUARVEL_EXE}, {{"LD_PRELOAD", CALL_LOG_SHIM},
                                           {"QUARVEL_DESTROY_BEFORE", GetParam()},
                                           {"ASAN_OPTIONS", "verify_asan_link_order=0"}});
  EXPECT_EQ(Program->WaitForExit(kAppearTimeout), 0) << Program->Stderr();
  EXPECT_EQ(Program->Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Steps, QuarvelDestroyedDuringSetUp,
                         testing::Values("glXCreateWindow", "glXCreateContext", "glXMakeContextCurrent"),
                         [](const testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

INSTANTIATE_TEST_SUITE_P(Drivers, QuarvelClosing, testing::Values("llvmpipe", "softpipe"),
                         [](const testing::TestParamInfo<const char*>& Info) { return std::string(Info.param); });

TEST(QuarvelWithoutWindowManager, OuterSizeIsTheClientSize) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  auto Program = Session.Start({QUARVEL_EXE});
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  EXPECT_EQ(xtest::TopLevelOf(Dpy, Client), Client) << "no frame";
  EXPECT_EQ(xtest::RootGeometry(Dpy, Client), kOuterFrame);
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// The window is created once, with the visual its pixel format needs: no
// top-level window of the program is made and thrown away on the way, which
// would leave a stale DestroyNotify for whoever watches and a dead window
// for a search by name to find. Without a manager every top-level window's
// creation and destruction reaches the root.
TEST(QuarvelWithoutWindowManager, CreatesItsWindowOnceAndDestroysNothingBeforeTheClose) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, False);
  auto Program = Session.Start({QUARVEL_EXE});
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  WaitForPicture(Dpy, Client, clBtnFace);
  XSync(Dpy, False);
  int Created = 0, Destroyed = 0;
  while (XPending(Dpy) > 0) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    Created += Event.type == CreateNotify;
    Destroyed += Event.type == DestroyNotify;
  }
  // The hidden group leader and the main window.
  EXPECT_EQ(Created, 2);
  EXPECT_EQ(Destroyed, 0);
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// Started with standard streams closed (as "2>&-" does) and a cache Mesa
// cannot create, so that Mesa has a warning to write: the X connection must
// not have taken descriptor 2, or the warning goes into the X protocol and
// the program hangs before it shows anything.
struct ClosedStreams {
  const char* Name;
  bool In, Out, Err;
};

class QuarvelWithClosedStreams : public QuarvelWindow,
                                 public testing::WithParamInterface<ClosedStreams> {};

TEST_P(QuarvelWithClosedStreams, ShowsItsWindowAndEndsNormally) {
  harness::Process::Options Settings;
  Settings.Env = {{"XDG_CACHE_HOME", "/nonexistent/x"}, {"MESA_SHADER_CACHE_DIR", std::nullopt}};
  Settings.StdinClosed = GetParam().In;
  Settings.StdoutClosed = GetParam().Out;
  Settings.StderrClosed = GetParam().Err;
  Program = Session->StartWith({QUARVEL_EXE}, Settings);
  Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << "no window";
  EXPECT_GT(PaintedClient().Width, 0);
  ASSERT_TRUE(xtest::CloseViaWindowManager(*Session, Client));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0);
}

INSTANTIATE_TEST_SUITE_P(Streams, QuarvelWithClosedStreams,
                         testing::Values(ClosedStreams{"stderr", false, false, true},
                                         ClosedStreams{"stdin_and_stderr", true, false, true},
                                         ClosedStreams{"all_three", true, true, true}),
                         [](const testing::TestParamInfo<ClosedStreams>& Info) { return Info.param.Name; });

// The server going away (killed, or the session ending) under a running
// program: one line on stderr and status 1, never a crash.
TEST_F(QuarvelWindow, LosingTheServerEndsItWithOneLineAndStatusOne) {
  StartProgram();
  PaintedClient();
  Session->EndServer();
  EXPECT_EQ(Program->WaitForExit(kAppearTimeout), 1);
  const std::string Error = Program->Stderr();
  EXPECT_NE(Error.find("quarvel: lost the connection to the X server"), std::string::npos) << Error;
  EXPECT_EQ(std::count(Error.begin(), Error.end(), '\n'), 1) << Error;
}

struct NoDisplayCase {
  const char* Why;
  std::optional<std::string> Display;
  // The line's start: the program's name as shown, and what it says.
  const char* Begins = "quarvel: cannot open display";
  // DISPLAY is this after a private server's own name (":N" + ".-1"), or
  // with "unix" before it; the server has screen 0 only.
  bool OnServer = false;
  bool UnixPrefix = false;
  // Started through bash's exec -a with this as argv[0].
  std::optional<std::string> Argv0 = std::nullopt;
};

class QuarvelWithoutDisplay : public testing::TestWithParam<NoDisplayCase> {};

// A display number no server listens on here.
std::string UnusedDisplay() {
  for (int N = 777;; ++N) {
    struct stat Info;
    const std::string Socket = "/tmp/.X11-unix/X" + std::to_string(N);
    const std::string Lock = "/tmp/.X" + std::to_string(N) + "-lock";
    if (stat(Socket.c_str(), &Info) != 0 && stat(Lock.c_str(), &Info) != 0)
      return ":" + std::to_string(N);
  }
}

TEST_P(QuarvelWithoutDisplay, SaysSoOnOneLineAndExitsWithStatusOne) {
  const auto& Case = GetParam();
  std::unique_ptr<xtest::XSession> Server;
  std::optional<std::string> Display = Case.Display;
  if (Case.OnServer) {
    xtest::SessionOptions Bare;
    Bare.WindowManager.clear();
    Server = std::make_unique<xtest::XSession>(Bare);
    Display = (Case.UnixPrefix ? "unix" : "") + Server->DisplayName() + Case.Display.value_or("");
  }
  std::vector<std::string> Argv{QUARVEL_EXE};
  if (Case.Argv0) Argv = {"bash", "-c", "exec -a \"$1\" \"$0\"", QUARVEL_EXE, *Case.Argv0};
  harness::Process Program(Argv, {{"DISPLAY", Display}});
  ASSERT_EQ(Program.WaitForExit(std::chrono::seconds(10)), 1) << Case.Why << "; stderr: " << Program.Stderr();
  const std::string Error = Program.Stderr();
  EXPECT_EQ(Error.rfind(Case.Begins, 0), 0u) << Error;
  EXPECT_EQ(std::count(Error.begin(), Error.end(), '\n'), 1) << Error;
  EXPECT_TRUE(Error.ends_with("\n")) << Error;
  for (char Ch : Error.substr(0, Error.size() - 1))
    EXPECT_FALSE(static_cast<unsigned char>(Ch) < 0x20 || Ch == 0x7F) << Error;
  EXPECT_EQ(Program.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QuarvelWithoutDisplay,
    testing::Values(NoDisplayCase{"DISPLAY unset", std::nullopt},
                    NoDisplayCase{"DISPLAY empty", std::string()},
                    NoDisplayCase{"no server there", UnusedDisplay()},
                    // A screen the server lacks: Xlib connects all the same.
                    NoDisplayCase{"screen minus one", ".-1", "quarvel: cannot open display \":", true},
                    NoDisplayCase{"screen one", ".1", "quarvel: cannot open display \":", true},
                    NoDisplayCase{"screen 2147483648", ".2147483648", "quarvel: cannot open display \":", true},
                    NoDisplayCase{"screen 4294967295", ".4294967295", "quarvel: cannot open display \":", true},
                    NoDisplayCase{"unix screen minus one", ".-1", "quarvel: cannot open display \"unix:", true, true},
                    // Control characters from outside come out escaped.
                    NoDisplayCase{"newline in DISPLAY", UnusedDisplay() + "\n\x1b[31mx",
                                  "quarvel: cannot open display \":"},
                    NoDisplayCase{"empty program name", std::nullopt, "quarvel: cannot open display: DISPLAY is not set",
                                  false, false, std::string()},
                    NoDisplayCase{"newline in program name", std::nullopt, "q\\nx: cannot open display", false, false,
                                  std::string("q\nx")},
                    // A raw 8-bit CSI, and UTF-8 cut short: escaped byte by byte.
                    NoDisplayCase{"raw C1 in program name", std::nullopt, "C1raw\\x9B31mX: cannot open display", false,
                                  false, std::string("C1raw\x9B" "31mX")},
                    NoDisplayCase{"ill formed UTF8 in program name", std::nullopt,
                                  "caf\\xE9\\xE2\\x82: cannot open display", false, false,
                                  std::string("caf\xE9\xE2\x82")}),
    [](const testing::TestParamInfo<NoDisplayCase>& Info) {
      std::string Name = Info.param.Why;
      std::replace(Name.begin(), Name.end(), ' ', '_');
      return Name;
    });

}  // namespace
