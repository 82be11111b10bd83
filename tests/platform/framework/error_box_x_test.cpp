// The error box on a real X server (Xvfb), with openbox and without a window
// manager (one table of sessions), driven the way a user drives it: keys
// through XTEST, clicks with the pointer, the window manager's close. The
// box runs inside errorbox_demo, which reports what cannot be seen from
// outside. The desktop's conventions are checked against independent
// parties: the session's own connection, a startup-notification listener,
// xrdb's resource database and xrandr's monitors.
// GoogleTest before Xlib: Xlib's None macro breaks GoogleTest's own None.
#include <gtest/gtest.h>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "harness/startup_listener.h"
#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using xtest::Milliseconds;
using harness::Process;
using xtest::XSession;

// Hang guards, not speed goals.
constexpr Milliseconds Patience{15000};

const std::string PaintError = "Error in Paint\rinvalid value.";
const char* const DoneWindow = "errorbox demo done";

struct DemoLayout {
  int Width = 0, Height = 0;
  int ButtonX = 0, ButtonY = 0;  // centre, in the box
  int ButtonWidth = 0, ButtonHeight = 0;
  int IconX = 0, IconY = 0, IconSize = 0;
  int TextX = 0, TextY = 0, TextWidth = 0, TextHeight = 0;
  int Lines = 0;
};

std::string Hex(Window W) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", W);
  return Text;
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

// Runs a helper tool (xdotool, ...) on the session and waits for it.
void Tool(const XSession& Session, const std::vector<std::string>& Argv) {
  auto P = Session.Start(Argv);
  ASSERT_EQ(P->WaitForExit(Patience), 0) << Argv[0] << " " << Argv[1] << ": " << P->Stderr();
}

// One errorbox_demo with its box on the screen.
class BoxRun {
 public:
  BoxRun(const XSession& Session, std::string Caption, const std::string& Message,
         std::vector<std::string> Extra = {}, Process::EnvChanges Env = {})
      : Session_(Session), Caption_(std::move(Caption)) {
    std::vector<std::string> Argv = {ERRORBOX_DEMO, Caption_, Message};
    Argv.insert(Argv.end(), Extra.begin(), Extra.end());
    // Read only by sanitizer builds.
    Env.push_back({"LSAN_OPTIONS", "suppressions=" ERRORBOX_LSAN_SUPPRESSIONS});
    Demo = Session.Start(Argv, std::move(Env));
  }

  // Waits for the box and reads what the demo told about it.
  void Open(bool WithOwner = false) {
    ASSERT_TRUE(xtest::WaitUntil(
        [&] {
          const std::string Out = Demo->Stdout();
          return Contains(Out, "layout") && (!WithOwner || Contains(Out, "owner "));
        },
        Patience))
        << Demo->Stderr();
    std::istringstream Out(Demo->Stdout());
    std::string Word;
    Out >> Word >> Layout.Width >> Layout.Height >> Word >> Layout.ButtonX >> Layout.ButtonY >>
        Layout.ButtonWidth >> Layout.ButtonHeight >> Word >> Layout.IconX >> Layout.IconY >> Layout.IconSize >> Word >> Layout.TextX >>
        Layout.TextY >> Layout.TextWidth >> Layout.TextHeight >> Word >> Layout.Lines;
    ASSERT_GT(Layout.Width, 0) << Demo->Stdout();
    if (WithOwner) {
      std::string Id;
      Out >> Word >> Id;
      ASSERT_EQ(Word, "owner");
      Owner = std::stoul(Id, nullptr, 16);
    }
    Box = xtest::WaitForWindow(Dpy(), Caption_, Patience);
    ASSERT_NE(Box, 0u) << "no window captioned " << Caption_ << "\n" << Demo->Stderr();
  }

  // The box is where the keyboard goes, so keys typed now reach it.
  void WaitForFocus() const {
    const bool Focused = xtest::WaitUntil(
        [&] {
          Window Focus = None;
          int Revert = 0;
          XGetInputFocus(Dpy(), &Focus, &Revert);
          return Focus == Box;
        },
        Patience);
    ASSERT_TRUE(Focused) << "the box never had the keyboard focus";
  }

