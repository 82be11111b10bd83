// How errors reach the user, through the probe form (form_probe) with
// openbox and without a window manager: an X error that no part of the
// platform took is said on stderr, once for each kind, and the program goes
// on (and a window test that sees such a line fails); an error whose box is
// still open is not shown a second time over it, while a different one is;
// a box goes with the window that owns it when another client destroys
// that window.
#include <gtest/gtest.h>
#include <gtest/gtest-spi.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "harness/window_test_support.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

const char kCaption[] = "Form Probe";
const char kBoxCaption[] = "form_probe";  // the title rule on "form_probe"

struct SessionCase {
  const char* Name;
  const char* WindowManager;  // "" for none
};

class ErrorReports : public testing::TestWithParam<SessionCase> {
 protected:
  xtest::SessionOptions Options() const { return {.WindowManager = GetParam().WindowManager, .ServerArgs = {}}; }
};

std::vector<Window> ShownBoxes(Display* Dpy) {
  std::vector<Window> Shown;
  for (Window W : xtest::FindWindows(Dpy, kBoxCaption))
    if (xtest::IsShown(Dpy, W)) Shown.push_back(W);
  return Shown;
}

// Exposes the whole client, as uncovering it would, and waits for the paint.
void ExposeWhole(Display* Dpy, Window Client, const std::string& Log, int Paints) {
  XClearArea(Dpy, Client, 0, 0, 0, 0, True);
  XSync(Dpy, False);
  ASSERT_TRUE(WaitForCount(Log, "paint", Paints)) << "paint " << Paints << " never came";
}

// Started under a session, the probe shows its window; waits for it.
Window WaitForProbe(const xtest::XSession& Session, const harness::Process& Program) {
  const Window Client = xtest::WaitForWindow(Session.Connection(), kCaption, kAppearTimeout);
  EXPECT_NE(Client, 0u) << Program.Stderr();
  return Client;
}

// The probe started with a paint that fails (FORM_PROBE_FAIL=Mode), once
// its first box and its window are up; its log in a run directory of Mode
// and Name.
struct BoxedProbe {
  std::unique_ptr<harness::Process> Program;
  std::string Log;
  Window Client = 0;
};

BoxedProbe StartBoxedProbe(const xtest::XSession& Session, const std::string& Mode,
                           const std::string& Name) {
  BoxedProbe P;
  P.Log = RunDirectory(Mode + "-" + Name) + "/events.log";
  P.Program = Session.Start({FORM_PROBE_EXE}, {{"FORM_PROBE_LOG", P.Log}, {"FORM_PROBE_FAIL", Mode}});
  EXPECT_NE(xtest::WaitForWindow(Session.Connection(), kBoxCaption, kBoxTimeout), 0u) << P.Program->Stderr();
  P.Client = WaitForProbe(Session, *P.Program);
  return P;
}

TEST_P(ErrorReports, AnUnclaimedXErrorIsSaidOnceForEachKindAndTheProgramGoesOn) {
  xtest::XSession Session(Options());
  harness::Process::Options Settings;
  Settings.Env = {{"FORM_PROBE_X_ERRORS", "1"}};
  Settings.CheckStderr = [](const std::string&) {};  // looked at here instead
  auto Program = Session.StartWith({FORM_PROBE_EXE}, Settings);
  const Window Client = WaitForProbe(Session, *Program);
  ASSERT_NE(Client, 0u);
  xtest::CloseViaWindowManager(Session, Client);
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();

  // Two MapWindow errors and one UnmapWindow error: two kinds, two lines,
  // each with Xlib's words for the error and the request.
  const std::vector<std::string> Lines = xtest::UnclaimedXErrorLines(Program->Stderr());
  ASSERT_EQ(Lines.size(), 2u) << Program->Stderr();
  for (const std::string& Line : Lines) {
    EXPECT_EQ(Line.rfind("form_probe: X error: BadWindow (invalid Window parameter) (request X_", 0), 0u) << Line;
  }
  EXPECT_NE(Lines[0].find("X_MapWindow 8.0, error 3,"), std::string::npos) << Lines[0];
  EXPECT_NE(Lines[1].find("X_UnmapWindow 10.0, error 3,"), std::string::npos) << Lines[1];
}

xtest::XSession* CheckedSession = nullptr;

