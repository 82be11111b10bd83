// The server's time and the activation asked with it, against a private
// Xvfb: the answer is told from other property changes, and the activation
// reaches the root as a manager hears it.
#include <gtest/gtest.h>

#include "platform/x11/server_time.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include "harness/x_root_messages.h"
#include "harness/x_session.h"

namespace {

// Checks a timestamp round trip and the activation message that carries such a time. One server
// session is shared by the suite, while each test opens its own connection and window, and closing
// the connection also destroys that window. The time test reads property events back on the same
// connection that caused them; the activation test watches the root through a separate listener.
class ServerTime : public testing::Test {
 protected:
  static void SetUpTestSuite() { Session = new xtest::XSession({.WindowManager = "", .ServerArgs = {}}); }
  static void TearDownTestSuite() { delete Session; }

  void SetUp() override {
    Dpy = XOpenDisplay(Session->DisplayName().c_str());
    ASSERT_NE(Dpy, nullptr);
    W = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 10, 10, 0, 0, 0);
    // Must come before any property change, since the server reports changes only to clients that
    // have already selected them.
    XSelectInput(Dpy, W, PropertyChangeMask);
  }
  void TearDown() override {
    if (Dpy) XCloseDisplay(Dpy);
  }

  // Flushes pending requests, then blocks until a property event for W arrives, so call it once
  // per expected change.
  XEvent NextPropertyEvent() {
    XEvent Event{};
    XWindowEvent(Dpy, W, PropertyChangeMask, &Event);
    return Event;
  }

  static inline xtest::XSession* Session = nullptr;
  Display* Dpy = nullptr;
  Window W = 0;
};

TEST_F(ServerTime, IsTheAnswersTimeAndNoOtherEvents) {
  const unsigned char Name[] = "x";
  XChangeProperty(Dpy, W, XA_WM_NAME, XA_STRING, 8, PropModeReplace, Name, 1);
  AskServerTime(Dpy, W);
  AskServerTime(Dpy, W);
  // The server handles one connection's requests in order, so the WM_NAME change comes out ahead
  // of both answers.
  const XEvent Other = NextPropertyEvent();
  EXPECT_FALSE(ServerTimeIn(Dpy, Other)) << "a change to WM_NAME";
  XEvent Message{};
  Message.type = ClientMessage;
  Message.xclient.window = W;
  EXPECT_FALSE(ServerTimeIn(Dpy, Message)) << "a client message";

  const XEvent First = NextPropertyEvent();
  const XEvent Second = NextPropertyEvent();
  const auto Earlier = ServerTimeIn(Dpy, First);
  const auto Later = ServerTimeIn(Dpy, Second);
  ASSERT_TRUE(Earlier && Later);
  EXPECT_EQ(*Earlier, First.xproperty.time);
  EXPECT_NE(*Earlier, static_cast<Time>(CurrentTime));
  // Server time counts in milliseconds, so two quick answers may carry the same value.
  EXPECT_GE(*Later, *Earlier);
}

TEST_F(ServerTime, ActivationReachesTheRootAsAnApplicationsRequest) {
  xtest::RootListener Root(*Session);
  const Window Other = XCreateSimpleWindow(Dpy, DefaultRootWindow(Dpy), 0, 0, 10, 10, 0, 0, 0);
  const struct {
    const char* Name;
    Window Current;
    long Said;  // the window named as having the focus
  } Cases[] = {
      {"another window has the focus", Other, static_cast<long>(Other)},
      {"the pointer's root has it", PointerRoot, static_cast<long>(None)},
      {"no window has it", None, static_cast<long>(None)},
  };
  // Raised before each use, giving 1001, 1002 and 1003, so a message from an earlier case cannot
  // match.
  Time When = 1000;
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const std::size_t Before = Root.Heard("_NET_ACTIVE_WINDOW").size();
    AskForActivation(Dpy, W, ++When, Case.Current);
    // Returns only after the server has processed the request, so the message is already sent when
    // the listener is read.
    XSync(Dpy, False);
    const auto Heard = Root.Heard("_NET_ACTIVE_WINDOW");
    ASSERT_EQ(Heard.size(), Before + 1);
    const XClientMessageEvent& Message = Heard.back();
    EXPECT_EQ(Message.window, W);
    EXPECT_EQ(Message.format, 32);
    EXPECT_EQ(Message.data.l[0], 1);
    EXPECT_EQ(Message.data.l[1], static_cast<long>(When));
    // PointerRoot is 1, not a window id, so it must be sent as None, which is 0.
    EXPECT_EQ(Message.data.l[2], Case.Said);
  }
}

}  // namespace
