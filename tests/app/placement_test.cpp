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

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

// What the test's own manager does besides framing without decoration.
struct TFakeManagerWays {
  // Frames as kwin_x11 without decorations does under load: right after
  // the reparent the frame is still at 0,0 and 1x1 while the client
  // already counts as framed (extents published, all zero); only this much
  // later does the frame move to the client's place, with kwin's synthetic
  // ConfigureNotify.
  std::chrono::milliseconds FrameDelay{0};
  // Keeps frames right of KeepFromX, as xfwm4 keeps windows on a monitor
  // that has an output: a window mapped left of it goes wholly there, a
  // move asked further left leaves KeepVisible pixels of the frame there.
  // 0: anywhere.
  int KeepFromX = 0;
  int KeepVisible = 0;
};

// A window manager of the test's own, for orders and refusals that the real
// managers show only sometimes (kwin's order in about one start in three
// under load) or only on set-ups a session cannot make (xfwm4 on a screen
// whose left monitor has no output). Moves a keeping manager is asked for
// take the frame's corner from the request, and are recorded.
class TFakeManager {
 public:
  TFakeManager(const std::string& DisplayName, const TFakeManagerWays& Ways)
      : Dpy_(XOpenDisplay(DisplayName.c_str())), Ways_(Ways) {
    if (Dpy_ == nullptr) return;
    Check_ = xtest::AnnounceWindowManager(Dpy_, {"_NET_FRAME_EXTENTS"});
  }
  ~TFakeManager() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
    if (Dpy_ != nullptr) XCloseDisplay(Dpy_);
  }

  // Manages on a thread of its own (its connection is used there alone)
  // until the manager is destroyed.
  void Start() {
    Thread_ = std::thread([this] {
      while (!Stop_) {
        const int Asked = SettleAsked_;
        // Everything sent to the manager before it was asked is in.
        if (Asked != SettleDone_) XSync(Dpy_, False);
        while (XPending(Dpy_) > 0) {
          XEvent Event;
          XNextEvent(Dpy_, &Event);
          if (Event.type == MapRequest) Frame(Event.xmaprequest.window);
          else if (Event.type == ConfigureRequest) Configure(Event.xconfigurerequest);
        }
        if (GiveBack_) {
          XWindowAttributes Frame{};
          XGetWindowAttributes(Dpy_, Frame_, &Frame);
          XReparentWindow(Dpy_, Client_, DefaultRootWindow(Dpy_), Frame.x, Frame.y);
          XMoveWindow(Dpy_, Client_, Frame.x + 1, Frame.y + 20);
          XDestroyWindow(Dpy_, Frame_);
          XCloseDisplay(Dpy_);
          Dpy_ = nullptr;
          Left_ = true;
          return;
        }
        SettleDone_ = Asked;
        if (Asked == SettleAsked_) {
          pollfd Connection{ConnectionNumber(Dpy_), POLLIN, 0};
          poll(&Connection, 1, 5);  // wakes for the next request, or to look at Stop_ again
        }
      }
    });
  }

  // Returns once the manager has handled every request the server had
  // taken when this was called (a round trip on its connection, then all
  // it found).
  bool Settle(std::chrono::milliseconds Timeout) {
    const int Asked = ++SettleAsked_;
    return xtest::WaitUntil([&] { return SettleDone_ == Asked; }, Timeout);
  }

  // Leaves as openbox does when it is ended: the client given back to the
  // root at the frame's corner, then moved to where it showed inside the
  // frame (as openbox restores a window's gravity), and the manager gone at
  // once, before the program has looked.
  bool GiveBackAndLeave(std::chrono::milliseconds Timeout) {
    GiveBack_ = true;
    return xtest::WaitUntil([&] { return Left_.load(); }, Timeout);
  }

  // The frame corners asked by moves of the framed client, in order.
  std::vector<std::pair<int, int>> MovesAsked() const {
    std::lock_guard<std::mutex> Lock(Mutex_);
    return MovesAsked_;
  }

 private:
  void Frame(Window Client) {
    XWindowAttributes Attributes{};
    XGetWindowAttributes(Dpy_, Client, &Attributes);
    Client_ = Client;
    Frame_ = XCreateSimpleWindow(Dpy_, DefaultRootWindow(Dpy_), 0, 0, 1, 1, 0, 0, 0);
    // A keeping manager takes the client's requests from its frame; the late
    // framer leaves them to the server, which applies a move asked while the
    // frame is still at the origin to the client inside it.
    if (Ways_.KeepFromX > 0) XSelectInput(Dpy_, Frame_, SubstructureRedirectMask);
    XReparentWindow(Dpy_, Client, Frame_, 0, 0);
    XMapWindow(Dpy_, Client);
    XMapWindow(Dpy_, Frame_);
    const long None4[4] = {0, 0, 0, 0};
    XChangeProperty(Dpy_, Client, xtest::AtomOf(Dpy_, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(None4), 4);
    const long Normal[2] = {NormalState, 0};
    XChangeProperty(Dpy_, Client, xtest::AtomOf(Dpy_, "WM_STATE"), xtest::AtomOf(Dpy_, "WM_STATE"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(Normal), 2);
    XSync(Dpy_, False);
    // Busy elsewhere: whatever the client asks meanwhile waits in the queue.
    std::this_thread::sleep_for(Ways_.FrameDelay);
    Place(std::max(Attributes.x, Ways_.KeepFromX), Attributes.y, Attributes.width, Attributes.height);
  }

  void Configure(const XConfigureRequestEvent& Request) {
    if (Request.window != Client_) return;
    XWindowAttributes Now{};
    XGetWindowAttributes(Dpy_, Frame_, &Now);
    const int Width = Request.value_mask & CWWidth ? Request.width : Now.width;
    int X = Now.x;
    if (Request.value_mask & CWX) {
      std::lock_guard<std::mutex> Lock(Mutex_);
      MovesAsked_.push_back({Request.x, Request.value_mask & CWY ? Request.y : Now.y});
      X = Request.x;
      if (Ways_.KeepFromX > 0) X = std::max(X, Ways_.KeepFromX - Width + Ways_.KeepVisible);
    }
    Place(X, Request.value_mask & CWY ? Request.y : Now.y, Width,
          Request.value_mask & CWHeight ? Request.height : Now.height);
  }

  void Place(int X, int Y, int Width, int Height) {
    XMoveResizeWindow(Dpy_, Frame_, X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    XResizeWindow(Dpy_, Client_, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    XEvent Notify{};
    Notify.xconfigure.type = ConfigureNotify;
    Notify.xconfigure.event = Client_;
    Notify.xconfigure.window = Client_;
    Notify.xconfigure.x = X;
    Notify.xconfigure.y = Y;
    Notify.xconfigure.width = Width;
    Notify.xconfigure.height = Height;
    XSendEvent(Dpy_, Client_, False, StructureNotifyMask, &Notify);
    XSync(Dpy_, False);
  }

  Display* Dpy_;
  TFakeManagerWays Ways_;
  Window Check_ = 0, Client_ = 0, Frame_ = 0;
  std::thread Thread_;
  std::atomic<bool> Stop_ = false;
  std::atomic<int> SettleAsked_ = 0, SettleDone_ = 0;
  std::atomic<bool> GiveBack_ = false, Left_ = false;
  mutable std::mutex Mutex_;
  std::vector<std::pair<int, int>> MovesAsked_;  // under Mutex_
};

TEST(PlacementUnderLateFraming, AFrameStillAtTheOriginIsNotTakenForThePlace) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  TFakeManager Manager(Session.DisplayName(), {.FrameDelay = 300ms});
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
  TFakeManager Manager(Session.DisplayName(), {.KeepFromX = 600, .KeepVisible = 30});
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
  TFakeManager Manager(Session.DisplayName(), {});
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
