// The program where OpenGL cannot draw, as a user meets it: on an X server
// without GLX, and over indirect GLX (as ssh -X gives against a server
// started with +iglx), whose context binds but draws nothing. The error box
// with the step's message comes first, captioned with the application
// title; after Return the main window opens showing only its button-face
// background; closing it ends the program with status 0.
// And the box that comes before the main window is shown (no GLX, or no GL
// driver, which fails after the window exists): where it goes, and the
// hidden window closed or destroyed under it.
//
// Needs: Xvfb, openbox, xdotool and wmctrl, and the quarvel executable
// (QUARVEL_EXE). Writes the two screenshots of each case next to the test
// for a look.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/framework/application.h"
#include "platform/framework/error_box.h"
#include "platform/framework/form.h"
#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kHangGuard = 30s;

bool AnyShown(Display* Dpy, const std::string& Name) {
  for (Window W : xtest::FindWindows(Dpy, Name)) {
    if (xtest::IsShown(Dpy, W)) return true;
  }
  return false;
}

struct NoDrawingCase {
  const char* Name;
  std::vector<std::string> ServerArgs;
  harness::Process::EnvChanges Env;
  const char* Message;  // as the box shows it
  const char* Other;    // the same step with another number
};

class NoGlxTest : public testing::TestWithParam<NoDrawingCase> {};

TEST_P(NoGlxTest, ErrorBoxFirstThenBackgroundOnlyWindowThenCleanExit) {
  const NoDrawingCase& Case = GetParam();
  xtest::XSession Session({.WindowManager = "openbox", .ServerArgs = Case.ServerArgs});
  Display* Dpy = Session.Connection();
  auto Program = Session.Start({QUARVEL_EXE}, Case.Env);
  // The box's caption is the application title, made from the file name.
  const std::string Title = ApplicationTitle(QUARVEL_EXE);

  const Window Box = xtest::WaitForWindow(Dpy, Title, kHangGuard);
  ASSERT_NE(Box, 0u) << "no error box; stderr: " << Program->Stderr();
  // The box comes while the main window is still hidden.
  EXPECT_FALSE(AnyShown(Dpy, "Logo Quarvel"));

  // The box is laid out for exactly this message: its size follows the
  // text's width, which another number or a missing full stop would change.
  const TErrorBoxLayout Expected = ErrorBoxLayoutOn(Dpy, Case.Message);
  ASSERT_EQ(Expected.Lines.size(), 1u);
  const xtest::Rect BoxGeometry = xtest::RootGeometry(Dpy, Box);
  EXPECT_EQ(BoxGeometry.Width, Expected.Width);
  EXPECT_EQ(BoxGeometry.Height, Expected.Height);
  const TErrorBoxLayout Other = ErrorBoxLayoutOn(Dpy, Case.Other);
  EXPECT_NE(Other.Width, Expected.Width) << "the size would not tell the messages apart";

  // Let the box paint before taking its picture.
  xtest::Image BoxPicture;
  xtest::WaitUntil([&] {
    BoxPicture = xtest::Capture(Dpy, xtest::TopLevelOf(Dpy, Box));
    return BoxPicture.Count(0x000000) > 0;
  }, kHangGuard);
  EXPECT_TRUE(xtest::SavePng(BoxPicture, std::string("noglx_box-") + Case.Name + ".png"));

  auto Activate = Session.Start({"xdotool", "windowactivate", "--sync", std::to_string(Box)});
  EXPECT_EQ(Activate->WaitForExit(kHangGuard), 0);
  auto Key = Session.Start({"xdotool", "key", "Return"});
  EXPECT_EQ(Key->WaitForExit(kHangGuard), 0);

  const Window Main = xtest::WaitForWindow(Dpy, "Logo Quarvel", kHangGuard);
  ASSERT_NE(Main, 0u) << "main window did not open; stderr: " << Program->Stderr();
  EXPECT_FALSE(AnyShown(Dpy, Title)) << "the box is still there";

  // Nothing but the background: every client pixel is clBtnFace.
  xtest::Image Client;
  const bool OnlyBackground = xtest::WaitUntil([&] {
    Client = xtest::Capture(Dpy, Main);
    return Client.Width > 0 && Client.Count(clBtnFace) == Client.Width * Client.Height;
  }, kHangGuard);
  EXPECT_TRUE(OnlyBackground) << Client.Count(clBtnFace) << " of " << Client.Width << "x"
                              << Client.Height << " pixels are clBtnFace";
  EXPECT_TRUE(xtest::SavePng(Client, std::string("noglx_window-") + Case.Name + ".png"));

  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Main));
  EXPECT_EQ(Program->WaitForExit(kHangGuard), 0) << "stderr: " << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(
    Servers, NoGlxTest,
    testing::Values(NoDrawingCase{"no_glx", {"-extension", "GLX"}, {}, "ChoosePixelFormat failed 2000.",
                                  "ChoosePixelFormat failed 50."},
                    // The visual and the context are had; the context's GL
                    // strings are empty.
                    NoDrawingCase{"indirect_glx", {"+iglx"}, {{"LIBGL_ALWAYS_INDIRECT", "1"}},
                                  "wglMakeCurrent failed 50.", "wglMakeCurrent failed 2000."}),
    [](const testing::TestParamInfo<NoDrawingCase>& Info) { return Info.param.Name; });

