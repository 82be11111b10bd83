// The framework's side of the window, through a bare form that logs its
// events (form_probe): when OnCreate, OnPaint and OnDestroy fire against
// what the window is doing, the background, one paint per expose series,
// none while iconified, and errors escaping a handler.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <filesystem>
#include <string>

#include "app/icon.h"
#include "platform/framework/form.h"
#include "harness/window_test_support.h"
#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace window_test;

const char kCaption[] = "Form Probe";
// The title rule applied to "form_probe": the error box's caption.
const char kBoxCaption[] = "form_probe";

struct Probe {
  std::unique_ptr<harness::Process> Program;
  std::string Log;
  Window Client = 0;
};

// Starts the probe and waits for its window and its first paint.
Probe StartProbe(const xtest::XSession& Session, const std::string& Name,
                 harness::Process::EnvChanges Env = {}) {
  Probe P;
  P.Log = RunDirectory(Name) + "/events.log";
  Env.push_back({"FORM_PROBE_LOG", P.Log});
  P.Program = Session.Start({FORM_PROBE_EXE}, Env);
  P.Client = xtest::WaitForWindow(Session.Connection(), kCaption, kAppearTimeout);
  EXPECT_NE(P.Client, 0u) << P.Program->Stderr();
  EXPECT_TRUE(WaitForCount(P.Log, "paint", 1)) << "no first paint";
  return P;
}

void Close(const xtest::XSession& Session, Window Client) {
  if (Session.HasWindowManager()) {
    ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Client));
  } else {
    xtest::SendDeleteWindow(Session.Connection(), Client);
  }
}

// --- Life cycle and background --------------------------------------------

struct LifeCase {
  const char* WindowManager;  // "" for none
  const char* Visual;  // "default", or "glx" as a pixel format creates it
};

std::string LifeCaseName(const testing::TestParamInfo<LifeCase>& Info) {
  return std::string(*Info.param.WindowManager ? Info.param.WindowManager : "no_wm") + "_" + Info.param.Visual;
}

class FormLifeCycle : public testing::TestWithParam<LifeCase> {};

