// What the error box's tests on a real X server (Xvfb) share: one
// errorbox_demo with its box on the screen (BoxRun), driven the way a user
// drives it (keys through XTEST, clicks with the pointer, the window
// manager's close), and the table of sessions every test runs in (openbox,
// and no window manager). The box runs inside errorbox_demo, which reports
// what cannot be seen from outside. The tests are by concern: the box's look
// and metrics (error_box_look_test.cpp), its keys and pointer
// (error_box_input_test.cpp), and the box among the desktop's other parties
// (error_box_desktop_test.cpp): the desktop's conventions, checked against
// independent parties (the session's own connection, a startup-notification
// listener, xrdb's resource database and xrandr's monitors), and its
// owner's events.
//
// Needs from the caller: ERRORBOX_DEMO and ERRORBOX_LSAN_SUPPRESSIONS
// defined (the target's compile definitions), xdotool on the session. Does
// not: check anything of the box's own (the tests do), or end the demo
// other than through its "done" window.
#pragma once

// GoogleTest before Xlib: Xlib's None macro breaks GoogleTest's own None.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/wait.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace error_box_x {

using xtest::Milliseconds;
using harness::Process;
using xtest::XSession;

// Hang guards, not speed goals.
inline constexpr Milliseconds Patience{15000};

inline const std::string PaintError = "Error in Paint\rinvalid value.";

struct DemoLayout {
  int Width = 0, Height = 0;
  int ButtonX = 0, ButtonY = 0;  // centre, in the box
  int ButtonWidth = 0, ButtonHeight = 0;
  int IconX = 0, IconY = 0, IconSize = 0;
  int TextX = 0, TextY = 0, TextWidth = 0, TextHeight = 0;
  int Lines = 0;
  std::vector<std::string> Text;  // the lines as shown
};

std::string Hex(Window W);

bool Contains(const std::string& Text, const std::string& Part);

// Runs a helper tool (xdotool, ...) on the session and waits for it.
void Tool(const XSession& Session, const std::vector<std::string>& Argv);

// One errorbox_demo with its box on the screen.
class BoxRun {
 public:
  BoxRun(const XSession& Session, std::string Caption, const std::string& Message,
         std::vector<std::string> Extra = {}, Process::EnvChanges Env = {});

  // Waits for the box and reads what the demo told about it.
  void Open(bool WithOwner = false);

  // The box is where the keyboard goes, so keys typed now reach it.
  void WaitForFocus() const;

  // After a dismissal: the box has returned and its window is gone while the
  // program still runs.
  void WaitUntilReturned();

  // Ends the program after the box has returned: it exits normally, having
  // seen no X error and no event left over from the box. Returns what the
  // demo wrote.
  std::string Close();

  std::string Finish();

  Display* Dpy() const { return Session_.Connection(); }

  std::unique_ptr<Process> Demo;
  DemoLayout Layout;
  Window Box = 0;
  Window Owner = 0;

 private:
  const XSession& Session_;
  std::string Caption_;
};

// --- One table of sessions: openbox, and no window manager -----------------

struct SessionCase {
  const char* Name;
  const char* WindowManager;  // "" for none
};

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

// The box's outer frame comes to be centred in Area (within a pixel of
// rounding): a manager frames and places it a moment after it maps, and the
// box corrects its place once it knows the frame. Returns the frame.
xtest::Rect ExpectCentredIn(const BoxRun& Run, const xtest::Rect& Area);

inline constexpr xtest::Rect kScreen{0, 0, 1024, 768};

}  // namespace error_box_x
