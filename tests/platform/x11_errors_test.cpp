// The X error handler against a real server: a failed request is recorded
// for TakeXError instead of ending the process, the first error of a batch
// is the one reported, and PeekXError leaves it for the next taker.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "platform/x11_errors.h"
#include "x_session.h"

namespace {

class XErrorHandler : public testing::Test {
 protected:
  static void SetUpTestSuite() { Session = new xtest::XSession({.WindowManager = false, .ServerArgs = {}}); }
  static void TearDownTestSuite() { delete Session; }

  void SetUp() override {
    Dpy = XOpenDisplay(Session->DisplayName().c_str());
    ASSERT_NE(Dpy, nullptr);
    InstallXErrorHandler();
    TakeXError(Dpy);
  }
  void TearDown() override {
    if (Dpy) XCloseDisplay(Dpy);
  }

  // A window id no client owns.
  static constexpr Window kNoWindow = 0x1fffff0;
  static constexpr Atom kNoAtom = 0x7ffffff;

  static inline xtest::XSession* Session = nullptr;
  Display* Dpy = nullptr;
};

TEST_F(XErrorHandler, RecordsAnErrorInsteadOfEndingTheProcess) {
  XMapWindow(Dpy, kNoWindow);
  EXPECT_EQ(TakeXError(Dpy), BadWindow);
  EXPECT_EQ(TakeXError(Dpy), 0) << "taken errors are forgotten";
  // The connection still works.
  EXPECT_NE(XInternAtom(Dpy, "WM_NAME", True), static_cast<Atom>(None));
  EXPECT_EQ(TakeXError(Dpy), 0);
}

TEST_F(XErrorHandler, ReportsTheFirstOfSeveralErrors) {
  XMapWindow(Dpy, kNoWindow);
  char* Name = XGetAtomName(Dpy, kNoAtom);  // BadAtom, answered at once
  EXPECT_EQ(Name, nullptr);
  EXPECT_EQ(TakeXError(Dpy), BadWindow);
  EXPECT_EQ(TakeXError(Dpy), 0);
}

TEST_F(XErrorHandler, PeekLeavesTheErrorForTheNextTaker) {
  XUnmapWindow(Dpy, kNoWindow);
  EXPECT_EQ(PeekXError(Dpy), BadWindow);
  EXPECT_EQ(PeekXError(Dpy), BadWindow);
  EXPECT_EQ(TakeXError(Dpy), BadWindow);
  EXPECT_EQ(PeekXError(Dpy), 0);
}

TEST_F(XErrorHandler, SeesErrorsStillInTheOutputBuffer) {
  // No flush before asking: the round trip inside TakeXError must do it.
  XDestroyWindow(Dpy, kNoWindow);
  EXPECT_EQ(TakeXError(Dpy), BadWindow);
}

}  // namespace
