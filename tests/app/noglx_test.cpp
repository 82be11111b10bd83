// The program where OpenGL cannot draw, as a user meets it: on an X server
// without GLX, and over indirect GLX (as ssh -X gives against a server
// started with +iglx), whose context binds but draws nothing. The error box
// with the step's message comes first, captioned with the application
// title; after Return the main window opens showing only its button-face
// background; closing it ends the program with status 0.
//
// Needs: Xvfb, openbox, xdotool and wmctrl, and the quarvel executable
// (QUARVEL_EXE). Writes the two screenshots of each case next to the test
// for a look.
#include <gtest/gtest.h>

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

}  // namespace
