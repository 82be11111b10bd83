// The program's desktop conventions end to end, with openbox and without a
// window manager: every window of the program, the error box that comes
// first on a server without GLX included, names the same application (class,
// process, machine, icon, group, protocols) and answers the manager's ping;
// a launch with a startup id ends once the
// first window is up, as an independent listener on the root hears it; and
// the main window keeps its size on a desktop scaled to 192 dpi.
//
// Needs: Xvfb, openbox, xdotool, xrdb and the quarvel executable
// (QUARVEL_EXE).
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "harness/startup_listener.h"
#include "harness/window_test_support.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_root_messages.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "icon_oracle.h"
#include "platform/framework/title_rules.h"

namespace {

using namespace window_test;

const char kMainCaption[] = "Logo Quarvel";

struct SessionCase {
  const char* Name;
  const char* WindowManager;  // "" for none
};

class DesktopConventions : public testing::TestWithParam<SessionCase> {
 protected:
  xtest::SessionOptions Options(std::vector<std::string> ServerArgs = {}) const {
    return {.WindowManager = GetParam().WindowManager, .ServerArgs = std::move(ServerArgs)};
  }
};

std::string HostName() {
  char Host[256] = {};
  gethostname(Host, sizeof Host - 1);
  return Host;
}

// Everything a taskbar, a window switcher or a force-quit dialog reads to
// know whose window it is and whether it is alive.
struct Identity {
  std::optional<std::pair<std::string, std::string>> Class;
  std::vector<long> Pid;
  std::optional<std::string> Machine;
  std::vector<long> Icon;
  std::vector<long> Leader;
  long Group = 0;
  std::vector<long> Protocols;  // sorted
  bool operator==(const Identity&) const = default;
};

Identity IdentityOf(Display* Dpy, Window W) {
  Identity Found;
  Found.Class = xtest::ClassHint(Dpy, W);
  Found.Pid = xtest::LongProperty(Dpy, W, "_NET_WM_PID");
  Found.Machine = xtest::TextProperty(Dpy, W, "WM_CLIENT_MACHINE");
  Found.Icon = xtest::LongProperty(Dpy, W, "_NET_WM_ICON");
  Found.Leader = xtest::LongProperty(Dpy, W, "WM_CLIENT_LEADER");
  if (XWMHints* Hints = XGetWMHints(Dpy, W)) {
    if (Hints->flags & WindowGroupHint) Found.Group = static_cast<long>(Hints->window_group);
    XFree(Hints);
  }
  Found.Protocols = xtest::LongProperty(Dpy, W, "WM_PROTOCOLS");
  std::sort(Found.Protocols.begin(), Found.Protocols.end());
  return Found;
}

bool Offers(const Identity& Of, Display* Dpy, const char* Protocol) {
  return std::count(Of.Protocols.begin(), Of.Protocols.end(), static_cast<long>(xtest::AtomOf(Dpy, Protocol))) == 1;
}

// Pings W as a window manager does and listens on the root, from a
// connection of its own, for the answer the window must send back there.
testing::AssertionResult AnswersPing(const xtest::XSession& Session, Window W) {
  xtest::RootListener Root(Session);
  if (!Root.Ping(W, kBoxTimeout)) return testing::AssertionFailure() << "no answer to the ping on the root";
  return testing::AssertionSuccess();
}

void Tool(const xtest::XSession& Session, const std::vector<std::string>& Argv) {
  auto P = Session.Start(Argv);
  ASSERT_EQ(P->WaitForExit(kBoxTimeout), 0) << Argv[0] << ": " << P->Stderr();
}

// Without GLX the error box comes before the main window: it is the first
// window the desktop sees of the program, and must already be the
// program's, as the main window after it is.
TEST_P(DesktopConventions, TheErrorBoxAndTheMainWindowNameTheSameProgramAndAnswerPings) {
  xtest::XSession Session(Options({"-extension", "GLX"}));
  Display* Dpy = Session.Connection();
  auto Program = Session.Start({QUARVEL_EXE});
  const Window Box = xtest::WaitForWindow(Dpy, ApplicationTitle(QUARVEL_EXE), kBoxTimeout);
  ASSERT_NE(Box, 0u) << Program->Stderr();
  const Identity OfBox = IdentityOf(Dpy, Box);
  EXPECT_EQ(OfBox.Class, std::optional(std::pair<std::string, std::string>("quarvel", "Quarvel")))
      << "the desktop entry's StartupWMClass must match";
  EXPECT_EQ(OfBox.Pid, std::vector<long>{Program->Pid()});
  EXPECT_EQ(OfBox.Machine, HostName());
  EXPECT_EQ(DifferenceFromPngs(std::vector<unsigned long>(OfBox.Icon.begin(), OfBox.Icon.end())), "");
  ASSERT_EQ(OfBox.Leader.size(), 1u);
  EXPECT_EQ(OfBox.Group, OfBox.Leader[0]);
  EXPECT_TRUE(Offers(OfBox, Dpy, "WM_DELETE_WINDOW"));
  EXPECT_TRUE(Offers(OfBox, Dpy, "_NET_WM_PING"));
  // The box runs a loop of its own while it is up: that loop answers.
  EXPECT_TRUE(AnswersPing(Session, Box));

  // Without a manager the box takes the keyboard itself.
  if (Session.HasWindowManager()) Tool(Session, {"xdotool", "windowactivate", "--sync", std::to_string(Box)});
  ASSERT_TRUE(xtest::WaitUntil([&] {
    Window Focus = 0;
    int Revert = 0;
    XGetInputFocus(Dpy, &Focus, &Revert);
    return Focus == Box;
  }, kBoxTimeout)) << "the box never had the keyboard";
  Tool(Session, {"xdotool", "key", "Return"});
  const Window Main = xtest::WaitForWindow(Dpy, kMainCaption, kAppearTimeout);
  ASSERT_NE(Main, 0u) << Program->Stderr();
  EXPECT_EQ(IdentityOf(Dpy, Main), OfBox);
  EXPECT_TRUE(AnswersPing(Session, Main));
  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Main));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

