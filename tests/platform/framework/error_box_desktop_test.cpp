// The error box among the desktop's other parties on a real X server: the
// program it names to taskbars and switchers, its request to the window
// manager for the focus, the launch it ends, and its owner, whose input it
// keeps while it is open and whose repaint it lets through; and the error
// bell it rings as it opens.
#include "error_box_x_fixture.h"

#include <X11/XKBlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/scripted_manager.h"
#include "harness/startup_listener.h"
#include "harness/x_root_messages.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace error_box_x {
namespace {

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

// Where a manager runs, the box asks it for the focus as an application
// would, with a real server time; without one it takes the focus itself.
// Either way it ends up with the keyboard.
TEST_P(ErrorBox, AsksTheWindowManagerForTheFocusWithATimestamp) {
  XSession& Session = Shared();
  xtest::RootListener Root(Session);
  auto Run = std::make_unique<BoxRun>(Session, "Activation", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run->Open());
  ASSERT_NO_FATAL_FAILURE(Run->WaitForFocus());
  // A manager may give the focus on the map, before the request is in.
  std::vector<XClientMessageEvent> Requests;
  xtest::WaitUntil([&] { return !(Requests = Root.Heard("_NET_ACTIVE_WINDOW")).empty() || !Session.HasWindowManager(); },
                   Patience);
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
  // The program has ended: all it sent is in.
  EXPECT_EQ(Listener.AllSent().size(), 1u) << "one remove only";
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
  ExpectCentredIn(Run, kScreen);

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

  // While the box is open the program is handed the owner's repaint, which
  // the server queued after the key and the click, so that by then the box
  // has dropped those; and the close, which the manager may send later
  // still. The close is the program's to keep: it is handed on once, now,
  // and the program acts on it once the box is dismissed (the application
  // ends then).
  const std::string Repaint = "dispatched Expose " + Owner;
  const std::string CloseDuring = "dispatched ClientMessage " + Owner + " WM_DELETE_WINDOW";
  EXPECT_TRUE(xtest::WaitUntil(
      [&] {
        const std::string Out = Run.Demo->Stdout();
        return Contains(Out, Repaint) && Contains(Out, CloseDuring);
      },
      Patience))
      << "the repaint and the close did not reach the program\n" << Run.Demo->Stdout();

  // Sent to the box itself, as the click on the owner may have moved the
  // focus; only the press, as the box is gone before a release could follow.
  ASSERT_NO_FATAL_FAILURE(
      Tool(Session, {"xdotool", "keydown", "--window", Hex(Run.Box), "Return"}));
  ASSERT_NO_FATAL_FAILURE(Run.WaitUntilReturned());
  // Let go, so that the session's next box does not start with it held.
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", "Return"}));
  const std::string During = Run.Demo->Stdout();
  for (const char* Input : {"KeyPress", "KeyRelease", "ButtonPress", "ButtonRelease", "MotionNotify"}) {
    EXPECT_FALSE(Contains(During, std::string("dispatched ") + Input)) << Input << "\n" << During;
  }

  // The same doings reach the owner once the box has gone: what the box kept
  // away above did arrive at the program.
  ASSERT_NO_FATAL_FAILURE(PokeOwner());
  const std::string CloseAfter = "after ClientMessage " + Owner + " WM_DELETE_WINDOW";
  for (const std::string& Arrived : {"after KeyPress " + Owner, "after ButtonPress " + Owner, CloseAfter}) {
    EXPECT_TRUE(xtest::WaitUntil([&] { return Contains(Run.Demo->Stdout(), Arrived); }, Patience))
        << Arrived << "\n" << Run.Demo->Stdout();
  }
  // Each close reached the program once: the first was not held back and
  // handed on again after the box.
  const std::string Out = Run.Close();
  const auto Count = [&](const std::string& Line) {
    int N = 0;
    for (std::size_t At = Out.find(Line + "\n"); At != std::string::npos; At = Out.find(Line + "\n", At + 1)) ++N;
    return N;
  };
  EXPECT_EQ(Count(CloseDuring), 1) << Out;
  EXPECT_EQ(Count(CloseAfter), 1) << Out;
}

// The box rings the desktop's bell as an error when it opens, once: the
// server tells every client that asks (XKB's BellNotify) which window rang
// and by which name, "dialog-error", that desktops mapping named bells play
// as their error sound.
TEST_P(ErrorBox, RingsTheErrorBellWhenItOpens) {
  XSession& Session = Shared();
  Display* Listener = Session.OpenConnection();
  ASSERT_NE(Listener, nullptr);
  int Opcode = 0, EventBase = 0, ErrorBase = 0, Major = XkbMajorVersion, Minor = XkbMinorVersion;
  ASSERT_TRUE(XkbQueryExtension(Listener, &Opcode, &EventBase, &ErrorBase, &Major, &Minor));
  XkbSelectEvents(Listener, XkbUseCoreKbd, XkbBellNotifyMask, XkbBellNotifyMask);
  XSync(Listener, False);

  BoxRun Run(Session, "Bell", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  std::vector<XkbBellNotifyEvent> Bells;
  auto Take = [&] {
    while (XPending(Listener) > 0) {
      XEvent Event;
      XNextEvent(Listener, &Event);
      const auto* Xkb = reinterpret_cast<const XkbEvent*>(&Event);
      if (Event.type == EventBase && Xkb->any.xkb_type == XkbBellNotify) Bells.push_back(Xkb->bell);
    }
  };
  EXPECT_TRUE(xtest::WaitUntil([&] {
    Take();
    return !Bells.empty();
  }, Patience)) << "no bell";
  // Focus comes and goes with the manager's doings; the bell stays one.
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  XSync(Listener, False);
  Take();
  ASSERT_EQ(Bells.size(), 1u);
  EXPECT_EQ(Bells[0].name, xtest::AtomOf(Listener, "dialog-error"));
  EXPECT_EQ(Bells[0].window, Run.Box);
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
  XCloseDisplay(Listener);
}

// A manager's sync request followed by a configure it grants by changing
// nothing (its synthetic ConfigureNotify, ICCCM 4.1.5) is answered at
// once, as the main window answers it: kwin_x11 waits up to a second for
// that answer before it shows a window. The answer is on the counter the
// manager says it reads; the other is left alone.
TEST_P(ErrorBox, AnswersASyncRequestThatAnUnchangedConfigureFollows) {
  XSession& Session = Shared();
  BoxRun Run(Session, "Synced box", PaintError);
  ASSERT_NO_FATAL_FAILURE(Run.Open());
  Display* Dpy = Run.Dpy();
  const std::vector<long> Counters = xtest::LongProperty(Dpy, Run.Box, "_NET_WM_SYNC_REQUEST_COUNTER");
  ASSERT_EQ(Counters.size(), 2u) << "the box lists a basic and an extended counter";
  const auto Basic = static_cast<XSyncCounter>(Counters[0]);
  const auto Extended = static_cast<XSyncCounter>(Counters[1]);
  // Painted once: the extended counter is even.
  std::int64_t Now = 1;
  ASSERT_TRUE(xtest::WaitUntil(
      [&] {
        Now = xtest::CounterValue(Dpy, Extended).value_or(1);
        return Now % 2 == 0;
      },
      Patience))
      << "the box never said its first paint was whole";

  struct SyncCase {
    const char* Name;
    bool Extended;  // the request's data.l[4]
  };
  for (const SyncCase& Case : {SyncCase{"for the basic counter", false}, SyncCase{"for the extended counter", true}}) {
    SCOPED_TRACE(Case.Name);
    const std::optional<std::int64_t> BasicBefore = xtest::CounterValue(Dpy, Basic);
    ASSERT_TRUE(BasicBefore.has_value());
    // Past both counters: a value either already holds answers nothing.
    const std::int64_t Asked = std::max(Now, *BasicBefore) + 240;
    xtest::SendSyncRequest(Dpy, Run.Box, Asked, Case.Extended);
    xtest::TellUnchangedConfigure(Dpy, Run.Box, xtest::RootGeometry(Dpy, Run.Box));
    std::optional<std::int64_t> BasicNow, ExtendedNow;
    const bool Answered = xtest::WaitUntil(
        [&] {
          BasicNow = xtest::CounterValue(Dpy, Basic);
          ExtendedNow = xtest::CounterValue(Dpy, Extended);
          return Case.Extended ? ExtendedNow >= Asked : BasicNow == Asked;
        },
        Patience);
    ASSERT_TRUE(Answered) << "basic counter " << BasicNow.value_or(-1) << ", extended " << ExtendedNow.value_or(-1)
                          << ", asked " << Asked << "\n" << Run.Demo->Stderr();
    ASSERT_TRUE(ExtendedNow.has_value());
    EXPECT_EQ(*ExtendedNow % 2, 0) << "answered while a paint was still under way";
    if (Case.Extended) {
      EXPECT_EQ(BasicNow, BasicBefore) << "the basic counter answered a request for the extended one";
    } else {
      EXPECT_LT(*ExtendedNow, Asked) << "the extended counter answered a request for the basic one";
    }
    Now = *ExtendedNow;
  }
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", "Return"}));
  Run.Finish();
}

}  // namespace
}  // namespace error_box_x