  // After a dismissal: the box has returned and its window is gone while the
  // program still runs.
  void WaitUntilReturned() {
    const bool Returned =
        xtest::WaitUntil([&] { return !xtest::FindWindows(Dpy(), DoneWindow).empty(); }, Patience);
    ASSERT_TRUE(Returned) << "the box did not return\n" << Demo->Stdout() << Demo->Stderr();
    EXPECT_TRUE(xtest::FindWindows(Dpy(), Caption_).empty()) << "the box window still exists";
  }

  // Ends the program after the box has returned: it exits normally, having
  // seen no X error and no event left over from the box. Returns what the
  // demo wrote.
  std::string Close() {
    for (Window Done : xtest::FindWindows(Dpy(), DoneWindow)) xtest::SendDeleteWindow(Dpy(), Done);
    EXPECT_EQ(Demo->WaitForExit(Patience), 0) << Demo->Stderr();
    const std::string Out = Demo->Stdout();
    EXPECT_TRUE(Contains(Out, "returned\nerrors 0\n")) << Out << Demo->Stderr();
    EXPECT_FALSE(Contains(Out, "stray")) << Out;
    return Out;
  }

  std::string Finish() {
    WaitUntilReturned();
    if (::testing::Test::HasFatalFailure()) return Demo->Stdout();
    return Close();
  }

  Display* Dpy() const { return Session_.Connection(); }

  std::unique_ptr<Process> Demo;
  DemoLayout Layout;
  Window Box = 0;
  Window Owner = 0;

 private:
  const XSession& Session_;
  std::string Caption_;
};

int Red(std::uint32_t C) { return static_cast<int>(C >> 16 & 0xFF); }
int Green(std::uint32_t C) { return static_cast<int>(C >> 8 & 0xFF); }
int Blue(std::uint32_t C) { return static_cast<int>(C & 0xFF); }

// Pixels in the area that satisfy Test.
int CountWhere(const xtest::Image& Picture, xtest::Rect Area,
               const std::function<bool(std::uint32_t)>& Test) {
  int N = 0;
  for (int Y = std::max(0, Area.Y); Y < std::min(Picture.Height, Area.Y + Area.Height); ++Y) {
    for (int X = std::max(0, Area.X); X < std::min(Picture.Width, Area.X + Area.Width); ++X) {
      N += Test(Picture.At(X, Y));
    }
  }
  return N;
}

bool IsRed(std::uint32_t C) { return Red(C) > 150 && Green(C) < 80 && Blue(C) < 80; }
bool IsDark(std::uint32_t C) { return Red(C) < 100 && Green(C) < 100 && Blue(C) < 100; }

xtest::Rect ButtonOf(const DemoLayout& L) {
  return {L.ButtonX - L.ButtonWidth / 2, L.ButtonY - L.ButtonHeight / 2, L.ButtonWidth, L.ButtonHeight};
}

// Frames, positions and text drawn as the user would see them.
void ExpectLooksLikeTheBox(const BoxRun& Run, const xtest::Image& Picture) {
  const DemoLayout& L = Run.Layout;
  ASSERT_EQ(Picture.Width, L.Width);
  ASSERT_EQ(Picture.Height, L.Height);
  // Light grey all round the contents.
  EXPECT_EQ(Picture.At(2, 2), 0xF0F0F0u);
  EXPECT_EQ(Picture.At(L.Width - 3, L.Height - 3), 0xF0F0F0u);
  // The stop icon: mostly red, with the white cross in its middle.
  const xtest::Rect Icon{L.IconX, L.IconY, L.IconSize, L.IconSize};
  EXPECT_GT(CountWhere(Picture, Icon, IsRed), L.IconSize * L.IconSize * 2 / 5);
  EXPECT_EQ(Picture.At(L.IconX + L.IconSize / 2, L.IconY + L.IconSize / 2), 0xFFFFFFu);
  // Every line of the message shows dark text, and nothing is drawn below.
  const int LineHeight = L.TextHeight / L.Lines;
  for (int Line = 0; Line < L.Lines; ++Line) {
    const xtest::Rect Band{L.TextX, L.TextY + Line * LineHeight, L.TextWidth, LineHeight};
    EXPECT_GT(CountWhere(Picture, Band, IsDark), 20) << "line " << Line;
  }
  // The focused OK button: a blue frame twice as wide as an unfocused
  // one's, and its dark label.
  EXPECT_GT(Picture.Count(0x0078D7, ButtonOf(L)), 2 * (L.ButtonWidth + L.ButtonHeight)) << "no focus frame";
  EXPECT_GT(CountWhere(Picture, {L.ButtonX - 12, L.ButtonY - 8, 24, 16}, IsDark), 10);
}

