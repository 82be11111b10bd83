// Messages through a test server's root window, heard as the window manager
// (or anyone selecting SubstructureNotify on the root) hears them: what a
// program asks of the desktop, and a ping round trip to a program's window,
// whose answer shows that the program has handled every event sent to it
// before the ping.
//
// Needs from the caller: a session; the listener made before the
// messages it is to hear are sent. Does not: answer any message, or select
// SubstructureRedirect (a manager may hold it).
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "harness/wait.h"
#include "harness/x_session.h"

namespace xtest {

class RootListener {
 public:
  explicit RootListener(const XSession& Session);
  ~RootListener();
  RootListener(const RootListener&) = delete;
  RootListener& operator=(const RootListener&) = delete;

  // Every ClientMessage of Type sent to the root so far, after a round
  // trip: every message the server took before this call is in. The caller
  // makes sure the sender's own requests have reached the server (XSync on
  // its connection, or the sender's answer to something later).
  std::vector<XClientMessageEvent> Heard(const char* Type);

  // Sends _NET_WM_PING to Client and waits for the program's answer on the
  // root. Whether it came within Timeout: when it did, the program has
  // handled every event the server queued for it before the ping (the
  // events of every request the server had taken by then, from any client).
  bool Ping(Window Client, Milliseconds Timeout);

 private:
  void Take();

  Display* Dpy_ = nullptr;
  std::vector<XClientMessageEvent> Messages_;
  long NextStamp_ = 1;
};

}  // namespace xtest