// --- The box that comes before the main window is shown ---------------------

struct SessionCase {
  const char* Name;
  const char* WindowManager;  // "" for none
};

class StartupBox : public testing::TestWithParam<SessionCase> {
 protected:
  xtest::SessionOptions Options(std::vector<std::string> ServerArgs = {}) const {
    return {.WindowManager = GetParam().WindowManager, .ServerArgs = std::move(ServerArgs)};
  }
};

// No GL driver: the window is made, and then the context fails.
const harness::Process::EnvChanges kNoGlDriver = {{"LIBGL_DRIVERS_PATH", "/nonexistent"}};

void Tool(const xtest::XSession& Session, const std::vector<std::string>& Argv) {
  auto P = Session.Start(Argv);
  ASSERT_EQ(P->WaitForExit(kHangGuard), 0) << Argv[0] << ": " << P->Stderr();
}

// Gives the box the keyboard as a user would, and presses Return.
void PressOk(const xtest::XSession& Session, Window Box) {
  Display* Dpy = Session.Connection();
  if (Session.HasWindowManager()) Tool(Session, {"xdotool", "windowactivate", "--sync", std::to_string(Box)});
  const bool Focused = xtest::WaitUntil([&] {
    Window Focus = 0;
    int Revert = 0;
    XGetInputFocus(Dpy, &Focus, &Revert);
    return Focus == Box;
  }, kHangGuard);
  ASSERT_TRUE(Focused) << "the box never had the keyboard";
  Tool(Session, {"xdotool", "key", "Return"});
}