// A program run the way every window test runs one, ending with the X
// errors it said on stderr.
void RunAProgramWithUnclaimedXErrors() {
  auto Program = CheckedSession->Start({FORM_PROBE_EXE}, {{"FORM_PROBE_X_ERRORS", "1"}});
  const Window Client = WaitForProbe(*CheckedSession, *Program);
  if (Client == 0) return;
  xtest::CloseViaWindowManager(*CheckedSession, Client);
  Program->WaitForExit(kExitTimeout);
}

TEST_P(ErrorReports, AWindowTestThatSeesAnUnclaimedXErrorFails) {
  xtest::XSession Session(Options());
  CheckedSession = &Session;
  EXPECT_NONFATAL_FAILURE(RunAProgramWithUnclaimedXErrors(), "reported an X error no one handled");
  CheckedSession = nullptr;
}

// A box runs the main window's paints. A paint that fails the same way
// each time is on the screen already and gets no second box however often
// it runs; a different error is shown as ever, over the open box. Either
// way the user gets out: the window's close is kept, and the boxes are
// dismissed, newest (the later id of the same client, on top and running)
// first.
struct StackCase {
  const char* Mode;  // FORM_PROBE_FAIL
  int Exposes;       // of the main window while the first box is open
  std::size_t Boxes; // shown then
};

TEST_P(ErrorReports, AnErrorWhoseBoxIsOpenIsNotShownAgainOverIt) {
  const StackCase Cases[] = {{"every-paint", 3, 1}, {"numbered-paint", 1, 2}};
  for (const StackCase& Case : Cases) {
    SCOPED_TRACE(Case.Mode);
    xtest::XSession Session(Options());
    Display* Dpy = Session.Connection();
    const BoxedProbe P = StartBoxedProbe(Session, Case.Mode, GetParam().Name);
    ASSERT_NE(P.Client, 0u);
    int Paints = CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint");
    for (int Round = 0; Round < Case.Exposes; ++Round)
      ASSERT_NO_FATAL_FAILURE(ExposeWhole(Dpy, P.Client, P.Log, ++Paints));
    std::vector<Window> Boxes;
    xtest::WaitUntil([&] { return (Boxes = ShownBoxes(Dpy)).size() >= Case.Boxes; }, kBoxTimeout);
    // Once the program has handled every expose, a box it raised for them
    // exists (it is made before the box's loop answers anything), shown or
    // not yet.
    ASSERT_TRUE(CaughtUp(Session, P.Client));
    ASSERT_EQ(xtest::FindWindows(Dpy, kBoxCaption).size(), Case.Boxes) << "boxes made";
    Boxes = ShownBoxes(Dpy);
    ASSERT_EQ(Boxes.size(), Case.Boxes) << Boxes.size() << " boxes";

    std::sort(Boxes.begin(), Boxes.end());
    xtest::CloseViaWindowManager(Session, P.Client);
    for (std::size_t Left = Boxes.size(); Left-- > 0;) {
      xtest::CloseViaWindowManager(Session, Boxes[Left]);
      ASSERT_TRUE(xtest::WaitUntil([&] { return ShownBoxes(Dpy).size() == Left; }, kBoxTimeout));
    }
    EXPECT_EQ(P.Program->WaitForExit(kExitTimeout), 0) << P.Program->Stderr();
  }
}

// The window destroyed under an open box (xkill, a session ending): the box
// goes with it and the program ends, where before the box stayed, its
// window gone, and kept the program alive until someone closed it.
TEST_P(ErrorReports, ABoxGoesWithTheWindowThatOwnsIt) {
  xtest::XSession Session(Options());
  Display* Dpy = Session.Connection();
  const BoxedProbe P = StartBoxedProbe(Session, "every-paint", GetParam().Name);
  ASSERT_NE(P.Client, 0u);
  ASSERT_EQ(ShownBoxes(Dpy).size(), 1u);
  XDestroyWindow(Dpy, P.Client);
  XSync(Dpy, False);
  EXPECT_EQ(P.Program->WaitForExit(kExitTimeout), 0) << P.Program->Stderr();
  EXPECT_TRUE(xtest::FindWindows(Dpy, kBoxCaption).empty());
}

INSTANTIATE_TEST_SUITE_P(Sessions, ErrorReports,
                         testing::Values(SessionCase{"openbox", "openbox"}, SessionCase{"no_wm", ""}),
                         [](const testing::TestParamInfo<SessionCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
