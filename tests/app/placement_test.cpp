// Where the main window goes when the window manager does more than frame it
// once: a manager that takes another's place while the program runs (openbox
// by a new openbox or by kwin_x11 with --replace, or openbox ended and
// fluxbox started later), and a manager of the test's own that frames late,
// as kwin does under load. Each time the outer frame must come back to the
// form's 200x224 at 332,168, and the picture to the offscreen one at the
// client's size.
//
// Needs: Xvfb, the managers, dbus-daemon; the quarvel and quarvel-snapshot
// executables (QUARVEL_EXE, QUARVEL_SNAPSHOT).
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <string>
#include <thread>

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
  ExpectOuterFrame(Dpy, Client, kOuterFrame, "under the first manager");

  if (Case.EndFirst) {
    ASSERT_TRUE(Session.EndWindowManager());
    // With no manager the window is its own outer frame.
    ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::TopLevelOf(Dpy, Client) == Client; }, 10s));
    ExpectOuterFrame(Dpy, Client, kOuterFrame, "with no manager");
    Session.StartWindowManager(Case.Next);
  } else {
    Session.ReplaceWindowManager(Case.Next);
  }
  ASSERT_TRUE(xtest::WaitUntil(
      [&] { return xtest::TopLevelOf(Dpy, Client) != Client && xtest::WmState(Dpy, Client) == NormalState; },
      20s))
      << Case.Next << " never framed the window";
  ExpectOuterFrame(Dpy, Client, kOuterFrame, "under the next manager");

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

// --- kwin's order, made certain -------------------------------------------------

// A window manager of the test's own that frames a window the way kwin_x11
// does without decorations, and takes its time as kwin does under load:
// right after the reparent its frame is still at 0,0 and 1x1 while the
// client already counts as framed (extents published, all zero); only
// Delay later does the frame move to the client's place, with kwin's
// synthetic ConfigureNotify. A move asked meanwhile is applied after that,
// the frame's corner taken from the request. The real kwin shows this order
// in about one start in three under load; here it is every time.
class TLateFramingManager {
 public:
  TLateFramingManager(const std::string& DisplayName, std::chrono::milliseconds Delay)
      : Dpy_(XOpenDisplay(DisplayName.c_str())), Delay_(Delay) {
    if (Dpy_ == nullptr) return;
    const Window Root = DefaultRootWindow(Dpy_);
    XSelectInput(Dpy_, Root, SubstructureRedirectMask | SubstructureNotifyMask);
    Check_ = XCreateSimpleWindow(Dpy_, Root, -10, -10, 1, 1, 0, 0, 0);
    const long CheckId = static_cast<long>(Check_);
    for (Window W : {Root, Check_})
      XChangeProperty(Dpy_, W, xtest::AtomOf(Dpy_, "_NET_SUPPORTING_WM_CHECK"), XA_WINDOW, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(&CheckId), 1);
    const long Supported = static_cast<long>(xtest::AtomOf(Dpy_, "_NET_FRAME_EXTENTS"));
    XChangeProperty(Dpy_, Root, xtest::AtomOf(Dpy_, "_NET_SUPPORTED"), XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&Supported), 1);
    XSync(Dpy_, False);
  }
  ~TLateFramingManager() {
    if (Dpy_ != nullptr) XCloseDisplay(Dpy_);
  }

  // Manages for Duration.
  void Run(std::chrono::milliseconds Duration) {
    const auto End = std::chrono::steady_clock::now() + Duration;
    while (std::chrono::steady_clock::now() < End) {
      while (XPending(Dpy_) > 0) {
        XEvent Event;
        XNextEvent(Dpy_, &Event);
        if (Event.type == MapRequest) Frame(Event.xmaprequest.window);
        else if (Event.type == ConfigureRequest) Configure(Event.xconfigurerequest);
      }
      std::this_thread::sleep_for(5ms);
    }
  }

 private:
  void Frame(Window Client) {
    XWindowAttributes Attributes{};
    XGetWindowAttributes(Dpy_, Client, &Attributes);
    Client_ = Client;
    Frame_ = XCreateSimpleWindow(Dpy_, DefaultRootWindow(Dpy_), 0, 0, 1, 1, 0, 0, 0);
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
    std::this_thread::sleep_for(Delay_);
    Place(Attributes.x, Attributes.y, Attributes.width, Attributes.height);
  }

  void Configure(const XConfigureRequestEvent& Request) {
    if (Request.window != Client_) return;
    XWindowAttributes Now{};
    XGetWindowAttributes(Dpy_, Frame_, &Now);
    Place(Request.value_mask & CWX ? Request.x : Now.x, Request.value_mask & CWY ? Request.y : Now.y,
          Request.value_mask & CWWidth ? Request.width : Now.width,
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
  std::chrono::milliseconds Delay_;
  Window Check_ = 0, Client_ = 0, Frame_ = 0;
};

TEST(PlacementUnderLateFraming, AFrameStillAtTheOriginIsNotTakenForThePlace) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  TLateFramingManager Manager(Session.DisplayName(), 300ms);
  auto Program = Session.Start({QUARVEL_EXE});
  Manager.Run(3s);
  Display* Dpy = Session.Connection();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, 1s);
  ASSERT_NE(Client, 0u) << Program->Stderr();
  // No decoration: the frame is the client, at the form's place and size.
  EXPECT_EQ(xtest::RootGeometry(Dpy, Client), kOuterFrame);
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Client), kOuterFrame);
  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

}  // namespace
