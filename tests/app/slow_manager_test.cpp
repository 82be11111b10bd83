// The real program under a window manager of the test's own that answers
// as mutter does when the machine is loaded: it answers the frame extents
// request at once, with a title bar, but takes the resize the program asks
// for before mapping only later. Where the program's rendering context took
// its size in between, the settled picture must still be the one drawn for
// the client's real size, not the one for the size it was created at with
// its top cut off.
//
// Needs: Xvfb; the quarvel and quarvel-snapshot executables (QUARVEL_EXE,
// QUARVEL_SNAPSHOT). Writes a screenshot of a differing picture next to the
// test.
#include <gtest/gtest.h>

#include "harness/scripted_manager.h"
#include "harness/wait.h"
#include "harness/window_test_support.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

const char kCaption[] = "Logo Quarvel";
constexpr int kTitle = 37;  // mutter's title bar here: _NET_FRAME_EXTENTS 0,0,37,0

// Frames each window with a title bar above it. Loaded, mutter answers
// _NET_REQUEST_FRAME_EXTENTS within the program's patience and then falls
// behind: the program's resize of its still unmapped window waits in
// mutter's queue while the program goes on to make its context current.
// Here the resize of an unmapped window is applied only once the window's
// map request has come, after the program's start-up: every time, not by
// chance. What the client asks once framed comes to the manager too.
const xtest::ScriptedManagerWays kSlowResizing{.AnswersFrameExtentsRequest = true,
                                               .Title = kTitle,
                                               .RedirectsFramed = true,
                                               .Unframed = xtest::ScriptedManagerWays::HeldUntilMap};

TEST(PlacementUnderSlowResizing, TheContextFollowsAResizeAppliedAfterItTookItsSize) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  xtest::ScriptedManager Manager(Session.DisplayName(), kSlowResizing);
  ASSERT_NE(Manager.Dpy(), nullptr);
  Manager.Start();
  auto Program = Session.Start({QUARVEL_EXE});
  Display* Dpy = Session.Connection();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();

  // Placed as mutter places it: the outer frame is the form's, the client
  // that less the title bar.
  const xtest::Rect Wanted{kOuterFrame.X, kOuterFrame.Y + kTitle, kOuterFrame.Width,
                           kOuterFrame.Height - kTitle};
  xtest::WaitUntil([&] { return xtest::RootGeometry(Dpy, Client) == Wanted; }, kAppearTimeout);
  EXPECT_TRUE(CaughtUp(Session, Client));
  XSync(Dpy, False);
  ASSERT_EQ(xtest::RootGeometry(Dpy, Client), Wanted);
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Client), kOuterFrame);

  // The picture is the offscreen one at the client's real size, whole.
  const RgbImage Reference = SnapshotAt(QUARVEL_SNAPSHOT, Wanted.Width, Wanted.Height);
  ASSERT_EQ(Reference.Width, Wanted.Width);
  const PictureComparison Seen =
      WaitForSamePicture(Dpy, Client, Reference, "slow-resizing-differs.png", 10s);
  EXPECT_TRUE(Seen.Same()) << Seen.Describe();

  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

}  // namespace