TEST_P(FormLifeCycle, CreatesHiddenPaintsTheBackgroundAndDestroysHidden) {
  const LifeCase& Case = GetParam();
  xtest::XSession Session({.WindowManager = Case.WindowManager, .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  Probe P = StartProbe(Session, std::string("life-") + LifeCaseName({Case, 0}),
                       {{"FORM_PROBE_VISUAL", std::string(Case.Visual)}});
  ASSERT_NE(P.Client, 0u);

  EXPECT_EQ(xtest::FrameGeometry(Dpy, P.Client), kOuterFrame);
  // The window manager sees the window it shows: the one created with a
  // GLX visual has caption and class. A bare form is named after its executable and shows
  // no icon: the Quarvel icon is the program's, not the framework's.
  EXPECT_EQ(xtest::TextProperty(Dpy, P.Client, "_NET_WM_NAME"), kCaption);
  EXPECT_EQ(xtest::ClassHint(Dpy, P.Client),
            std::optional(std::pair<std::string, std::string>("form_probe", "Form_probe")));
  // (Openbox puts its own default icon on a window that has none.)
  const std::vector<long> Icon = xtest::LongProperty(Dpy, P.Client, "_NET_WM_ICON");
  const std::vector<unsigned long> Quarvel = MainIconProperty();
  EXPECT_NE(Icon, std::vector<long>(Quarvel.begin(), Quarvel.end()));
  if (!*Case.WindowManager) {
    EXPECT_TRUE(Icon.empty());
  }
  EXPECT_EQ(xtest::FindWindows(Dpy, kCaption).size(), 1u) << "the replaced window is gone";

  // The probe draws nothing, so the erase in the form's colour is all there is.
  ASSERT_TRUE(CaughtUp(Session, P.Client));
  const xtest::Image Client = xtest::Capture(Dpy, P.Client);
  ASSERT_GT(Client.Width, 0);
  EXPECT_EQ(Client.Count(clBtnFace), Client.Width * Client.Height);

  Close(Session, P.Client);
  EXPECT_EQ(P.Program->WaitForExit(kExitTimeout), 0) << P.Program->Stderr();

  const auto Lines = ReadLines(P.Log);
  ASSERT_GE(Lines.size(), 3u);
  EXPECT_EQ(Lines.front(), "create hidden") << "OnCreate before the window is shown";
  EXPECT_EQ(Lines.back(), "destroy hidden exists")
      << "OnDestroy once, after hiding, before the window goes";
  EXPECT_EQ(CountLines(Lines, "paint"), static_cast<int>(Lines.size()) - 2)
      << "only paints in between: " << testing::PrintToString(Lines);
}

INSTANTIATE_TEST_SUITE_P(Sessions, FormLifeCycle,
                         testing::Values(LifeCase{"openbox", "default"}, LifeCase{"openbox", "glx"},
                                         LifeCase{"", "default"}, LifeCase{"", "glx"}),
                         LifeCaseName);

// --- Paint requests --------------------------------------------------------

// A plain window of the test's own over part of the screen, outside any
// window manager's control.
Window Cover(Display* Dpy, xtest::Rect Area) {
  XSetWindowAttributes Attributes{};
  Attributes.override_redirect = True;
  Attributes.background_pixel = BlackPixel(Dpy, DefaultScreen(Dpy));
  const Window W = XCreateWindow(Dpy, DefaultRootWindow(Dpy), Area.X, Area.Y,
                                 static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                                 0, CopyFromParent, InputOutput, CopyFromParent,
                                 CWOverrideRedirect | CWBackPixel, &Attributes);
  XMapRaised(Dpy, W);
  XSync(Dpy, False);
  return W;
}

TEST(FormPainting, PaintsOncePerExposeSeries) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  Probe P = StartProbe(Session, "expose-series");
  ASSERT_NE(P.Client, 0u);
  const int Before = CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint");

  // Two separate covers: raising the window again exposes two rectangles in
  // one series.
  const xtest::Rect Where = xtest::RootGeometry(Dpy, P.Client);
  Cover(Dpy, {Where.X + 10, Where.Y + 10, 40, 40});
  Cover(Dpy, {Where.X + 120, Where.Y + 150, 40, 40});
  EXPECT_EQ(CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint"), Before) << "being covered paints nothing";

  XRaiseWindow(Dpy, P.Client);
  XSync(Dpy, False);
  ASSERT_TRUE(WaitForCount(P.Log, "paint", Before + 1));
  EXPECT_EQ(CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint"), Before + 1);
  const xtest::Image Client = xtest::Capture(Dpy, P.Client);
  EXPECT_EQ(Client.Count(clBtnFace), Client.Width * Client.Height) << "the uncovered parts erased";
}

struct ResizeCase {
  const char* Why;
  int WidthChange, HeightChange;
  int Paints;  // more paints the resize brings
};

class FormResizing : public testing::TestWithParam<ResizeCase> {};

// Like a window class without redraw-on-resize, growing exposes only the new
// area (one paint); shrinking exposes the whole window once (one paint), as
// a manager that shrinks its frame first (fvwm restoring a maximised
// window) has clipped away what the window kept.
TEST_P(FormResizing, PaintsOnlyWhatTheResizeExposes) {
  const ResizeCase& Case = GetParam();
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  Probe P = StartProbe(Session, "resize");
  ASSERT_NE(P.Client, 0u);
  const int Before = CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint");
  const xtest::Rect Size = xtest::RootGeometry(Dpy, P.Client);
  XResizeWindow(Dpy, P.Client, static_cast<unsigned>(Size.Width + Case.WidthChange),
                static_cast<unsigned>(Size.Height + Case.HeightChange));
  XSync(Dpy, False);
  if (Case.Paints > 0) {
    ASSERT_TRUE(WaitForCount(P.Log, "paint", Before + Case.Paints));
  }
  EXPECT_EQ(CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint"), Before + Case.Paints) << Case.Why;
  const xtest::Image Client = xtest::Capture(Dpy, P.Client);
  EXPECT_EQ(Client.Count(clBtnFace), Client.Width * Client.Height) << Case.Why;
}

INSTANTIATE_TEST_SUITE_P(Resizes, FormResizing,
                         testing::Values(ResizeCase{"grow both ways", 60, 40, 1},
                                         ResizeCase{"grow wider", 30, 0, 1},
                                         ResizeCase{"shrink both ways", -50, -40, 1},
                                         ResizeCase{"shrink shorter", 0, -30, 1}),
                         [](const testing::TestParamInfo<ResizeCase>& Info) {
                           std::string Name = Info.param.Why;
                           std::replace(Name.begin(), Name.end(), ' ', '_');
                           return Name;
                         });

// An Expose of the test's own making, count 0: the end of a series.
void SendExpose(Display* Dpy, Window W) {
  XEvent Event{};
  Event.xexpose.type = Expose;
  Event.xexpose.window = W;
  Event.xexpose.width = 20;
  Event.xexpose.height = 20;
  Event.xexpose.count = 0;
  XSendEvent(Dpy, W, False, ExposureMask, &Event);
  XSync(Dpy, False);
}

void SendToRoot(Display* Dpy, Window W, const char* Message, long Data0, long Data1 = 0) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = W;
  Event.xclient.message_type = xtest::AtomOf(Dpy, Message);
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = Data0;
  Event.xclient.data.l[1] = Data1;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &Event);
  XSync(Dpy, False);
}

TEST(FormPainting, DoesNotPaintWhileIconified) {
  xtest::XSession Session;
  Display* Dpy = Session.Connection();
  Probe P = StartProbe(Session, "iconified");
  ASSERT_NE(P.Client, 0u);
  int Paints = CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint");

  // The same request paints while the window is shown...
  SendExpose(Dpy, P.Client);
  ASSERT_TRUE(WaitForCount(P.Log, "paint", ++Paints));

  // ...and not while it is iconified.
  SendToRoot(Dpy, P.Client, "WM_CHANGE_STATE", IconicState);
  ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::WmState(Dpy, P.Client) == IconicState; },
                               kAppearTimeout));
  ASSERT_TRUE(CaughtUp(Session, P.Client));
  SendExpose(Dpy, P.Client);
  EXPECT_EQ(CountLines(LinesOnceCaughtUp(Session, P.Client, P.Log), "paint"), Paints);

  // Restored, it paints again.
  SendToRoot(Dpy, P.Client, "_NET_ACTIVE_WINDOW", 2 /* from a pager */, CurrentTime);
  ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::WmState(Dpy, P.Client) == NormalState; },
                               kAppearTimeout));
  EXPECT_TRUE(WaitForCount(P.Log, "paint", Paints + 1));
}

