// The icon the real window carries: _NET_WM_ICON read back from the quarvel
// window on a private Xvfb holds the hicolor PNGs' pixels at each size it
// offers, after Xlib's and the server's 32-bit round trip: alone on the
// server, and managed by openbox, where the window is mapped and framed as
// on a desktop.
//
// Needs: Xvfb, openbox; the quarvel executable (QUARVEL). Does not: fake any
// part of X.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "icon_oracle.h"

using namespace std::chrono_literals;

namespace {

class WindowIcon : public testing::TestWithParam<std::string> {};

TEST_P(WindowIcon, IsTheHicolorPngOfEachSize) {
  xtest::XSession Session({.WindowManager = GetParam(), .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  std::unique_ptr<harness::Process> Program = Session.Start({QUARVEL});
  const Window Client = xtest::WaitForWindow(Dpy, "Logo Quarvel", 30s);
  ASSERT_NE(Client, 0u) << "no window; quarvel said: " << Program->Stderr();

  const std::vector<long> Items = xtest::LongProperty(Dpy, Client, "_NET_WM_ICON");
  EXPECT_EQ(DifferenceFromPngs(std::vector<unsigned long>(Items.begin(), Items.end())), "");

  xtest::SendDeleteWindow(Dpy, Client);
  EXPECT_EQ(Program->WaitForExit(30s), 0) << Program->Stderr();
}

INSTANTIATE_TEST_SUITE_P(, WindowIcon, testing::Values("", "openbox"), [](const auto& Info) {
  return Info.param.empty() ? std::string("NoWindowManager") : Info.param;
});

}  // namespace
