// The program over a slow X link, as over ssh -X across a country or an
// ocean: every chunk held 25 or 50 ms each way by the harness's loopback
// proxy, under openbox. Later, never wrong: the frame is never shown at a
// place or size other than the form's, and once the logo is on the window
// it never falls back to the background.
//
// The frame is watched through the server's own reports on a direct
// connection (every configure and map of the root's children), the
// picture by reading the window's pixels as fast as the test can, and the
// program's clears in the background colour by a preloaded call log.
//
// Needs: Xvfb, openbox, dbus-daemon; the quarvel executable (QUARVEL_EXE) and
// the call log (CALL_LOG_SHIM).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "harness/frame_watch.h"
#include "harness/link_proxy.h"
#include "harness/window_test_support.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "platform/framework/form.h"

namespace {

using namespace window_test;
using Clock = std::chrono::steady_clock;

constexpr int kStarts = 5;
// How long the window is watched once the logo is on it: longer than any
// wait of the program's own, at either delay.
constexpr auto kWatch = 3s;

struct TLinkCase {
  const char* Name;
  std::chrono::milliseconds Delay;
};

class OverASlowLink : public testing::TestWithParam<TLinkCase> {};

TEST_P(OverASlowLink, TheWindowIsRightFromItsFirstShowing) {
  xtest::XSession Session({.WindowManager = "openbox", .ServerArgs = {}});
  xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = GetParam().Delay, .CutAfter = std::nullopt});
  Display* Dpy = Session.Connection();
  for (int Start = 0; Start < kStarts; ++Start) {
    SCOPED_TRACE("start " + std::to_string(Start + 1));
    Display* Watcher = Session.OpenConnection();
    ASSERT_NE(Watcher, nullptr);
    {
      xtest::FrameWatch Frames(Watcher);
      const std::string Log = RunDirectory(std::string("slow-link-") + GetParam().Name + "-" +
                                           std::to_string(Start + 1)) + "/calls.log";
      auto Program = Session.Start({QUARVEL_EXE}, {{"DISPLAY", Proxy.Address()},
                                                   {"LD_PRELOAD", CALL_LOG_SHIM},
                                                   {"QUARVEL_CALL_LOG", Log}});
      const Window Client = xtest::WaitForWindow(Dpy, "Logo Quarvel", kAppearTimeout);
      ASSERT_NE(Client, 0u) << Program->Stderr();
      // The logo, then a close watch of the picture and the frame.
      bool Right = false;
      int FellBack = 0;
      Clock::time_point RightSince;
      const auto GiveUp = Clock::now() + kAppearTimeout;
      while (Clock::now() < GiveUp && (!Right || Clock::now() < RightSince + kWatch)) {
        Frames.Read(kOuterFrame);
        const xtest::Image Picture = xtest::Capture(Dpy, Client);
        if (Picture.Width == 0) continue;
        const bool Logo = Picture.Count(clBtnFace) == 0 && Picture.Count(0x000000) > 0;
        if (Logo && !Right) {
          Right = true;
          RightSince = Clock::now();
        } else if (Right && !Logo) {
          ++FellBack;
        }
      }
      Frames.Read(kOuterFrame);
      EXPECT_TRUE(Right) << "the logo never came";
      EXPECT_EQ(FellBack, 0) << "looks at the window after the logo came that showed it no more";
      for (const xtest::Rect& Wrong : Frames.Wrong()) ADD_FAILURE() << "a frame was shown at " << testing::PrintToString(Wrong);
      // The background is cleared once, as the context is first made
      // current; a size the manager gave before that brings no second clear.
      char Background[8];
      std::snprintf(Background, sizeof Background, "%06x", clBtnFace);
      EXPECT_EQ(CountLines(LinesOnceCaughtUp(Session, Client, Log), std::string("glClear ") + Background), 1);
      xtest::SendDeleteWindow(Dpy, Client);
      EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
    }
    XCloseDisplay(Watcher);
  }
}

INSTANTIATE_TEST_SUITE_P(Delays, OverASlowLink,
                         testing::Values(TLinkCase{"ms25", 25ms}, TLinkCase{"ms50", 50ms}),
                         [](const testing::TestParamInfo<TLinkCase>& Info) { return Info.param.Name; });

}  // namespace
