/*
 * Starts the error box demo as a child process in an X session and checks it from outside. Open
 * has to follow construction: it parses the layout the demo prints and finds the box's window,
 * which WaitForFocus and ExpectCentredIn then query. Finish waits for the demo's closing window, a
 * sign that the box has returned, then dismisses it and checks the exit code and output. Waits are
 * bounded by Patience, and failures are reported through gtest.
 */
#include "error_box_x_fixture.h"

#include <X11/Xlib.h>

#include <cstdio>
#include <cstdlib>
#include <sstream>

#include "harness/x_close.h"

namespace error_box_x {

namespace {

const char* const DoneWindow = "errorbox demo done";

}  // namespace

std::string Hex(Window W) {
  char Text[32];
  std::snprintf(Text, sizeof Text, "0x%lx", W);
  return Text;
}

bool Contains(const std::string& Text, const std::string& Part) {
  return Text.find(Part) != std::string::npos;
}

void Tool(const XSession& Session, const std::vector<std::string>& Argv) {
  auto P = Session.Start(Argv);
  ASSERT_EQ(P->WaitForExit(Patience), 0) << Argv[0] << " " << Argv[1] << ": " << P->Stderr();
}

BoxRun::BoxRun(const XSession& Session, std::string Caption, const std::string& Message,
               std::vector<std::string> Extra, Process::EnvChanges Env)
    : Session_(Session), Caption_(std::move(Caption)) {
  std::vector<std::string> Argv = {ERRORBOX_DEMO, Caption_, Message};
  Argv.insert(Argv.end(), Extra.begin(), Extra.end());
  // Read only by sanitizer builds.
  Env.push_back({"LSAN_OPTIONS", "suppressions=" ERRORBOX_LSAN_SUPPRESSIONS});
  Demo = Session.Start(Argv, std::move(Env));
}

void BoxRun::Open(bool WithOwner) {
  ASSERT_TRUE(xtest::WaitUntil(
      [&] {
        const std::string Out = Demo->Stdout();
        return Contains(Out, "layout") && (!WithOwner || Contains(Out, "owner "));
      },
      Patience))
      << Demo->Stderr();
  std::istringstream Out(Demo->Stdout());
  std::string Word;
  // Word swallows the label before each group of numbers, unchecked, so the demo must print the
  // groups in exactly this order.
  Out >> Word >> Layout.Width >> Layout.Height >> Word >> Layout.ButtonX >> Layout.ButtonY >>
      Layout.ButtonWidth >> Layout.ButtonHeight >> Word >> Layout.IconX >> Layout.IconY >> Layout.IconSize >> Word >> Layout.TextX >>
      Layout.TextY >> Layout.TextWidth >> Layout.TextHeight >> Word >> Layout.Lines;
  ASSERT_GT(Layout.Width, 0) << Demo->Stdout();
  if (WithOwner) {
    std::string Id;
    Out >> Word >> Id;
    ASSERT_EQ(Word, "owner");
    // Base 16 also accepts a 0x prefix, so "0x1a" gives 26.
    Owner = std::stoul(Id, nullptr, 16);
  }
  // The first getline yields only the rest of the line the extractions stopped in. Dropping five
  // characters turns "text Error in" into "Error in".
  for (std::string Line; std::getline(Out, Line);)
    if (Line.starts_with("text ")) Layout.Text.push_back(Line.substr(5));
  Box = xtest::WaitForWindow(Dpy(), Caption_, Patience);
  ASSERT_NE(Box, 0u) << "no window captioned " << Caption_ << "\n" << Demo->Stderr();
}

void BoxRun::WaitForFocus() const {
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

void BoxRun::WaitUntilReturned() {
  const bool Returned =
      xtest::WaitUntil([&] { return !xtest::FindWindows(Dpy(), DoneWindow).empty(); }, Patience);
  ASSERT_TRUE(Returned) << "the box did not return\n" << Demo->Stdout() << Demo->Stderr();
  // Not fatal, so Finish still goes on to close the demo.
  EXPECT_TRUE(xtest::FindWindows(Dpy(), Caption_).empty()) << "the box window still exists";
}

std::string BoxRun::Close() {
  for (Window Done : xtest::FindWindows(Dpy(), DoneWindow)) xtest::SendDeleteWindow(Dpy(), Done);
  EXPECT_EQ(Demo->WaitForExit(Patience), 0) << Demo->Stderr();
  // Read after the exit, when the demo can print no more.
  const std::string Out = Demo->Stdout();
  EXPECT_TRUE(Contains(Out, "returned\nerrors 0\n")) << Out << Demo->Stderr();
  EXPECT_FALSE(Contains(Out, "stray")) << Out;
  return Out;
}

std::string BoxRun::Finish() {
  WaitUntilReturned();
  // Without the closing window there is nothing to dismiss, and Close would only wait out Patience
  // again.
  if (::testing::Test::HasFatalFailure()) return Demo->Stdout();
  return Close();
}

xtest::Rect ExpectCentredIn(const BoxRun& Run, const xtest::Rect& Area) {
  // Twice the distance between the centres, which keeps odd sizes in integers. A frame 301 wide in
  // an area 1024 wide gives 1 at offset 361 or 362 and passes; at 363 it gives 3 and fails.
  const auto OffX = [&](const xtest::Rect& F) { return std::abs(2 * (F.X - Area.X) + F.Width - Area.Width); };
  const auto OffY = [&](const xtest::Rect& F) { return std::abs(2 * (F.Y - Area.Y) + F.Height - Area.Height); };
  xtest::Rect Frame;
  // The result is ignored because the checks below judge the last frame measured and print its
  // numbers.
  xtest::WaitUntil(
      [&] {
        Frame = xtest::FrameGeometry(Run.Dpy(), Run.Box);
        return OffX(Frame) <= 1 && OffY(Frame) <= 1;
      },
      Patience);
  EXPECT_LE(OffX(Frame), 1) << "frame x " << Frame.X << " width " << Frame.Width << " in " << Area.X << "+"
                            << Area.Width;
  EXPECT_LE(OffY(Frame), 1) << "frame y " << Frame.Y << " height " << Frame.Height << " in " << Area.Y << "+"
                            << Area.Height;
  return Frame;
}

std::string SessionCaseName(const ::testing::TestParamInfo<SessionCase>& Info) {
  return Info.param.Name;
}

// Runs each ErrorBox test under openbox and again without a window manager. gtest allows only
// letters, digits and underscores in these names.
INSTANTIATE_TEST_SUITE_P(Sessions, ErrorBox,
                         ::testing::Values(SessionCase{"openbox", "openbox"}, SessionCase{"no_wm", ""}),
                         SessionCaseName);

}  // namespace error_box_x