// --- Errors escaping a handler ---------------------------------------------

class FormErrors : public testing::TestWithParam<const char*> {};

// Each error is shown in the error box, captioned with the application title;
// once the box is dismissed the program carries on to a normal end.
TEST_P(FormErrors, AreReportedAndTheProgramGoesOn) {
  const std::string Handler = GetParam();
  xtest::XSession Session;
  Display* Dpy = Session.Connection();
  Probe P;
  P.Log = RunDirectory("error-" + Handler) + "/events.log";
  P.Program = Session.Start({FORM_PROBE_EXE}, {{"FORM_PROBE_LOG", P.Log}, {"FORM_PROBE_FAIL", Handler}});

  auto DismissBox = [&] {
    const Window Box = xtest::WaitForWindow(Dpy, kBoxCaption, kBoxTimeout);
    ASSERT_NE(Box, 0u) << "no error box; stderr: " << P.Program->Stderr();
    if (Handler == "create") {
      for (Window W : xtest::FindWindows(Dpy, kCaption))
        EXPECT_FALSE(xtest::IsShown(Dpy, W)) << "the box comes before the window";
    }
    ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Box));
    ASSERT_TRUE(xtest::WaitUntil([&] { return xtest::FindWindows(Dpy, kBoxCaption).empty() ||
                                              !xtest::IsShown(Dpy, Box); },
                                 kBoxTimeout));
  };

  if (Handler == "create") DismissBox();
  P.Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(P.Client, 0u) << P.Program->Stderr();
  ASSERT_TRUE(WaitForCount(P.Log, "paint", 1));
  if (Handler == "paint") {
    DismissBox();
    EXPECT_TRUE(P.Program->Running()) << "the program goes on";
  }
  Close(Session, P.Client);
  if (Handler == "destroy") DismissBox();
  EXPECT_EQ(P.Program->WaitForExit(kExitTimeout), 0) << P.Program->Stderr();

  const auto Lines = ReadLines(P.Log);
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.front(), "create hidden");
  EXPECT_EQ(Lines.back(), "destroy hidden exists");
}