// The box draws its focus mark when its FocusIn arrives, a moment after the
// server has moved the focus: the picture is taken once the mark shows.
xtest::Image CaptureFocused(const BoxRun& Run) {
  xtest::Image Picture;
  const DemoLayout& L = Run.Layout;
  xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Run.Dpy(), Run.Box);
        return Picture.Width > 0 && Picture.Count(0x0078D7, ButtonOf(L)) > 2 * (L.ButtonWidth + L.ButtonHeight);
      },
      Patience);
  return Picture;
}

// --- One table of sessions: openbox, and no window manager -----------------

struct SessionCase {
  const char* Name;
  const char* WindowManager;  // "" for none
};

std::string SessionCaseName(const ::testing::TestParamInfo<SessionCase>& Info) {
  return Info.param.Name;
}

// One session per row, shared by the row's tests; a test that changes the
// server (monitors, resources) makes one of its own.
class ErrorBox : public ::testing::TestWithParam<SessionCase> {
 protected:
  static void TearDownTestSuite() { Sessions().clear(); }
  static XSession& Shared() {
    auto& Session = Sessions()[GetParam().Name];
    if (!Session) Session = std::make_unique<XSession>(Options());
    return *Session;
  }
  static xtest::SessionOptions Options() {
    return {.WindowManager = GetParam().WindowManager, .ServerArgs = {}};
  }

 private:
  static std::map<std::string, std::unique_ptr<XSession>>& Sessions() {
    static std::map<std::string, std::unique_ptr<XSession>> All;
    return All;
  }
};

// The outer frame is centred in Area (within a pixel of rounding).
void ExpectCentredIn(const xtest::Rect& Frame, const xtest::Rect& Area) {
  EXPECT_LE(std::abs(2 * (Frame.X - Area.X) + Frame.Width - Area.Width), 1)
      << "frame x " << Frame.X << " width " << Frame.Width << " in " << Area.X << "+" << Area.Width;
  EXPECT_LE(std::abs(2 * (Frame.Y - Area.Y) + Frame.Height - Area.Height), 1)
      << "frame y " << Frame.Y << " height " << Frame.Height << " in " << Area.Y << "+" << Area.Height;
}

constexpr xtest::Rect kScreen{0, 0, 1024, 768};

