// The server's reports of the root's children; see frame_watch.h.
#include "harness/frame_watch.h"

namespace xtest {

FrameWatch::FrameWatch(Display* Dpy) : Dpy_(Dpy) {
  XSelectInput(Dpy_, DefaultRootWindow(Dpy_), SubstructureNotifyMask);
  // Waits until the server has handled the selection, so a window created or mapped after the
  // constructor returns is reported.
  XSync(Dpy_, False);
}

FrameWatch::~FrameWatch() { XSelectInput(Dpy_, DefaultRootWindow(Dpy_), NoEventMask); }

void FrameWatch::Read(const Rect& Wanted) {
  const Window Root = DefaultRootWindow(Dpy_);
  // XPending counts the events already here, so XNextEvent cannot block and Read() returns once
  // the queue is empty.
  while (XPending(Dpy_) > 0) {
    XEvent Event;
    XNextEvent(Dpy_, &Event);
    switch (Event.type) {
      case CreateNotify: {
        const XCreateWindowEvent& C = Event.xcreatewindow;
        if (C.parent == Root)
          Windows_[C.window] = {false, {C.x, C.y, C.width + 2 * C.border_width, C.height + 2 * C.border_width}};
        break;
      }
      case ConfigureNotify: {
        const XConfigureEvent& C = Event.xconfigure;
        if (C.event != Root) break;
        Shown& W = Windows_[C.window];
        // Width 100 with border 2 is kept as 104, the outer size Wanted is given in. While
        // unmapped, the place is only stored; the MapNotify case checks it.
        W.Place = {C.x, C.y, C.width + 2 * C.border_width, C.height + 2 * C.border_width};
        if (W.Mapped) Check(W.Place, Wanted);
        break;
      }
      case MapNotify:
        if (Event.xmap.event == Root) {
          Shown& W = Windows_[Event.xmap.window];
          W.Mapped = true;
          Check(W.Place, Wanted);
        }
        break;
      case UnmapNotify:
        if (Event.xunmap.event == Root) Windows_[Event.xunmap.window].Mapped = false;
        break;
      case DestroyNotify:
        // The server may give a destroyed window's id to a new one, which must not inherit the old
        // state.
        if (Event.xdestroywindow.event == Root) Windows_.erase(Event.xdestroywindow.window);
        break;
      default:
        break;
    }
  }
}

void FrameWatch::Check(const Rect& Seen, const Rect& Wanted) {
  if (!(Seen == Wanted)) Wrong_.push_back(Seen);
}

}  // namespace xtest
