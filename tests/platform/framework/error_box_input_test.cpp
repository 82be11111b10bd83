// The error box's keys and pointer on a real X server: every way a user
// closes it, each on a fresh box, a held Space that acts once, when it is
// let go, and a key held since before the box that does nothing.
#include "error_box_x_fixture.h"


#include <functional>
#include <string>
#include <vector>

#include "harness/wait.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace error_box_x {
namespace {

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
// server's autorepeat delay it must not act at a repeat (which Xlib would
// report as a release and a press without detectable autorepeat).
TEST_P(ErrorBox, AHeldSpaceActsOnceWhenLetGo) {
  XSession& Session = Shared();
  Display* Dpy = Session.Connection();
  XKeyboardState Keyboard{};
  XGetKeyboardControl(Dpy, &Keyboard);
  ASSERT_EQ(Keyboard.global_auto_repeat, AutoRepeatModeOn) << "the server would not repeat a held key";

  // An owner: a window of the program's whose events the box hands on.
  BoxRun Run(Session, "Held key", PaintError, {"--owner", "40", "40", "200", "100"});
  ASSERT_NO_FATAL_FAILURE(Run.Open(/*WithOwner=*/true));
  ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
  // A connection of the test's own hears the box's key presses too (any
  // number of clients may select them), the server's repeats among them.
  Display* Keys = XOpenDisplay(Session.DisplayName().c_str());
  ASSERT_NE(Keys, nullptr);
  XSelectInput(Keys, Run.Box, KeyPressMask);
  XSync(Keys, False);

  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keydown", "space"}));
  int Presses = 0;
  const bool Repeated = xtest::WaitUntil(
      [&] {
        while (XPending(Keys) > 0) {
          XEvent Event;
          XNextEvent(Keys, &Event);
          Presses += Event.type == KeyPress;
        }
        return Presses >= 3 || !xtest::IsShown(Dpy, Run.Box);
      },
      Patience);
  XCloseDisplay(Keys);
  // Then a message to the owner, queued after those repeats: once the box
  // has handed it on, it has handled them.
  const Atom Mark = xtest::AtomOf(Dpy, "QUARVEL_TEST_AFTER_THE_REPEATS");
  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = Run.Owner;
  Message.xclient.message_type = Mark;
  Message.xclient.format = 32;
  Message.xclient.data.l[0] = static_cast<long>(Mark);
  XSendEvent(Dpy, Run.Owner, False, NoEventMask, &Message);
  XSync(Dpy, False);
  const std::string Marked = " ClientMessage " + Hex(Run.Owner) + " QUARVEL_TEST_AFTER_THE_REPEATS";
  const bool Handled = xtest::WaitUntil(
      [&] {
        const std::string Out = Run.Demo->Stdout();
        return Contains(Out, "dispatched" + Marked) || Contains(Out, "after" + Marked);
      },
      Patience);
  ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", "space"}));
  EXPECT_TRUE(Repeated) << Presses << " presses heard: the server did not repeat the held key";
  ASSERT_TRUE(Handled) << Run.Demo->Stdout();
  EXPECT_TRUE(Contains(Run.Demo->Stdout(), "dispatched" + Marked))
      << "the box closed while Space was held\n" << Run.Demo->Stdout();
  Run.Finish();
}

// A key held down since before the box appeared (the Return that started
// the program, held a moment too long) repeats into the box: it does
// nothing, nor does its release, until it is let go and pressed afresh.
TEST_P(ErrorBox, AKeyHeldFromBeforeDoesNothingUntilPressedAgain) {
  XSession& Session = Shared();
  struct Row {
    const char* Key;
    bool ActsWhenLetGo;  // a push button's Space
  };
  for (const Row& Case : {Row{"Return", false}, Row{"Escape", false}, Row{"space", true}}) {
    SCOPED_TRACE(Case.Key);
    // Let go whatever happens, so that the session's next box starts clean.
    struct Release {
      const XSession& Session;
      const char* Key;
      ~Release() { Session.Start({"xdotool", "keyup", Key})->WaitForExit(Patience); }
    } Guard{Session, Case.Key};
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keydown", Case.Key}));
    BoxRun Run(Session, "Held from before", PaintError);
    ASSERT_NO_FATAL_FAILURE(Run.Open());
    // The box's key events, as a connection of our own hears them: the
    // held key's repeats do reach the box.
    Display* Ear = XOpenDisplay(Session.DisplayName().c_str());
    ASSERT_NE(Ear, nullptr);
    XSelectInput(Ear, Run.Box, KeyPressMask);
    XSync(Ear, False);
    const KeyCode Code = XKeysymToKeycode(Ear, XStringToKeysym(Case.Key));
    ASSERT_NO_FATAL_FAILURE(Run.WaitForFocus());
    int Repeats = 0;
    xtest::WaitUntil(
        [&] {
          while (XPending(Ear) > 0) {
            XEvent Event;
            XNextEvent(Ear, &Event);
            Repeats += Event.type == KeyPress && Event.xkey.keycode == Code;
          }
          return Repeats >= 3 || !xtest::IsShown(Run.Dpy(), Run.Box);
        },
        Patience);
    XCloseDisplay(Ear);
    ASSERT_TRUE(xtest::IsShown(Run.Dpy(), Run.Box)) << "the held key closed the box";
    EXPECT_GE(Repeats, 3) << "the held key did not repeat into the box";
    ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", Case.Key}));
    if (Case.ActsWhenLetGo) {
      // Pressed afresh, the button shows pressed: the box outlived the
      // release of the press it never got, and takes the new one.
      ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keydown", Case.Key}));
      const xtest::Rect Button{Run.Layout.ButtonX - Run.Layout.ButtonWidth / 2,
                               Run.Layout.ButtonY - Run.Layout.ButtonHeight / 2, Run.Layout.ButtonWidth,
                               Run.Layout.ButtonHeight};
      xtest::Image Picture;
      xtest::WaitUntil(
          [&] {
            if (!xtest::IsShown(Run.Dpy(), Run.Box)) return true;
            Picture = xtest::Capture(Run.Dpy(), Run.Box);
            return Picture.Count(0xCCE4F7, Button) > Button.Width * Button.Height / 2;
          },
          Patience);
      ASSERT_TRUE(xtest::IsShown(Run.Dpy(), Run.Box)) << "the release of the held key closed the box";
      ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "keyup", Case.Key}));
    } else {
      ASSERT_NO_FATAL_FAILURE(Tool(Session, {"xdotool", "key", Case.Key}));
    }
    Run.Finish();
  }
}

}  // namespace
}  // namespace error_box_x
