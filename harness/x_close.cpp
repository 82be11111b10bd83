/*
 * Sends close requests and other WM_PROTOCOLS messages to a client window. CloseViaWindowManager
 * first asks WindowManagerSupports whether the manager takes the request; if so it runs wmctrl,
 * otherwise the client gets the message directly.
 */
#include "harness/x_close.h"

#include "harness/x_windows.h"

#include <algorithm>
#include <cstdio>

namespace xtest {

bool WindowManagerSupports(Display* Dpy, const char* Feature) {
  const Window Root = DefaultRootWindow(Dpy);
  const auto Check = LongProperty(Dpy, Root, "_NET_SUPPORTING_WM_CHECK");
  if (Check.empty()) return false;
  // The window named on the root must name itself too: a manager that died can leave the root's
  // property behind, pointing at a window that is gone.
  const auto Self = LongProperty(Dpy, static_cast<Window>(Check[0]), "_NET_SUPPORTING_WM_CHECK");
  if (Self.empty() || Self[0] != Check[0]) return false;
  const auto Supported = LongProperty(Dpy, Root, "_NET_SUPPORTED");
  return std::find(Supported.begin(), Supported.end(), static_cast<long>(AtomOf(Dpy, Feature))) !=
         Supported.end();
}

bool CloseViaWindowManager(const XSession& Session, Window Client) {
  if (!WindowManagerSupports(Session.Connection(), "_NET_CLOSE_WINDOW")) {
    SendDeleteWindow(Session.Connection(), Client);
    return true;
  }
  char Id[32];
  std::snprintf(Id, sizeof Id, "0x%lx", Client);
  // With -i, wmctrl takes Id as a window number, not as a title to match.
  auto Wmctrl = Session.Start({"wmctrl", "-i", "-c", Id});
  // True means wmctrl ended with status 0 in time, not that the window closed.
  return Wmctrl->WaitForExit(Milliseconds(10000)) == 0;
}

void SendDeleteWindow(Display* Dpy, Window Client) { SendProtocolMessage(Dpy, Client, "WM_DELETE_WINDOW", {0, 0, 0}); }

void SendProtocolMessage(Display* Dpy, Window Client, const char* Protocol, const long (&Rest)[3]) {
  XEvent Event{};
  Event.xclient.type = ClientMessage;
  Event.xclient.window = Client;
  Event.xclient.message_type = AtomOf(Dpy, "WM_PROTOCOLS");
  Event.xclient.format = 32;
  Event.xclient.data.l[0] = static_cast<long>(AtomOf(Dpy, Protocol));
  Event.xclient.data.l[1] = CurrentTime;
  for (int I = 0; I < 3; ++I) Event.xclient.data.l[2 + I] = Rest[I];
  XSendEvent(Dpy, Client, False, NoEventMask, &Event);
  XSync(Dpy, False);
}

}  // namespace xtest