// A launcher's startup id: the main window and its group leader name it,
// and the launcher's monitor hears the launch end once, not before the
// window is up. (That the id is taken out of the environment is seen from
// inside, in the error box's test.)
TEST_P(DesktopConventions, ALaunchEndsOnceTheMainWindowIsUp) {
  xtest::XSession Session(Options());
  Display* Dpy = Session.Connection();
  const std::string Id = "launcher/quarvel-17 \"x\"_TIME1234";
  xtest::StartupListener Listener(Session.DisplayName());
  auto Program = Session.Start({QUARVEL_EXE}, {{"DESKTOP_STARTUP_ID", Id}});
  const auto Heard = Listener.Wait(1, kAppearTimeout);
  // Looked at as soon as the message is in: the window is up by then.
  bool ShownWhenHeard = false;
  for (Window W : xtest::FindWindows(Dpy, kMainCaption)) ShownWhenHeard |= xtest::IsShown(Dpy, W);
  const Window Main = xtest::WaitForWindow(Dpy, kMainCaption, kAppearTimeout);
  ASSERT_NE(Main, 0u) << Program->Stderr();
  ASSERT_EQ(Heard.size(), 1u);
  EXPECT_EQ(Heard[0].Type, "remove");
  EXPECT_EQ(Heard[0].Keys, (std::map<std::string, std::string>{{"ID", Id}})) << Heard[0].Text;
  EXPECT_TRUE(ShownWhenHeard) << "the launch ended before the window was up";
  EXPECT_EQ(xtest::TextProperty(Dpy, Main, "_NET_STARTUP_ID"), Id);
  // The group leader names the launch as well, as GTK's does.
  const std::vector<long> Leader = xtest::LongProperty(Dpy, Main, "WM_CLIENT_LEADER");
  ASSERT_EQ(Leader.size(), 1u);
  EXPECT_EQ(xtest::TextProperty(Dpy, static_cast<Window>(Leader[0]), "_NET_STARTUP_ID"), Id);

  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Main));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
  // The program has ended: all it sent is in.
  EXPECT_EQ(Listener.AllSent().size(), 1u) << "one remove only";
  EXPECT_EQ(Listener.Stray(), 0);
}

// On a desktop scaled to 192 dpi the main window keeps its size: the design
// gives it in pixels.
TEST_P(DesktopConventions, TheMainWindowKeepsItsSizeAt192Dpi) {
  xtest::XSession Session(Options());
  Display* Dpy = Session.Connection();
  const std::filesystem::path File = RunDirectory(std::string("dpi-") + GetParam().Name) + "/resources";
  std::ofstream(File) << "Xft.dpi: 192\n";
  Tool(Session, {"xrdb", "-merge", File.string()});
  auto Program = Session.Start({QUARVEL_EXE});
  const Window Main = xtest::WaitForWindow(Dpy, kMainCaption, kAppearTimeout);
  ASSERT_NE(Main, 0u) << Program->Stderr();
  WaitForPicture(Dpy, Main, 0xF0F0F0);
  EXPECT_EQ(xtest::FrameGeometry(Dpy, Main), kOuterFrame);
  ASSERT_TRUE(xtest::CloseViaWindowManager(Session, Main));
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(Sessions, DesktopConventions,
                         testing::Values(SessionCase{"openbox", "openbox"}, SessionCase{"no_wm", ""}),
                         [](const testing::TestParamInfo<SessionCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
