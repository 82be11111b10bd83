// The server's time and the activation asked with it; see server_time.h.
#include "platform/x11/server_time.h"

#include <X11/Xatom.h>

#include "platform/x11/atoms.h"

void AskServerTime(Display* Dpy, Window W) {
  // Appending nothing changes nothing, yet the server reports the change.
  XChangeProperty(Dpy, W, AtomsOf(Dpy).QuarvelTimestamp, XA_STRING, 8, PropModeAppend, nullptr, 0);
}

std::optional<Time> ServerTimeIn(Display* Dpy, const XEvent& Event) {
  if (Event.type != PropertyNotify || Event.xproperty.atom != AtomsOf(Dpy).QuarvelTimestamp) return std::nullopt;
  return Event.xproperty.time;
}

void AskForActivation(Display* Dpy, Window W, Time When, Window Current) {
  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = W;
  Message.xclient.message_type = AtomsOf(Dpy).NetActiveWindow;
  Message.xclient.format = 32;
  Message.xclient.data.l[0] = 1;  // from an application
  Message.xclient.data.l[1] = static_cast<long>(When);
  Message.xclient.data.l[2] = static_cast<long>(Current > PointerRoot ? Current : None);
  // Our windows live on the default screen, whose root the manager watches.
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &Message);
  XFlush(Dpy);
}