TEST_P(ErrorBox, ShowsACentredModalDialogWithIconMessageAndFocusedButton) {
  XSession& Session = Shared();
  const std::string Caption = "D\xC3\xA9mo";  // UTF-8, and Latin-1 can hold it
  BoxRun Run(Session, Caption, PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  Display* Dpy = Run.Dpy();
  EXPECT_EQ(Run.Layout.Lines, 2);

  // A modal dialog, transient for no one (the demo names no owner),
  // captioned in both name properties.
  EXPECT_EQ(xtest::LongProperty(Dpy, Run.Box, "_NET_WM_WINDOW_TYPE"),
            std::vector<long>{static_cast<long>(xtest::AtomOf(Dpy, "_NET_WM_WINDOW_TYPE_DIALOG"))});
  const std::vector<long> State = xtest::LongProperty(Dpy, Run.Box, "_NET_WM_STATE");
  EXPECT_NE(std::find(State.begin(), State.end(), static_cast<long>(xtest::AtomOf(Dpy, "_NET_WM_STATE_MODAL"))),
            State.end());
  Window TransientFor = None;
  EXPECT_FALSE(XGetTransientForHint(Dpy, Run.Box, &TransientFor));
  EXPECT_EQ(xtest::TextProperty(Dpy, Run.Box, "_NET_WM_NAME"), Caption);
  EXPECT_EQ(xtest::TextProperty(Dpy, Run.Box, "WM_NAME"), std::string("D\xE9mo"));
  const std::vector<long> Protocols = xtest::LongProperty(Dpy, Run.Box, "WM_PROTOCOLS");
  EXPECT_NE(std::find(Protocols.begin(), Protocols.end(),
                      static_cast<long>(xtest::AtomOf(Dpy, "WM_DELETE_WINDOW"))),
            Protocols.end());

  // Not resizable: smallest and largest size are its size. Its place is
  // the program's choice (PPosition), not a place the user gave (USPosition).
  XSizeHints Hints{};
  long Supplied = 0;
  ASSERT_TRUE(XGetWMNormalHints(Dpy, Run.Box, &Hints, &Supplied));
  ASSERT_TRUE((Hints.flags & PMinSize) && (Hints.flags & PMaxSize));
  EXPECT_EQ(Hints.min_width, Run.Layout.Width);
  EXPECT_EQ(Hints.max_width, Run.Layout.Width);
  EXPECT_EQ(Hints.min_height, Run.Layout.Height);
  EXPECT_EQ(Hints.max_height, Run.Layout.Height);
  EXPECT_TRUE(Hints.flags & PPosition);
  EXPECT_FALSE(Hints.flags & (USPosition | USSize)) << "flags 0x" << std::hex << Hints.flags;
  const xtest::Rect Client = xtest::RootGeometry(Dpy, Run.Box);
  EXPECT_EQ(Client.Width, Run.Layout.Width);
  EXPECT_EQ(Client.Height, Run.Layout.Height);

  // The frame, title bar included, is centred on the 1024 x 768 screen.
  const xtest::Rect Frame = xtest::FrameGeometry(Dpy, Run.Box);
  if (Session.HasWindowManager()) {
    EXPECT_GT(Frame.Height, Client.Height) << "the manager should have framed the box";
  }
  ExpectCentredIn(Frame, kScreen);

  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  const xtest::Image Picture = CaptureFocused(Run);
  // Kept beside the test for a person to look at.
  xtest::SavePng(Picture, std::string("errorbox_") + GetParam().Name + ".png");
  ExpectLooksLikeTheBox(Run, Picture);

  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

std::string HostName() {
  char Host[256] = {};
  gethostname(Host, sizeof Host - 1);
  return Host;
}

// The box is one of the program's windows to taskbars, window switchers and
// force-quit dialogs: the program's class, its process and machine, and
// the group of the program's leader.
TEST_P(ErrorBox, NamesTheProgramItBelongsTo) {
  XSession& Session = Shared();
  BoxRun Run(Session, "Identity", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  Display* Dpy = Run.Dpy();
  // The demo is a program without a main form: its executable's name.
  EXPECT_EQ(xtest::ClassHint(Dpy, Run.Box),
            std::optional(std::pair<std::string, std::string>("errorbox_demo", "Errorbox_demo")));
  EXPECT_EQ(xtest::LongProperty(Dpy, Run.Box, "_NET_WM_PID"), std::vector<long>{Run.Demo->Pid()});
  EXPECT_EQ(xtest::TextProperty(Dpy, Run.Box, "WM_CLIENT_MACHINE"), HostName());
  const std::vector<long> Leader = xtest::LongProperty(Dpy, Run.Box, "WM_CLIENT_LEADER");
  ASSERT_EQ(Leader.size(), 1u);
  EXPECT_NE(Leader[0], 0);
  EXPECT_NE(static_cast<Window>(Leader[0]), Run.Box) << "led by the program's hidden leader";
  XWMHints* Hints = XGetWMHints(Dpy, Run.Box);
  ASSERT_NE(Hints, nullptr);
  EXPECT_TRUE(Hints->flags & WindowGroupHint);
  EXPECT_EQ(Hints->window_group, static_cast<XID>(Leader[0]));
  XFree(Hints);
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

// How a user can close the box, each row on a fresh box.
struct Dismissal {
  const char* Name;
  bool NeedsWindowManager;
  std::function<void(const XSession&, const BoxRun&)> Act;
};

void Key(const XSession& Session, const BoxRun& Run, const char* Name) {
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  Tool(Session, {"xdotool", "key", Name});
}

const std::vector<Dismissal>& Dismissals() {
  static const std::vector<Dismissal> Table = {
      {"Return", false, [](auto& S, auto& R) { Key(S, R, "Return"); }},
      {"keypad Enter", false, [](auto& S, auto& R) { Key(S, R, "KP_Enter"); }},
      {"Escape", false, [](auto& S, auto& R) { Key(S, R, "Escape"); }},
      {"Space", false, [](auto& S, auto& R) { Key(S, R, "space"); }},
      {"click on OK", false,
       [](auto& S, auto& R) {
         const xtest::Rect Client = xtest::RootGeometry(R.Dpy(), R.Box);
         Tool(S, {"xdotool", "mousemove", std::to_string(Client.X + R.Layout.ButtonX),
                  std::to_string(Client.Y + R.Layout.ButtonY), "click", "1"});
       }},
      {"window manager's close", true,
       [](auto& S, auto& R) { EXPECT_TRUE(xtest::CloseViaWindowManager(S, R.Box)); }},
      {"WM_DELETE_WINDOW sent directly", false,
       [](auto&, auto& R) { xtest::SendDeleteWindow(R.Dpy(), R.Box); }},
      // Not a user's way, but the box must survive it: no X error may reach
      // the program, and it must go on.
      {"destroyed by another client", false,
       [](auto&, auto& R) {
         XDestroyWindow(R.Dpy(), R.Box);
         XSync(R.Dpy(), False);
       }},
  };
  return Table;
}

TEST_P(ErrorBox, EveryWayOfDismissingClosesTheBox) {
  XSession& Session = Shared();
  for (const Dismissal& Way : Dismissals()) {
    if (Way.NeedsWindowManager && !Session.HasWindowManager()) continue;
    SCOPED_TRACE(Way.Name);
    BoxRun Run(Session, "Dismiss test", "Closing by " + std::string(Way.Name) + "\r(two lines)");
    ASSERT_NO_FATAL_FAILURE(Run.Open());
    ASSERT_NO_FATAL_FAILURE(Way.Act(Session, Run));
    Run.Finish();
  }
}

// Space acts when it is let go, as on any push button; held down past the
// server's autorepeat delay it must not act at the first repeat (which
// Xlib would report as a release and a press without detectable
// autorepeat).
TEST_P(ErrorBox, AHeldSpaceActsOnceWhenLetGo) {
  XSession& Session = Shared();
  Display* Dpy = Session.Connection();
  XKeyboardState Keyboard{};
  XGetKeyboardControl(Dpy, &Keyboard);
  ASSERT_EQ(Keyboard.global_auto_repeat, AutoRepeatModeOn) << "the server would not repeat a held key";
  unsigned Delay = 0, Interval = 0;
  ASSERT_TRUE(XkbGetAutoRepeatRate(Dpy, XkbUseCoreKbd, &Delay, &Interval));

  BoxRun Run(Session, "Held key", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keydown", "space"}));
  // Held for the delay and several repeats: the box stays.
  const bool Closed = xtest::WaitUntil([&] { return !xtest::IsShown(Dpy, Run.Box); },
                                       Milliseconds(Delay + 8 * Interval + 300));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", "space"}));
  EXPECT_FALSE(Closed) << "the box closed while Space was held (delay " << Delay << " ms)";
  Run.Finish();
}

// The ClientMessages of Type sent to the root while Act runs (as the
// manager, or anyone selecting SubstructureNotify on the root, sees them).
std::vector<XClientMessageEvent> RootMessages(const XSession& Session, const char* Type,
                                              const std::function<void()>& Act) {
  Display* Listener = XOpenDisplay(Session.DisplayName().c_str());
  EXPECT_NE(Listener, nullptr);
  if (Listener == nullptr) return {};
  XSelectInput(Listener, DefaultRootWindow(Listener), SubstructureNotifyMask);
  XSync(Listener, False);
  Act();
  XSync(Listener, False);
  const Atom Wanted = XInternAtom(Listener, Type, False);
  std::vector<XClientMessageEvent> Found;
  while (XPending(Listener) > 0) {
    XEvent Event;
    XNextEvent(Listener, &Event);
    if (Event.type == ClientMessage && Event.xclient.message_type == Wanted) Found.push_back(Event.xclient);
  }
  XCloseDisplay(Listener);
  return Found;
}

// Where a manager runs, the box asks it for the focus as an application
// would, with a real server time; without one it takes the focus itself.
// Either way it ends up with the keyboard.
TEST_P(ErrorBox, AsksTheWindowManagerForTheFocusWithATimestamp) {
  XSession& Session = Shared();
  std::unique_ptr<BoxRun> Run;
  const auto Requests = RootMessages(Session, "_NET_ACTIVE_WINDOW", [&] {
    Run = std::make_unique<BoxRun>(Session, "Activation", PaintError);
    ASSERT_NO_FATAL_FAILURE(Run->Open());
    ASSERT_NO_FATAL_FAILURE(Run->WaitForFocus());
  });
  ASSERT_TRUE(Run && Run->Box != 0);
  if (Session.HasWindowManager()) {
    ASSERT_EQ(Requests.size(), 1u);
    EXPECT_EQ(Requests[0].window, Run->Box);
    EXPECT_EQ(Requests[0].format, 32);
    EXPECT_EQ(Requests[0].data.l[0], 1) << "from an application";
    EXPECT_NE(Requests[0].data.l[1], static_cast<long>(CurrentTime)) << "a real server time";
  } else {
    EXPECT_TRUE(Requests.empty()) << "no one to ask";
  }
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run->Finish();
}

// Started by a launcher with a startup id, the box names the launch, the
// launcher's monitor hears the launch end once the box is up, and the
// program keeps the id from the programs it starts.
TEST_P(ErrorBox, EndsTheLaunchThatStartedIt) {
  XSession& Session = Shared();
  // Blanks, quotes and a backslash: the message must quote them.
  const std::string Id = "errorbox \"test\" \\1_TIME0";
  xtest::StartupListener Listener(Session.DisplayName());
  BoxRun Run(Session, "Launched", PaintError, {}, {{"DESKTOP_STARTUP_ID", Id}});
  const auto Heard = Listener.Wait(1, Patience);
  // Looked at as soon as the message is in: the box is up by then.
  bool ShownWhenHeard = false;
  for (Window W : xtest::FindWindows(Run.Dpy(), "Launched")) ShownWhenHeard |= xtest::IsShown(Run.Dpy(), W);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  EXPECT_EQ(xtest::TextProperty(Run.Dpy(), Run.Box, "_NET_STARTUP_ID"), Id);
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Type, "remove") << Heard[0].Text;
  EXPECT_EQ(Heard[0].Keys, (std::map<std::string, std::string>{{"ID", Id}})) << Heard[0].Text;
  EXPECT_TRUE(ShownWhenHeard) << "the launch ended before the box was up";
  EXPECT_EQ(Listener.Stray(), 0);
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  const std::string Out = Run.Finish();
  EXPECT_TRUE(Contains(Out, "DESKTOP_STARTUP_ID unset\n")) << Out;
  EXPECT_EQ(Listener.Wait(2, Milliseconds(300)).size(), 1u) << "one remove only";
}

TEST_P(ErrorBox, AnOwnedBoxKeepsInputFromItsOwnerButLetsItRepaint) {
  XSession& Session = Shared();
  BoxRun Run(Session, "Owned box", PaintError, {"--owner", "60", "80", "600", "400"});
  ASSERT_NO_FATAL_FAILURE(Run.Open(/*WithOwner=*/true));
  Display* Dpy = Run.Dpy();
  const std::string Owner = Hex(Run.Owner);

  Window TransientFor = None;
  ASSERT_TRUE(XGetTransientForHint(Dpy, Run.Box, &TransientFor));
  EXPECT_EQ(TransientFor, Run.Owner);
  // Centred on the owner's monitor, which is the whole screen here.
  ExpectCentredIn(xtest::FrameGeometry(Dpy, Run.Box), kScreen);

  // What a user does to the owner while the box is open, and the repaint
  // that its window must still get.
  const xtest::Rect OwnerClient = xtest::RootGeometry(Dpy, Run.Owner);
  const auto PokeOwner = [&] {
    Tool(Session, {"xdotool", "key", "--window", Owner, "a"});
    Tool(Session, {"xdotool", "mousemove", std::to_string(OwnerClient.X + 15),
                   std::to_string(OwnerClient.Y + 15), "click", "1"});
    EXPECT_TRUE(xtest::CloseViaWindowManager(Session, Run.Owner));
  };
  ASSERT_NO_FATAL_FAILURE(PokeOwner());
  XClearArea(Dpy, Run.Owner, 0, 0, 0, 0, True);
  XSync(Dpy, False);

  // Sent to the box itself, as the click on the owner may have moved the
  // focus; only the press, as the box is gone before a release could follow.
  ASSERT_NO_FATAL_FAILURE(
      Tool(Session, {"xdotool", "keydown", "--window", Hex(Run.Box), "Return"}));
  ASSERT_NO_FATAL_FAILURE(Run.WaitUntilReturned());
  // Let go, so that the session's next box does not start with it held.
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", "Return"}));
  const std::string During = Run.Demo->Stdout();
  EXPECT_TRUE(Contains(During, "dispatched Expose " + Owner)) << During;
  for (const char* Input : {"KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease",
                            "MotionNotify", "WM_DELETE_WINDOW"}) {
    EXPECT_FALSE(Contains(During, std::string("dispatched ") + Input)) << Input << "\n" << During;
  }

  // The same doings reach the owner once the box has gone: what the box kept
  // away above did arrive at the program.
  ASSERT_NO_FATAL_FAILURE(PokeOwner());
  for (const std::string& Arrived :
       {"after KeyPress " + Owner, "after ButtonPress " + Owner,
        "after ClientMessage " + Owner + " WM_DELETE_WINDOW"}) {
    EXPECT_TRUE(xtest::WaitUntil([&] { return Contains(Run.Demo->Stdout(), Arrived); }, Patience))
        << Arrived << "\n" << Run.Demo->Stdout();
  }
  Run.Close();
}

// Without a font that fontconfig can find, Xft opens nothing and the box
// falls back to the server's "fixed" font; it still shows its text.
TEST_P(ErrorBox, FallsBackToTheCoreFontWhenXftHasNone) {
  XSession& Session = Shared();
  const std::filesystem::path Config =
      std::filesystem::temp_directory_path() / ("errorbox-no-fonts-" + std::to_string(getpid()) + ".conf");
  {
    std::ofstream Out(Config);
    Out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
           "<fontconfig></fontconfig>\n";
  }
  BoxRun Run(Session, "Core font", PaintError, {}, {{"FONTCONFIG_FILE", Config.string()}});
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  // "fixed" is 6 pixels a character: the longer line is 14 characters.
  EXPECT_EQ(Run.Layout.TextWidth, 14 * 6);
  ExpectLooksLikeTheBox(Run, CaptureFocused(Run));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
  std::filesystem::remove(Config);
}

// The desktop's resolution as xrdb sets it (Xft.dpi, the resource GTK, Qt,
// SDL and GLFW read): the box's icon, button, margins and text grow with
// it, by quarters of the 96 dpi box; nonsense counts as unset.
struct DpiCase {
  const char* Resources;  // given to xrdb -load; "" for none
  double Scale;
};

TEST_P(ErrorBox, FollowsTheDesktopsXftDpi) {
  XSession Session(Options());
  const DpiCase Cases[] = {{"", 1},
                           {"Xft.dpi: 96\n", 1},
                           {"Xft.dpi: 192\n", 2},
                           {"Xft.dpi: 144\n", 1.5},
                           {"Xft.dpi: 100\n", 1},
                           {"Xft.dpi: lots\n", 1},
                           {"Xft.dpi: -192\n", 1},
                           {"Xft.dpi: 0\n", 1},
                           {"Xft.dpi: 1e9\n", 1}};
  int LineHeightAt96 = 0;
  for (const DpiCase& Case : Cases) {
    SCOPED_TRACE(std::string("resources \"") + Case.Resources + "\"");
    const std::filesystem::path File =
        std::filesystem::temp_directory_path() / ("errorbox-dpi-" + std::to_string(getpid()));
    std::ofstream(File) << Case.Resources;
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrdb", "-load", File.string()}));
    std::filesystem::remove(File);

    BoxRun Run(Session, "Resolution", PaintError);
    ASSERT_NO_FATAL_FAILURE(Run.Open());
    const DemoLayout& L = Run.Layout;
    EXPECT_EQ(L.IconSize, static_cast<int>(32 * Case.Scale));
    EXPECT_EQ(L.ButtonWidth, static_cast<int>(88 * Case.Scale));
    EXPECT_EQ(L.ButtonHeight, static_cast<int>(26 * Case.Scale));
    EXPECT_EQ(L.IconX, static_cast<int>(20 * Case.Scale));
    const int LineHeight = L.TextHeight / L.Lines;
    if (*Case.Resources == '\0') LineHeightAt96 = LineHeight;
    // The font grows with the rest (fontconfig's metrics are not exactly
    // proportional).
    EXPECT_NEAR(LineHeight, LineHeightAt96 * Case.Scale, 1 + Case.Scale) << LineHeight;
    const xtest::Rect Client = xtest::RootGeometry(Run.Dpy(), Run.Box);
    EXPECT_EQ(Client.Width, L.Width);
    EXPECT_EQ(Client.Height, L.Height);
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    if (Case.Scale == 2) {
      const xtest::Image Picture = CaptureFocused(Run);
      xtest::SavePng(Picture, std::string("errorbox_192dpi_") + GetParam().Name + ".png");
      ExpectLooksLikeTheBox(Run, Picture);
    }
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
    Run.Finish();
  }
}

// Two monitors side by side (RandR 1.5, as xrandr --setmonitor makes them):
// the box is centred on the monitor of its owner, or without one on the
// monitor under the pointer, never across the seam.
TEST_P(ErrorBox, IsCentredOnOneMonitorOfTwo) {
  XSession Session(Options());
  const xtest::Rect Left{0, 0, 400, 768}, Right{400, 0, 624, 768};
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "LEFT", "400/106x768/203+0+0", "none"}));
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xrandr", "--setmonitor", "RIGHT", "624/165x768/203+400+0", "none"}));
  struct Row {
    const char* Name;
    std::vector<std::string> Extra;  // the demo's owner, if any
    int PointerX;
    xtest::Rect Monitor;
  };
  const Row Rows[] = {
      {"owner on the right, pointer on the left", {"--owner", "600", "200", "300", "200"}, 100, Right},
      {"owner on the left, pointer on the right", {"--owner", "40", "200", "300", "200"}, 800, Left},
      {"no owner, pointer on the left", {}, 100, Left},
      {"no owner, pointer on the right", {}, 800, Right},
  };
  for (const Row& Case : Rows) {
    SCOPED_TRACE(Case.Name);
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "mousemove", std::to_string(Case.PointerX), "300"}));
    BoxRun Run(Session, "Monitors", PaintError, Case.Extra);
    ASSERT_NO_FATAL_FAILURE(Run.Open(!Case.Extra.empty()));
    ExpectCentredIn(xtest::FrameGeometry(Run.Dpy(), Run.Box), Case.Monitor);
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
    Run.Finish();
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, ErrorBox,
                         ::testing::Values(SessionCase{"openbox", "openbox"}, SessionCase{"no_wm", ""}),
                         SessionCaseName);

}  // namespace

