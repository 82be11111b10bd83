// The error box's text on the clipboard as a user takes it: Ctrl+C or
// Ctrl+Insert in the box, read by another client while the program runs
// (as UTF8_STRING, STRING and TEXT), still there once the box has closed,
// and, with a clipboard manager running (xfsettingsd owns
// CLIPBOARD_MANAGER), after the program has ended.
//
// Needs: Xvfb, xfsettingsd (xfce4-settings), dbus-run-session, xdotool and
// the quarvel executable (QUARVEL_EXE).
#include <gtest/gtest.h>

#include <string>

#include "harness/scratch.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_selection.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "platform/framework/title_rules.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kHangGuard = 30s;

// What a Windows message box puts on the clipboard, lines ending as X's do.
std::string Copied(const std::string& Caption, const std::string& Message) {
  const std::string Line = "---------------------------\n";
  return Line + Caption + "\n" + Line + Message + "\n" + Line + "OK   \n" + Line;
}

struct CopyCase {
  const char* Name;
  const char* Keys;  // as xdotool names them
};

class ClipboardTest : public testing::TestWithParam<CopyCase> {};

TEST_P(ClipboardTest, BoxCopiedKeptAfterItClosesAndHandedToTheManager) {
  // No GLX: the program's first step fails and the box comes.
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {"-extension", "GLX"}});
  Display* Dpy = Session.Connection();
  // The manager on a session bus of its own (its settings store lives
  // there), with a home of its own.
  ScratchDirectory Home("quarvel-clipboard");
  auto Manager = Session.Start({"dbus-run-session", "--", "xfsettingsd", "--disable-wm-check"},
                               {{"HOME", Home.Path()}, {"XDG_CONFIG_HOME", Home.Path() + "/config"},
                                {"XDG_CACHE_HOME", Home.Path() + "/cache"}});
  const Atom ManagerSelection = xtest::AtomOf(Dpy, "CLIPBOARD_MANAGER");
  ASSERT_TRUE(xtest::WaitUntil([&] { return XGetSelectionOwner(Dpy, ManagerSelection) != None; }, kHangGuard))
      << "xfsettingsd did not take CLIPBOARD_MANAGER";

  auto Program = Session.Start({QUARVEL_EXE});
  const std::string Title = ApplicationTitle(QUARVEL_EXE);
  const Window Box = xtest::WaitForWindow(Dpy, Title, kHangGuard);
  ASSERT_NE(Box, 0u) << Program->Stderr();
  // With no manager the box takes the keyboard itself.
  ASSERT_TRUE(xtest::WaitUntil([&] {
    Window Focus = None;
    int Revert = 0;
    XGetInputFocus(Dpy, &Focus, &Revert);
    return Focus == Box;
  }, kHangGuard));

  const std::string Expected = Copied(Title, "ChoosePixelFormat failed 2000.");
  auto Key = Session.Start({"xdotool", "key", GetParam().Keys});
  ASSERT_EQ(Key->WaitForExit(kHangGuard), 0);
  // Offered in every text form; the message is ASCII, so STRING and TEXT
  // hold the same bytes.
  for (const char* Target : {"UTF8_STRING", "STRING", "TEXT"}) {
    std::optional<xtest::SelectionValue> Value;
    xtest::WaitUntil([&] { return (Value = xtest::ReadSelection(Dpy, "CLIPBOARD", Target, kHangGuard)).has_value(); },
                     kHangGuard);
    ASSERT_TRUE(Value) << Target;
    EXPECT_EQ(Value->Bytes, Expected) << Target;
  }

  // The box goes; the text stays while the program runs.
  auto Return = Session.Start({"xdotool", "key", "Return"});
  ASSERT_EQ(Return->WaitForExit(kHangGuard), 0);
  const Window Main = xtest::WaitForWindow(Dpy, "Logo Quarvel", kHangGuard);
  ASSERT_NE(Main, 0u) << Program->Stderr();
  const auto Kept = xtest::ReadSelection(Dpy, "CLIPBOARD", "UTF8_STRING", kHangGuard);
  ASSERT_TRUE(Kept);
  EXPECT_EQ(Kept->Bytes, Expected);

  // The program ends; the manager has the text.
  xtest::SendDeleteWindow(Dpy, Main);
  EXPECT_EQ(Program->WaitForExit(kHangGuard), 0) << Program->Stderr();
  const auto Saved = xtest::ReadSelection(Dpy, "CLIPBOARD", "UTF8_STRING", kHangGuard);
  ASSERT_TRUE(Saved) << "nothing on the clipboard after the program ended; " << Program->Stderr();
  EXPECT_EQ(Saved->Bytes, Expected);
  EXPECT_NE(XGetSelectionOwner(Dpy, xtest::AtomOf(Dpy, "CLIPBOARD")), None);
}

INSTANTIATE_TEST_SUITE_P(Keys, ClipboardTest,
                         testing::Values(CopyCase{"ctrl_c", "ctrl+c"}, CopyCase{"ctrl_insert", "ctrl+Insert"}),
                         [](const testing::TestParamInfo<CopyCase>& Info) { return Info.param.Name; });

}  // namespace
