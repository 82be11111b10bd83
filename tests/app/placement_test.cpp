// Where the main window goes when the window manager does more than frame it
// once: a manager that takes another's place while the program runs (openbox
// by a new openbox or by kwin_x11 with --replace, or openbox ended and
// fluxbox started later), where the outer frame must come back to the
// form's 200x224 at 332,168 and the picture to the offscreen one at the
// client's size; and managers of the test's own: one that frames late, as
// kwin does under load, and one that keeps windows off part of the screen
// as xfwm4 keeps them off a monitor without an output.
//
// Needs: Xvfb, the managers, dbus-daemon; the quarvel and quarvel-snapshot
// executables (QUARVEL_EXE, QUARVEL_SNAPSHOT).
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include <memory>
#include <string>

#include "harness/scripted_manager.h"
#include "harness/wait.h"
#include "harness/window_test_support.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

const char kCaption[] = "Logo Quarvel";

// --- A manager in another's place ------------------------------------------------

struct ReplacementCase {
  const char* Name;
  const char* First;  // the manager the program starts under
  const char* Next;   // the one that takes its place
  // The first is ended (its windows given back to the root) and the next
  // started once no manager runs; otherwise the next takes the screen over
  // (--replace) while the first still runs.
  bool EndFirst;
};

std::string ReplacementName(const testing::TestParamInfo<ReplacementCase>& Info) { return Info.param.Name; }

class AfterAnotherManager : public testing::TestWithParam<ReplacementCase> {};

TEST_P(AfterAnotherManager, TheWindowIsPlacedAfreshForTheNewManager) {
  const ReplacementCase& Case = GetParam();
  xtest::XSession Session({.WindowManager = Case.First, .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  auto Program = Session.Start({QUARVEL_EXE});
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  ExpectOuterFrame(Session, Client, kOuterFrame, "under the first manager");

  if (Case.EndFirst) {
    ASSERT_TRUE(Session.EndWindowManager());
    // With no manager the window is its own outer frame.
    ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::TopLevelOf(Dpy, Client) == Client; }, 10s));
    ExpectOuterFrame(Session, Client, kOuterFrame, "with no manager");
    Session.StartWindowManager(Case.Next);
  } else {
    Session.ReplaceWindowManager(Case.Next);
  }
  ASSERT_TRUE(xtest::WaitUntil(
      [&] { return xtest::TopLevelOf(Dpy, Client) != Client && xtest::WmState(Dpy, Client) == NormalState; },
      20s))
      << Case.Next << " never framed the window";
  ExpectOuterFrame(Session, Client, kOuterFrame, "under the next manager");

  // The viewport followed each correction: the picture is the one drawn
  // offscreen at the client's final size.
  const xtest::Rect Final = xtest::RootGeometry(Dpy, Client);
  const RgbImage Reference = SnapshotAt(QUARVEL_SNAPSHOT, Final.Width, Final.Height);
  ASSERT_EQ(Reference.Width, Final.Width);
  const PictureComparison Seen =
      WaitForSamePicture(Dpy, Client, Reference, std::string("replaced-differs-") + Case.Name + ".png", 10s);
  EXPECT_TRUE(Seen.Same()) << Final.Width << "x" << Final.Height << ": " << Seen.Describe();

  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Client));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Replaced, AfterAnotherManager,
                         testing::Values(
                             // Name, first, next, first ended before
                             ReplacementCase{"openbox_replaced", "openbox", "openbox", false},
                             ReplacementCase{"fluxbox_after_openbox", "openbox", "fluxbox", true},
                             ReplacementCase{"kwin_over_openbox", "openbox", "kwin_x11", false}),
                         ReplacementName);

// --- Managers of the test's own ------------------------------------------------

// A window manager of the test's own (xtest::ScriptedManager), for orders
// and refusals that the real managers show only sometimes (kwin's order in
// about one start in three under load) or only on set-ups a session cannot
// make (xfwm4 on a screen whose left monitor has no output). It frames
// without decoration.

