// The connection lost at any point of the program's start, OpenGL's set-up
// included: the harness's loopback proxy cuts the client-to-server stream
// after N bytes, for N across the start. Whatever N, the program ends with
// status 1 and one line: that the display could not be opened (a cut before
// Xlib's handshake ended), or that the connection was lost. Mesa's GLX
// faults when its set-up's replies never come (a bare GLX program dies of
// SIGSEGV there); the program must not.
//
// Needs: Xvfb; the quarvel executable (QUARVEL_EXE).
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "harness/link_proxy.h"
#include "harness/window_test_support.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "platform/framework/form.h"

namespace {

using namespace window_test;

// The client-to-server bytes of an uncut start: once the program's hidden
// 1x1 leader was created (OpenGL's set-up comes next, before the form's
// window is made), and once its picture was on.
struct TStartBytes {
  std::size_t AtLeader = 0;
  std::size_t AtPicture = 0;
};

TStartBytes MeasureStart(const xtest::XSession& Session) {
  Display* Dpy = Session.Connection();
  xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = {}, .CutAfter = std::nullopt});
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  XSync(Dpy, False);
  auto Program = Session.Start({QUARVEL_EXE}, {{"DISPLAY", Proxy.Address()}});
  TStartBytes Bytes;
  // The proxy has passed the create request on before the server reports
  // it, so the count read after the report is at or past the request (the
  // proxy counts a chunk once it has written it: not 0 once it has).
  bool Created = false;
  EXPECT_TRUE(xtest::WaitUntil(
      [&] {
        while (XPending(Dpy) > 0) {
          XEvent Event;
          XNextEvent(Dpy, &Event);
          Created = Created || (Event.type == CreateNotify && Event.xcreatewindow.width == 1);
        }
        if (Created) Bytes.AtLeader = Proxy.ClientBytes();
        return Bytes.AtLeader != 0 || !Program->Running();
      },
      kAppearTimeout))
      << Program->Stderr();
  XSelectInput(Dpy, DefaultRootWindow(Dpy), NoEventMask);
  const Window Client = xtest::WaitForWindow(Dpy, "Logo Quarvel", kAppearTimeout);
  EXPECT_NE(Client, 0u) << Program->Stderr();
  if (Client != 0) {
    WaitForPicture(Dpy, Client, clBtnFace);
    Bytes.AtPicture = Proxy.ClientBytes();
    xtest::SendDeleteWindow(Dpy, Client);
  }
  EXPECT_EQ(Program->WaitForExit(kExitTimeout), 0) << Program->Stderr();
  return Bytes;
}

// The bytes after the leader's creation that OpenGL's set-up takes, and
// some to spare: its GLX queries and the client's GLX information.
constexpr std::size_t kSetUp = 1024;

TEST(LostLink, TheConnectionCutAnywhereInTheStartEndsWithOneLine) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  const TStartBytes Start = MeasureStart(Session);
  ASSERT_GT(Start.AtLeader, 0u);
  ASSERT_GT(Start.AtPicture, Start.AtLeader + kSetUp);
  // Every 4 bytes from the leader's creation through OpenGL's set-up (a
  // reply lost there is where Mesa faults: a span of about 16 bytes), and
  // 32 points spread over the rest of the start each side of it (the
  // handshake, the atoms, the window's properties, the context, the first
  // paint).
  std::vector<std::size_t> Cuts;
  for (int K = 0; K < 16; ++K) Cuts.push_back(Start.AtLeader * K / 16);
  for (std::size_t N = Start.AtLeader; N < Start.AtLeader + kSetUp; N += 4) Cuts.push_back(N);
  const std::size_t Rest = Start.AtPicture - Start.AtLeader - kSetUp;
  for (std::size_t K = 0; K < 32; ++K) Cuts.push_back(Start.AtLeader + kSetUp + Rest * K / 32);

  int Failures = 0;
  for (const std::size_t N : Cuts) {
    xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = {}, .CutAfter = N});
    auto Program = Session.Start({QUARVEL_EXE}, {{"DISPLAY", Proxy.Address()}});
    const std::optional<int> Ended = Program->WaitForExit(kExitTimeout);
    const std::string Said = Program->Stderr();
    const std::string Lost = "quarvel: lost the connection to the X server \"" + Proxy.Address() + "\"\n";
    const std::string Unopened = "quarvel: cannot open display \"" + Proxy.Address() + "\"\n";
    const bool Right = Ended == 1 && (Said == Lost || Said.ends_with(Unopened));
    EXPECT_TRUE(Right) << "cut after " << N << " of " << Start.AtPicture << " bytes: status "
                       << (Ended ? std::to_string(*Ended) : "none (still running)") << ", stderr:\n"
                       << Said;
    // One failure says what a hundred would; the rest take time.
    if (!Right && ++Failures == 5) break;
  }
}

}  // namespace
