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
  // A cut well past the set-up (a connection's set-up is a few hundred
  // bytes, and not the same each time): the connection opens, then breaks
  // inside the requests that follow, exactly at the byte given. They are
  // written to the socket here, not through Xlib, which would end the test
  // as the link breaks.
  constexpr std::size_t kCut = 4000;
  xtest::TLinkProxy Proxy(Session.DisplayName(), {.Delay = {}, .CutAfter = kCut});
  Display* Dpy = XOpenDisplay(Proxy.Address().c_str());
  ASSERT_NE(Dpy, nullptr);
  XSync(Dpy, False);
  ASSERT_LT(Proxy.ClientBytes(), kCut);
  const int Fd = ConnectionNumber(Dpy);
  const unsigned char NoOperation[4] = {127, 0, 1, 0};  // NoOperation, one 4-byte unit, LSB first
  for (std::size_t Sent = Proxy.ClientBytes(); Sent <= kCut; Sent += sizeof NoOperation)
    ASSERT_EQ(send(Fd, NoOperation, sizeof NoOperation, MSG_NOSIGNAL), static_cast<ssize_t>(sizeof NoOperation));
  // The proxy closes the client's end: the socket reads end of file.
  pollfd Link{Fd, POLLIN, 0};
  ASSERT_EQ(poll(&Link, 1, 10000), 1);
  char Byte = 0;
  EXPECT_EQ(recv(Fd, &Byte, 1, MSG_PEEK), 0);
  EXPECT_EQ(Proxy.ClientBytes(), kCut);
  // Not closed: Xlib would end the test on the broken connection.
}

}  // namespace