INSTANTIATE_TEST_SUITE_P(Handlers, FormErrors, testing::Values("create", "paint", "destroy"));

// A paint that fails every time raises a new box after each dismissal (the
// dismissal exposes the window again). The user's close of the main window
// while a box is open is kept, and ends the program once that box is
// dismissed; the box is the main form's, transient for its window.
TEST(FormErrorBox, ACloseWhileItIsOpenEndsTheProgramOnceItIsDismissed) {
  xtest::XSession Session;
  Display* Dpy = Session.Connection();
  const std::string Log = RunDirectory("close-during-box") + "/events.log";
  auto Program = Session.Start({FORM_PROBE_EXE}, {{"FORM_PROBE_LOG", Log}, {"FORM_PROBE_FAIL", "every-paint"}});
  const Window Box = xtest::WaitForWindow(Dpy, kBoxCaption, kBoxTimeout);
  ASSERT_NE(Box, 0u) << Program->Stderr();
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u);
  Window Owner = 0;
  ASSERT_TRUE(XGetTransientForHint(Dpy, Box, &Owner));
  EXPECT_EQ(Owner, Client);

  // The close a manager sends, then a ping behind it: the program answers
  // once it has handled the close, and is still there with its box.
  xtest::SendDeleteWindow(Dpy, Client);
  ASSERT_TRUE(CaughtUp(Session, Client)) << "ended with the box still open";
  EXPECT_TRUE(Program->Running()) << "ended with the box still open";
  EXPECT_TRUE(xtest::IsShown(Dpy, Box));

  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Box));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
  const auto Lines = ReadLines(Log);
  ASSERT_FALSE(Lines.empty());
  EXPECT_EQ(Lines.back(), "destroy hidden exists");
}

// The box's caption is the title made from the executable's own file name as
// the kernel knows it; the name of a link it was started through does not
// count.
TEST(FormErrorBox, IsCaptionedWithTheExecutablesTitle) {
  const std::filesystem::path Dir = RunDirectory("title");
  const std::filesystem::path Program = Dir / "PROBE.Test.bin";
  std::filesystem::copy_file(FORM_PROBE_EXE, Program);
  std::filesystem::create_symlink(Program, Dir / "Linked.Name");
  xtest::XSession Session;
  Display* Dpy = Session.Connection();
  auto Probe = Session.Start({(Dir / "Linked.Name").string()}, {{"FORM_PROBE_FAIL", "create"}});

  const Window Box = xtest::WaitForWindow(Dpy, "Probe", kBoxTimeout);
  ASSERT_NE(Box, 0u) << Probe->Stderr();
  EXPECT_TRUE(xtest::FindWindows(Dpy, "Linked").empty());
  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Box));
  const Window Client = xtest::WaitForWindow(Dpy, kCaption, kAppearTimeout);
  ASSERT_NE(Client, 0u) << Probe->Stderr();
  Close(Session, Client);
  EXPECT_EQ(Probe->WaitForExit(kExitTimeout), 0) << Probe->Stderr();
}

}  // namespace
