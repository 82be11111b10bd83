// The event loop's wait; see event_loop.h.
#include "platform/x11/event_loop.h"

#include <poll.h>

#include <algorithm>
#include <chrono>

#include "platform/x11/placement.h"

void NextEvent(Display* Dpy, XEvent& Event) {
  using Clock = std::chrono::steady_clock;
  for (;;) {
    // XPending flushes what we asked and reads what has come.
    if (XPending(Dpy) > 0) {
      XNextEvent(Dpy, &Event);
      return;
    }
    const Clock::time_point Wake = SettlePlacements(Dpy);
    // Settling may have asked the server, and its answers may be in.
    if (XPending(Dpy) > 0) continue;
    int Timeout = -1;
    if (Wake != Clock::time_point::max()) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Wake - Clock::now());
      Timeout = static_cast<int>(std::max<long long>(0, Left.count()));
    }
    pollfd Connection{ConnectionNumber(Dpy), POLLIN, 0};
    poll(&Connection, 1, Timeout);
  }
}
