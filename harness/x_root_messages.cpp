/*
 * Keeps a connection of its own listening on the root window and answers two questions from what
 * it hears. Take() moves arrived client messages into one list that is never trimmed, and both
 * Heard() and Ping() search that list, so a message read while a ping waits is still there for a
 * later Heard(). Repeated calls to Heard() return the earlier messages again.
 */
#include "harness/x_root_messages.h"

#include <poll.h>

#include <algorithm>
#include <chrono>
#include <stdexcept>

namespace xtest {

RootListener::RootListener(const XSession& Session) {
  Dpy_ = Session.OpenConnection();
  if (Dpy_ == nullptr) throw std::runtime_error("RootListener: cannot open " + Session.DisplayName());
  XSelectInput(Dpy_, DefaultRootWindow(Dpy_), SubstructureNotifyMask);
  // Once this returns the server has taken the selection above, so a message another client sends
  // from then on is not missed.
  XSync(Dpy_, False);
}

RootListener::~RootListener() { XCloseDisplay(Dpy_); }

void RootListener::Take() {
  // XPending counts what has arrived without blocking, so XNextEvent never waits here. Other
  // substructure events are read and dropped.
  while (XPending(Dpy_) > 0) {
    XEvent Event;
    XNextEvent(Dpy_, &Event);
    if (Event.type == ClientMessage) Messages_.push_back(Event.xclient);
  }
}

std::vector<XClientMessageEvent> RootListener::Heard(const char* Type) {
  XSync(Dpy_, False);
  Take();
  const Atom Wanted = XInternAtom(Dpy_, Type, False);
  std::vector<XClientMessageEvent> Found;
  for (const XClientMessageEvent& Message : Messages_)
    if (Message.message_type == Wanted) Found.push_back(Message);
  return Found;
}

bool RootListener::Ping(Window Client, Milliseconds Timeout) {
  const Atom Protocols = XInternAtom(Dpy_, "WM_PROTOCOLS", False);
  const Atom PingAtom = XInternAtom(Dpy_, "_NET_WM_PING", False);
  // A stamp of our own in the time field tells our answer from a manager's.
  const long Stamp = NextStamp_++;
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Client;
  Event.xclient.message_type = Protocols;
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(PingAtom);
  Event.xclient.data.l[1] = Stamp;
  Event.xclient.data.l[2] = static_cast<long>(Client);
  // With an empty event mask the server delivers the event to the client that created the window,
  // whatever that client selected.
  XSendEvent(Dpy_, Client, False, NoEventMask, &Event);
  XFlush(Dpy_);
  // The stamp must match too: a late answer to ping 1 does not satisfy ping 2.
  const auto Answered = [&] {
    return std::any_of(Messages_.begin(), Messages_.end(), [&](const XClientMessageEvent& M) {
      return M.message_type == Protocols && M.format == 32 && static_cast<Atom>(M.data.l[0]) == PingAtom &&
             M.data.l[1] == Stamp && static_cast<Window>(M.data.l[2]) == Client;
    });
  };
  const auto Deadline = std::chrono::steady_clock::now() + Timeout;
  for (;;) {
    // Comes before poll, because Xlib may already have read the answer into its own queue, where
    // the socket no longer shows it.
    Take();
    if (Answered()) return true;
    const auto Left =
        std::chrono::duration_cast<Milliseconds>(Deadline - std::chrono::steady_clock::now()).count();
    if (Left <= 0) return false;
    pollfd Connection{ConnectionNumber(Dpy_), POLLIN, 0};
    poll(&Connection, 1, static_cast<int>(Left));
  }
}

}  // namespace xtest
