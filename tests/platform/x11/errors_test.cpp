// The X error scopes against a real server: a failed request is recorded by
// the scope that issued it instead of ending the process, the first error of
// a batch is the one reported, Peek leaves it for the next taker, nested
// scopes hand on only what they did not take, and an error outside every
// scope reaches the handler the program had installed before.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include "harness/x_session.h"
#include "platform/x11/errors.h"

namespace {

int ErrorsSeenBefore = 0;  // by the program's own handler, installed first

int CountError(Display*, XErrorEvent*) {
  ++ErrorsSeenBefore;
  return 0;
}

class XErrorScope : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    Session = new xtest::XSession({.WindowManager = "", .ServerArgs = {}});
    // The program's handler comes first; ours is installed over it by the
    // first scope.
    XSetErrorHandler(CountError);
  }
  static void TearDownTestSuite() { delete Session; }

  void SetUp() override {
    Dpy = XOpenDisplay(Session->DisplayName().c_str());
    ASSERT_NE(Dpy, nullptr);
    ErrorsSeenBefore = 0;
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

TEST_F(XErrorScope, RecordsAnErrorInsteadOfEndingTheProcess) {
  TXErrorScope Errors(Dpy);
  XMapWindow(Dpy, kNoWindow);
  EXPECT_EQ(Errors.Take(), BadWindow);
  EXPECT_EQ(Errors.Take(), 0) << "taken errors are forgotten";
  // The connection still works.
  EXPECT_NE(XInternAtom(Dpy, "WM_NAME", True), static_cast<Atom>(None));
  EXPECT_EQ(Errors.Take(), 0);
  EXPECT_EQ(ErrorsSeenBefore, 0) << "a claimed error is not passed on";
}

TEST_F(XErrorScope, ReportsTheFirstOfSeveralErrors) {
  TXErrorScope Errors(Dpy);
  XMapWindow(Dpy, kNoWindow);
  char* Name = XGetAtomName(Dpy, kNoAtom);  // BadAtom, answered at once
  EXPECT_EQ(Name, nullptr);
  EXPECT_EQ(Errors.Take(), BadWindow);
  EXPECT_EQ(Errors.Take(), 0);
}

TEST_F(XErrorScope, PeekLeavesTheErrorForTheNextTaker) {
  TXErrorScope Errors(Dpy);
  XUnmapWindow(Dpy, kNoWindow);
  EXPECT_EQ(Errors.Peek(), BadWindow);
  EXPECT_EQ(Errors.Peek(), BadWindow);
  EXPECT_EQ(Errors.Take(), BadWindow);
  EXPECT_EQ(Errors.Peek(), 0);
}

TEST_F(XErrorScope, SeesErrorsStillInTheOutputBuffer) {
  TXErrorScope Errors(Dpy);
  // No flush before asking: the round trip inside Take must do it.
  XDestroyWindow(Dpy, kNoWindow);
  EXPECT_EQ(Errors.Take(), BadWindow);
}

TEST_F(XErrorScope, AnInnerScopeHandsOnWhatItDidNotTake) {
  TXErrorScope Outer(Dpy);
  {
    TXErrorScope Left(Dpy);
    XUnmapWindow(Dpy, kNoWindow);
    EXPECT_EQ(Left.Peek(), BadWindow);
  }
  EXPECT_EQ(Outer.Take(), BadWindow) << "left for the caller";
  {
    TXErrorScope Taken(Dpy);
    XUnmapWindow(Dpy, kNoWindow);
    EXPECT_EQ(Taken.Take(), BadWindow);
  }
  EXPECT_EQ(Outer.Take(), 0) << "the helper's own answer";
  {
    TXErrorScope Unasked(Dpy);
    XUnmapWindow(Dpy, kNoWindow);  // not even flushed when the scope closes
  }
  EXPECT_EQ(Outer.Take(), BadWindow) << "it waits for its answers before it closes";
}

TEST_F(XErrorScope, AnOuterRequestIsNotTheInnerScopes) {
  TXErrorScope Outer(Dpy);
  XUnmapWindow(Dpy, kNoWindow);  // unflushed when the inner scope opens
  TXErrorScope Inner(Dpy);
  EXPECT_EQ(Inner.Take(), 0);
  EXPECT_EQ(Outer.Take(), BadWindow);
}

TEST_F(XErrorScope, AnErrorOutsideEveryScopeGoesToTheHandlerBefore) {
  { TXErrorScope Installs(Dpy); }
  XUnmapWindow(Dpy, kNoWindow);
  XSync(Dpy, False);
  EXPECT_EQ(ErrorsSeenBefore, 1);
  {
    TXErrorScope Errors(Dpy);
    XUnmapWindow(Dpy, kNoWindow);
    EXPECT_EQ(Errors.Take(), BadWindow);
  }
  EXPECT_EQ(ErrorsSeenBefore, 1);
}

}  // namespace