TEST(PlacementUnderLateFraming, AFrameStillAtTheOriginIsNotTakenForThePlace) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  // As kwin_x11 without decorations under load: framed at 0,0 1x1 first,
  // placed 300 ms later.
  xtest::ScriptedManager Manager(Session.DisplayName(), {.FramesAtOriginFirst = true, .FrameDelay = 300ms});
  Manager.Start();
  auto Program = Session.Start({QUARVEL_EXE});
  Display* Dpy = Session.Connection();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  // No decoration: the frame is the client, at the form's place and size,
  // once the program has handled all it was sent by then and the manager
  // all the program asked for.
  xtest::WaitUntil([&] { return xtest::FrameGeometry(Dpy, Client) == kOuterFrame; }, kAppearTimeout);
  EXPECT_TRUE(CaughtUp(Session, Client));
  EXPECT_TRUE(Manager.Settle(kAppearTimeout));
  XSync(Dpy, False);
  EXPECT_EQ(xtest::RootGeometry(Dpy, Client), kOuterFrame);
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Client), kOuterFrame);
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// The manager puts the window right of x = 600 at mapping; the one
// correction for the place (332 less the offset the manager gave) is put
// where 30 pixels of the frame stay right of 600. Each further request from
// the new offset would go further left and land in the same place: the
// program asks once and leaves the window where the manager keeps it.
TEST(PlacementUnderAKeepingManager, ARefusedCorrectionIsNotPushedFurther) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  // Moves asked of the framed window come to the manager, which keeps the
  // frame's corner from the request within its area and records them.
  xtest::ScriptedManager Manager(Session.DisplayName(), {.FramesAtOriginFirst = true,
                                                         .RedirectsFramed = true,
                                                         .KeepFromX = 600,
                                                         .KeepVisible = 30});
  Manager.Start();
  auto Program = Session.Start({QUARVEL_EXE});
  Display* Dpy = Session.Connection();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  const xtest::Rect Kept{600 - kOuterFrame.Width + 30, kOuterFrame.Y, kOuterFrame.Width, kOuterFrame.Height};
  EXPECT_TRUE(xtest::WaitUntil([&] { return xtest::FrameGeometry(Dpy, Client) == Kept; }, kAppearTimeout))
      << "the one correction never came";
  // Twice caught up, the manager settled after each: whatever the program
  // asked once the refused correction had landed has reached the manager.
  for (int Round = 0; Round < 2; ++Round) {
    EXPECT_TRUE(CaughtUp(Session, Client));
    EXPECT_TRUE(Manager.Settle(kAppearTimeout));
  }
  const auto Moves = Manager.MovesAsked();
  std::string Asked;
  for (const auto& [X, Y] : Moves) Asked += " " + std::to_string(X) + "," + std::to_string(Y);
  EXPECT_EQ(Moves.size(), 1u) << "moves asked:" << Asked;
  XSync(Dpy, False);
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Client), Kept);
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// A manager that is ended gives the window back to the root, moves it, and
// is gone before the program looks: with no manager the window is its own
// outer frame, at the form's place. (openbox ended so under load, about one
// run in ten: the window was moved by the manager's last offset, as if the
// manager still translated what it is asked.)
TEST(PlacementUnderALeavingManager, TheWindowGivenBackIsItsOwnFrame) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  xtest::ScriptedManager Manager(Session.DisplayName(), {.FramesAtOriginFirst = true});
  Manager.Start();
  auto Program = Session.Start({QUARVEL_EXE});
  Display* Dpy = Session.Connection();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  ExpectOuterFrame(Session, Client, kOuterFrame, "framed");

  ASSERT_TRUE(Manager.GiveBackAndLeave(kAppearTimeout));
  ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::TopLevelOf(Dpy, Client) == Client; }, kAppearTimeout));
  ExpectOuterFrame(Session, Client, kOuterFrame, "given back");
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

}  // namespace
