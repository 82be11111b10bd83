// The real program under mutter (X11), whose compositor can lose a paint
// that lands at the wrong moment of its own frame and then shows the
// window's erase for good (platform/x11/frame_sync.h says why and how the
// window prevents it). The late-flush shim lands each paint at a random
// moment up to 30 ms late, so that a window that does not frame its paints
// stays grey on the screen in about one start in 15 here (on a large
// screen, where mutter's frames take longest); every start must end with
// the screen showing the window's own picture.
//
// Needs: Xvfb, mutter; the quarvel executable (QUARVEL_EXE) and the shim
// (LATE_FLUSH_SHIM). Writes the screen of a start that stays grey next to
// the test.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "harness/shown_picture.h"
#include "harness/window_test_support.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

constexpr std::uint32_t kErase = 0xF0F0F0;  // the form's background
constexpr int kStarts = 100;

TEST(CompositorPicture, MutterShowsEveryLatePaint) {
  xtest::XSession Session({.WindowManager = "mutter", .ServerArgs = {}, .Screen = "2560x1600x24"});
  Display* Dpy = Session.Connection();
  std::string Stale;
  int Late = 0;
  for (int Start = 1; Start <= kStarts; ++Start) {
    auto Program = Session.Start({QUARVEL_EXE}, {{"LD_PRELOAD", LATE_FLUSH_SHIM}});
    const Window Client = xtest::WaitForWindow(Dpy, "Logo Quarvel", kAppearTimeout);
    ASSERT_NE(Client, 0u) << "start " << Start << "\n" << Program->Stderr();
    // A stale picture stays stale for good, so the screen is given as long
    // as a busy machine may need to composite the picture: only a picture
    // that never comes is judged.
    const xtest::ShownPicture Seen = xtest::WaitUntilShown(Dpy, Client, kErase, kAppearTimeout, kAppearTimeout);
    ASSERT_NE(Seen.Verdict, xtest::Shown::NeverFinished) << "start " << Start << "\n" << Program->Stderr();
    if (Seen.Verdict == xtest::Shown::StaleBackground) {
      Stale += " " + std::to_string(Start);
      xtest::SavePng(Seen.Screen, "compositor-stale-" + std::to_string(Start) + ".png");
    }
    Late += Seen.Verdict == xtest::Shown::Late;
    ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Client));
    EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
  }
  EXPECT_EQ(Stale, "") << "starts whose screen kept the erase while the window held its picture";
  // An animation still running after 5 s would say the machine, not
  // mutter, decided the run.
  EXPECT_LT(Late, kStarts / 10);
}

}  // namespace
