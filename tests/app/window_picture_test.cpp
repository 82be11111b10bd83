// End to end on a private Xvfb with openbox: the real quarvel window shows,
// pixel for pixel (no tolerance), what quarvel-snapshot draws at the window's
// client size; after resizing or maximizing, the same picture at its first
// size, anchored at the lower left, with white around it; and after being
// iconified and restored, the picture again, painted anew.
//
// Needs: Xvfb, openbox, wmctrl; the quarvel and quarvel-snapshot executables
// (QUARVEL, QUARVEL_SNAPSHOT). Does not: fake any part of X or OpenGL.
// GoogleTest before Xlib, whose macros (None, Bool, Status) it would trip on.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <memory>
#include <string>

#include "harness/window_test_support.h"
#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace std::chrono_literals;

namespace {

// Hang guards, not speed goals.
constexpr xtest::Milliseconds kPatience = 30s;

struct ClientSize {
  int Width = 0;
  int Height = 0;
  bool operator==(const ClientSize&) const = default;
};

ClientSize SizeOf(Display* Dpy, Window W) {
  XWindowAttributes A{};
  if (!XGetWindowAttributes(Dpy, W, &A)) return {};
  return {A.width, A.height};
}

using window_test::PictureComparison;

std::string Hex(Window W) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", W);
  return Text;
}

class WindowPicture : public testing::Test {
 protected:
  void SetUp() override {
    Session_ = std::make_unique<xtest::XSession>();
    Dpy_ = Session_->Connection();
    Program_ = Session_->Start({QUARVEL});
    Client_ = xtest::WaitForWindow(Dpy_, "Logo Quarvel", kPatience);
    ASSERT_NE(Client_, 0u) << "no window; quarvel said: " << Program_->Stderr();
    // The client's size once placed: where the manager answers the frame
    // request late (under load), the window shows at the form's size and
    // the placement then shrinks the client to fit its frame in it.
    EXPECT_TRUE(xtest::WaitUntil(
        [&] { return xtest::FrameGeometry(Dpy_, Client_) == window_test::kOuterFrame; }, kPatience))
        << "the outer frame never came to the form's";
    EXPECT_TRUE(window_test::CaughtUp(*Session_, Client_));
    First_ = SizeOf(Dpy_, Client_);
    ASSERT_GT(First_.Width, 0);
    Snapshot_ = Snapshot(First_);
    ASSERT_EQ(Snapshot_.Width, First_.Width);
  }

  void TearDown() override {
    if (Session_ && Client_ != 0) xtest::CloseViaWindowManager(*Session_, Client_);
    if (Program_) Program_->WaitForExit(kPatience);
    Program_.reset();
    Session_.reset();
  }

  RgbImage Snapshot(ClientSize Size) { return window_test::SnapshotAt(QUARVEL_SNAPSHOT, Size.Width, Size.Height); }

  // Waits until the client shows the snapshot as the window's picture; the
  // last comparison says how it differed if it never does. A failing look is
  // kept as a PNG beside the test for a person to open.
  PictureComparison WaitForPicture(const std::string& Name) {
    return window_test::WaitForSamePicture(Dpy_, Client_, Snapshot_, "window_" + Name + ".png", kPatience);
  }

  // Paints a grey block over the client from our own connection, so a
  // picture seen afterwards must have been painted again.
  void Scribble() {
    GC Pen = XCreateGC(Dpy_, Client_, 0, nullptr);
    XSetForeground(Dpy_, Pen, 0x808080);
    XFillRectangle(Dpy_, Client_, Pen, 0, 0, 4000, 4000);
    XFreeGC(Dpy_, Pen);
    XSync(Dpy_, False);
  }

  // Iconifies the window through the window manager and restores it.
  void IconifyAndRestore() {
    ASSERT_TRUE(XIconifyWindow(Dpy_, Client_, DefaultScreen(Dpy_)));
    XSync(Dpy_, False);
    ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::WmState(Dpy_, Client_) == 3L; }, kPatience));
    ASSERT_TRUE(Run({"wmctrl", "-i", "-a", Hex(Client_)}));
    ASSERT_TRUE(xtest::WaitUntil(
        [&] { return xtest::WmState(Dpy_, Client_) == 1L && xtest::IsShown(Dpy_, Client_); }, kPatience));
  }

  bool Run(const std::vector<std::string>& Argv) {
    harness::Process Tool(Argv, {{"DISPLAY", Session_->DisplayName()}});
    return Tool.WaitForExit(kPatience) == 0;
  }

  std::unique_ptr<xtest::XSession> Session_;
  Display* Dpy_ = nullptr;
  std::unique_ptr<harness::Process> Program_;
  Window Client_ = 0;
  ClientSize First_;
  RgbImage Snapshot_;
};

TEST_F(WindowPicture, ShowsTheSnapshotOfItsClientSize) {
  const PictureComparison C = WaitForPicture("first");
  EXPECT_TRUE(C.Same()) << First_.Width << "x" << First_.Height << ": " << C.Describe();
  // The picture itself, not a blank: the emblem's black and the dots' red.
  const xtest::Image Screen = xtest::Capture(Dpy_, Client_);
  EXPECT_GT(Screen.Count(0x000000), Screen.Width * Screen.Height / 10);
  EXPECT_GT(Screen.Count(0xFF0000), 0);
}

TEST_F(WindowPicture, KeepsItsFirstSizeAtTheLowerLeftWhenResizedOrMaximized) {
  ASSERT_TRUE(WaitForPicture("first").Same());
  struct Change {
    const char* Name;
    std::vector<std::string> Command;
    // Smaller, the window is painted again (a shrink exposes it whole) at
    // the lower left; a restore from an icon then paints it once more.
    bool Repaint;
  };
  const std::string Id = Hex(Client_);
  const Change Changes[] = {
      {"larger", {"wmctrl", "-i", "-r", Id, "-e", "0,-1,-1,420,380"}, false},
      {"smaller", {"wmctrl", "-i", "-r", Id, "-e", "0,-1,-1,150,120"}, true},
      {"maximized", {"wmctrl", "-i", "-r", Id, "-b", "add,maximized_vert,maximized_horz"}, false},
  };
  ClientSize Before = First_;
  for (const Change& C : Changes) {
    ASSERT_TRUE(Run(C.Command)) << C.Name;
    ASSERT_TRUE(xtest::WaitUntil([&] { return SizeOf(Dpy_, Client_) != Before; }, kPatience)) << C.Name;
    Before = SizeOf(Dpy_, Client_);
    if (C.Repaint) IconifyAndRestore();
    const PictureComparison Seen = WaitForPicture(C.Name);
    EXPECT_TRUE(Seen.Same()) << C.Name << " to " << Before.Width << "x" << Before.Height << ": " << Seen.Describe();
  }
}

TEST_F(WindowPicture, PaintsAgainWhenRestoredFromAnIcon) {
  ASSERT_TRUE(WaitForPicture("first").Same());
  Scribble();
  ASSERT_FALSE(window_test::ComparePicture(xtest::Capture(Dpy_, Client_), Snapshot_).Same()) << "the scribble did not show";
  IconifyAndRestore();
  const PictureComparison Seen = WaitForPicture("restored");
  EXPECT_TRUE(Seen.Same()) << Seen.Describe();
}

}  // namespace