// While OnCreate's box is open the main window exists, hidden. Closed
// (WM_DELETE_WINDOW) or destroyed by another program then, it ends the
// program once the box is dismissed, with status 0 and without being shown.
TEST_P(StartupBox, TheHiddenMainWindowClosedOrDestroyedUnderItEndsTheProgram) {
  struct Row {
    const char* Name;
    std::function<void(Display*, Window)> Act;
  };
  const Row Rows[] = {
      {"destroyed by another program", [](Display* Dpy, Window W) { XDestroyWindow(Dpy, W); }},
      {"asked to close", [](Display* Dpy, Window W) { xtest::SendDeleteWindow(Dpy, W); }},
  };
  xtest::XSession Session(Options());
  Display* Dpy = Session.Connection();
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    auto Program = Session.Start({QUARVEL_EXE}, kNoGlDriver);
    const Window Box = xtest::WaitForWindow(Dpy, ApplicationTitle(QUARVEL_EXE), kHangGuard);
    ASSERT_NE(Box, 0u) << "no error box; stderr: " << Program->Stderr();
    const std::vector<Window> Mains = xtest::FindWindows(Dpy, "Logo Quarvel");
    ASSERT_EQ(Mains.size(), 1u) << "the main window should exist under the box";
    ASSERT_FALSE(xtest::IsShown(Dpy, Mains[0]));
    // A connection of our own hears whether the window is ever mapped.
    Display* Watcher = XOpenDisplay(Session.DisplayName().c_str());
    ASSERT_NE(Watcher, nullptr);
    XSelectInput(Watcher, Mains[0], StructureNotifyMask);
    XSync(Watcher, False);
    // Done, and seen by the server, before the key that dismisses the box.
    Case.Act(Dpy, Mains[0]);
    XSync(Dpy, False);
    ASSERT_NO_FATAL_FAILURE(PressOk(Session, Box));
    EXPECT_EQ(Program->WaitForExit(kHangGuard), 0) << "stderr: " << Program->Stderr();
    XSync(Watcher, False);
    bool Mapped = false;
    while (XPending(Watcher) > 0) {
      XEvent Event;
      XNextEvent(Watcher, &Event);
      Mapped |= Event.type == MapNotify;
    }
    XCloseDisplay(Watcher);
    EXPECT_FALSE(Mapped) << "the window was shown after all";
  }
}

// Two monitors and the pointer on the one that does not hold the main
// window's place (200x224 at 332,168, mostly on the right one): the box
// that comes before the window is shown goes where the window will be.
TEST_P(StartupBox, IsCentredOnTheMonitorOfTheMainWindowsPlace) {
  struct Row {
    const char* Name;
    std::vector<std::string> ServerArgs;
    harness::Process::EnvChanges Env;
  };
  const Row Rows[] = {
      {"no GL driver: the window exists, hidden", {}, kNoGlDriver},
      {"no GLX: no window yet", {"-extension", "GLX"}, {}},
  };
  const xtest::Rect Right{400, 0, 624, 768};
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    xtest::XSession Session(Options(Case.ServerArgs));
    Display* Dpy = Session.Connection();
    // The left one takes the screen's output: else Xvfb keeps a third
    // monitor, the whole screen, which holds more of the place than either.
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "LEFT", "400/106x768/203+0+0", "screen"}));
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "RIGHT", "624/165x768/203+400+0", "none"}));
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "mousemove", "100", "300"}));
    auto Program = Session.Start({QUARVEL_EXE}, Case.Env);
    const Window Box = xtest::WaitForWindow(Dpy, ApplicationTitle(QUARVEL_EXE), kHangGuard);
    ASSERT_NE(Box, 0u) << "no error box; stderr: " << Program->Stderr();
    const xtest::Rect Frame = xtest::FrameGeometry(Dpy, Box);
    EXPECT_LE(std::abs(2 * (Frame.X - Right.X) + Frame.Width - Right.Width), 1)
        << "frame x " << Frame.X << " width " << Frame.Width;
    EXPECT_LE(std::abs(2 * (Frame.Y - Right.Y) + Frame.Height - Right.Height), 1)
        << "frame y " << Frame.Y << " height " << Frame.Height;
    ASSERT_NO_FATAL_FAILURE(PressOk(Session, Box));
    const Window Main = xtest::WaitForWindow(Dpy, "Logo Quarvel", kHangGuard);
    ASSERT_NE(Main, 0u) << Program->Stderr();
    xtest::SendDeleteWindow(Dpy, Main);
    EXPECT_EQ(Program->WaitForExit(kHangGuard), 0) << "stderr: " << Program->Stderr();
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, StartupBox,
                         testing::Values(SessionCase{"openbox", "openbox"}, SessionCase{"no_wm", ""}),
                         [](const testing::TestParamInfo<SessionCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
