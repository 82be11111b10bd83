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

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <atomic>
#include <thread>
#include <vector>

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
// chance.
class TSlowResizingManager {
 public:
  explicit TSlowResizingManager(const std::string& DisplayName) : Dpy_(XOpenDisplay(DisplayName.c_str())) {
    if (Dpy_ == nullptr) return;
    Check_ = xtest::AnnounceWindowManager(Dpy_, {"_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS"});
  }
  ~TSlowResizingManager() {
    Stop_ = true;
    if (Thread_.joinable()) Thread_.join();
    if (Dpy_ != nullptr) XCloseDisplay(Dpy_);
  }
  bool Connected() const { return Dpy_ != nullptr; }

  // Manages on a thread of its own (its connection is used there alone)
  // until the manager is destroyed.
  void Start() {
    Thread_ = std::thread([this] {
      while (!Stop_) {
        while (XPending(Dpy_) > 0) {
          XEvent Event;
          XNextEvent(Dpy_, &Event);
          Handle(Event);
        }
        pollfd Connection{ConnectionNumber(Dpy_), POLLIN, 0};
        poll(&Connection, 1, 5);  // wakes for the next request, or to look at Stop_ again
      }
    });
  }

 private:
  void Handle(const XEvent& Event) {
    switch (Event.type) {
      case ClientMessage:
        if (Event.xclient.message_type == xtest::AtomOf(Dpy_, "_NET_REQUEST_FRAME_EXTENTS"))
          SetExtents(Event.xclient.window);
        break;
      case ConfigureRequest:
        if (Event.xconfigurerequest.window == Client_) Configure(Event.xconfigurerequest);
        else Held_.push_back(Event.xconfigurerequest);
        break;
      case MapRequest:
        Frame(Event.xmaprequest.window);
        break;
      default:
        break;
    }
  }

  void SetExtents(Window W) {
    const long Extents[4] = {0, 0, kTitle, 0};
    XChangeProperty(Dpy_, W, xtest::AtomOf(Dpy_, "_NET_FRAME_EXTENTS"), XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(Extents), 4);
    XFlush(Dpy_);
  }

  void Frame(Window Client) {
    // Caught up at last: what the window asked for before it was mapped.
    for (const XConfigureRequestEvent& Request : Held_) {
      if (Request.window != Client) continue;
      XWindowChanges Changes{};
      Changes.x = Request.x;
      Changes.y = Request.y;
      Changes.width = Request.width;
      Changes.height = Request.height;
      XConfigureWindow(Dpy_, Client, static_cast<unsigned>(Request.value_mask & (CWX | CWY | CWWidth | CWHeight)),
                       &Changes);
    }
    std::erase_if(Held_, [&](const auto& Request) { return Request.window == Client; });
    XWindowAttributes Attributes{};
    XGetWindowAttributes(Dpy_, Client, &Attributes);
    Client_ = Client;
    Frame_ = XCreateSimpleWindow(Dpy_, DefaultRootWindow(Dpy_), Attributes.x, Attributes.y,
                                 static_cast<unsigned>(Attributes.width),
                                 static_cast<unsigned>(Attributes.height + kTitle), 0, 0, 0);
    // What the client asks once framed comes to the manager too.
    XSelectInput(Dpy_, Frame_, SubstructureRedirectMask | SubstructureNotifyMask);
    XReparentWindow(Dpy_, Client, Frame_, 0, kTitle);
    XMapWindow(Dpy_, Client);
    XMapWindow(Dpy_, Frame_);
    SetExtents(Client);
    const long Normal[2] = {NormalState, 0};
    XChangeProperty(Dpy_, Client, xtest::AtomOf(Dpy_, "WM_STATE"), xtest::AtomOf(Dpy_, "WM_STATE"), 32,
                    PropModeReplace, reinterpret_cast<const unsigned char*>(Normal), 2);
    Tell(Attributes.x, Attributes.y, Attributes.width, Attributes.height);
  }

  // A move places the frame's corner (north-west gravity).
  void Configure(const XConfigureRequestEvent& Request) {
    XWindowAttributes Now{}, Inner{};
    XGetWindowAttributes(Dpy_, Frame_, &Now);
    XGetWindowAttributes(Dpy_, Client_, &Inner);
    const int X = Request.value_mask & CWX ? Request.x : Now.x;
    const int Y = Request.value_mask & CWY ? Request.y : Now.y;
    const int Width = Request.value_mask & CWWidth ? Request.width : Inner.width;
    const int Height = Request.value_mask & CWHeight ? Request.height : Inner.height;
    XMoveResizeWindow(Dpy_, Frame_, X, Y, static_cast<unsigned>(Width), static_cast<unsigned>(Height + kTitle));
    XResizeWindow(Dpy_, Client_, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
    Tell(X, Y, Width, Height);
  }

  // The synthetic ConfigureNotify a manager sends with the client's place
  // on the root.
  void Tell(int FrameX, int FrameY, int Width, int Height) {
    XEvent Notify{};
    Notify.xconfigure.type = ConfigureNotify;
    Notify.xconfigure.event = Client_;
    Notify.xconfigure.window = Client_;
    Notify.xconfigure.x = FrameX;
    Notify.xconfigure.y = FrameY + kTitle;
    Notify.xconfigure.width = Width;
    Notify.xconfigure.height = Height;
    XSendEvent(Dpy_, Client_, False, StructureNotifyMask, &Notify);
    XSync(Dpy_, False);
  }

  Display* Dpy_;
  Window Check_ = 0, Client_ = 0, Frame_ = 0;
  std::vector<XConfigureRequestEvent> Held_;
  std::thread Thread_;
  std::atomic<bool> Stop_ = false;
};

TEST(PlacementUnderSlowResizing, TheContextFollowsAResizeAppliedAfterItTookItsSize) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  TSlowResizingManager Manager(Session.DisplayName());
  ASSERT_TRUE(Manager.Connected());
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
