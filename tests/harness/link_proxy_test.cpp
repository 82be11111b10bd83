// The slow and breaking X link the window tests run the program through.
#include "harness/link_proxy.h"

#include <X11/Xlib.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>

#include <chrono>

#include "harness/x_session.h"

namespace {

using namespace std::chrono_literals;

// Each round trip crosses the proxy twice, and each crossing is held.
TEST(LinkProxy, HoldsEveryRoundTripForTheDelayEachWay) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  for (const auto Delay : {0ms, 40ms}) {
    SCOPED_TRACE(Delay.count());
    xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = Delay, .CutAfter = std::nullopt});
    Display* Dpy = XOpenDisplay(Proxy.Address().c_str());
    ASSERT_NE(Dpy, nullptr);
    const auto Start = std::chrono::steady_clock::now();
    for (int I = 0; I < 5; ++I) XSync(Dpy, False);
    const auto Took = std::chrono::steady_clock::now() - Start;
    // Never sooner than the link allows: a lower bound the proxy keeps on
    // any machine, however busy.
    EXPECT_GE(Took, 5 * 2 * Delay);
    EXPECT_EQ(Proxy.Connections(), 1);
    EXPECT_GT(Proxy.ClientBytes(), 0u);
    XCloseDisplay(Dpy);
  }
}

// A cut inside the connection's set-up leaves the client without a
// display; one after it breaks the next request.
TEST(LinkProxy, CutsTheLinkAfterTheBytesGiven) {
  xtest::XSession Session({.WindowManager = "", .ServerArgs = {}});
  {
    xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = {}, .CutAfter = 6});
    EXPECT_EQ(XOpenDisplay(Proxy.Address().c_str()), nullptr);
    EXPECT_EQ(Proxy.ClientBytes(), 6u);
  }
  std::size_t SetUp = 0;
  {
    xtest::TLinkProxy Proxy(Session.DisplayName(), {});
    Display* Dpy = XOpenDisplay(Proxy.Address().c_str());
    ASSERT_NE(Dpy, nullptr);
    XSync(Dpy, False);
    SetUp = Proxy.ClientBytes();
    XCloseDisplay(Dpy);
  }
  // One byte more lets the same set-up and its round trip through; the
  // next request is cut inside.
  xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = {}, .CutAfter = SetUp + 1});
  Display* Dpy = XOpenDisplay(Proxy.Address().c_str());
  ASSERT_NE(Dpy, nullptr);
  XSync(Dpy, False);
  XNoOp(Dpy);
  XFlush(Dpy);
  // The proxy closes the client's end: the socket reads end of file.
  pollfd Link{ConnectionNumber(Dpy), POLLIN, 0};
  ASSERT_EQ(poll(&Link, 1, 10000), 1);
  char Byte = 0;
  EXPECT_EQ(recv(Link.fd, &Byte, 1, MSG_PEEK), 0);
  EXPECT_EQ(Proxy.ClientBytes(), SetUp + 1);
  // Not closed: Xlib would end the test on the broken connection.
}

}  // namespace