namespace {

// --- On every visual class of an 8-bit screen -------------------------------

struct VisualCase {
  const char* Name;
  const char* Class;  // Xvfb's -cc number for the default visual
};

class OnAnEightBitScreen : public ::testing::TestWithParam<VisualCase> {};

// Face, text and button read as on any screen: the face light, each line of
// text dark glyphs on it (not solid bars, which is what XRender's text makes
// of an indexed visual), the button's label the same.
TEST_P(OnAnEightBitScreen, TheBoxIsReadable) {
  XSession Session({.WindowManager = "", .ServerArgs = {"-cc", GetParam().Class}, .Screen = "1280x1024x8"});
  BoxRun Run(Session, "Eight bits", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  xtest::Image Picture;
  const DemoLayout& L = Run.Layout;
  xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Run.Dpy(), Run.Box);
        return Picture.Width > 0 && CountWhere(Picture, {L.TextX, L.TextY, L.TextWidth, L.TextHeight}, IsDark) > 0;
      },
      Patience);
  xtest::SavePng(Picture, std::string("errorbox_8bit_") + GetParam().Name + ".png");
  ASSERT_EQ(Picture.Width, L.Width);
  const auto Light = [](std::uint32_t C) { return Red(C) > 200 && Green(C) > 200 && Blue(C) > 200; };
  EXPECT_TRUE(Light(Picture.At(2, 2))) << std::hex << Picture.At(2, 2);
  const int LineHeight = L.TextHeight / L.Lines;
  for (int Line = 0; Line < L.Lines; ++Line) {
    const xtest::Rect Band{L.TextX, L.TextY + Line * LineHeight, L.TextWidth, LineHeight};
    const int Dark = CountWhere(Picture, Band, IsDark);
    EXPECT_GT(Dark, 20) << "line " << Line;
    EXPECT_LT(Dark, Band.Width * Band.Height / 3) << "line " << Line << " is a bar, not text";
    EXPECT_GT(CountWhere(Picture, Band, Light), Band.Width * Band.Height / 2) << "line " << Line;
  }
  const xtest::Rect Label{L.ButtonX - 12, L.ButtonY - 8, 24, 16};
  const int LabelDark = CountWhere(Picture, Label, IsDark);
  EXPECT_GT(LabelDark, 10);
  EXPECT_LT(LabelDark, Label.Width * Label.Height / 2) << "the label is a bar";
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

INSTANTIATE_TEST_SUITE_P(Classes, OnAnEightBitScreen,
                         ::testing::Values(VisualCase{"PseudoColor", "3"}, VisualCase{"GrayScale", "1"},
                                           VisualCase{"DirectColor", "5"}, VisualCase{"StaticColor", "2"}),
                         [](const ::testing::TestParamInfo<VisualCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
