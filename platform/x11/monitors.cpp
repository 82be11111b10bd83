// The screen's monitors; see monitors.h.
#include "platform/x11/monitors.h"

#include <X11/extensions/Xinerama.h>
#include <X11/extensions/Xrandr.h>

#include <algorithm>

#include "platform/x11/errors.h"
#include "platform/x11/placement.h"

namespace {

// Finds the monitors' rectangles on the root window and picks the one a place or a window belongs
// to. MonitorsOf asks RandR first, then Xinerama if that yields nothing, and falls back to the
// whole screen. MonitorFor chooses from that list by shared area, then by the pointer, and
// MonitorOfWindow hands it the window's outer frame. Nothing is cached here, so a changed layout
// shows at the next call.
std::vector<TRootRect> RandRMonitors(Display* Dpy) {
  std::vector<TRootRect> Found;
  int Event = 0, Error = 0, Major = 0, Minor = 0;
  // The monitor request came with RandR 1.5: 1.4 is turned away, 1.5 and 2.0 pass.
  if (!XRRQueryExtension(Dpy, &Event, &Error) || !XRRQueryVersion(Dpy, &Major, &Minor) ||
      (Major == 1 && Minor < 5) || Major < 1)
    return Found;
  int Count = 0;
  XRRMonitorInfo* Monitors = XRRGetMonitors(Dpy, DefaultRootWindow(Dpy), True, &Count);
  if (Monitors == nullptr) return Found;
  for (int I = 0; I < Count; ++I)
    if (Monitors[I].width > 0 && Monitors[I].height > 0)
      Found.push_back({Monitors[I].x, Monitors[I].y, Monitors[I].width, Monitors[I].height});
  XRRFreeMonitors(Monitors);
  return Found;
}

std::vector<TRootRect> XineramaMonitors(Display* Dpy) {
  std::vector<TRootRect> Found;
  int Event = 0, Error = 0;
  if (!XineramaQueryExtension(Dpy, &Event, &Error) || !XineramaIsActive(Dpy)) return Found;
  int Count = 0;
  XineramaScreenInfo* Screens = XineramaQueryScreens(Dpy, &Count);
  if (Screens == nullptr) return Found;
  for (int I = 0; I < Count; ++I)
    if (Screens[I].width > 0 && Screens[I].height > 0)
      Found.push_back({Screens[I].x_org, Screens[I].y_org, Screens[I].width, Screens[I].height});
  XFree(Screens);
  return Found;
}

// Shared area in pixels, 0 when the two only touch: spans 0 to 100 and 80 to 180 share a width of
// 20, but 0 to 100 and 100 to 200 share none.
long Overlap(const TRootRect& A, const TRootRect& B) {
  const long Width = std::min(A.X + A.Width, B.X + B.Width) - std::max(A.X, B.X);
  const long Height = std::min(A.Y + A.Height, B.Y + B.Height) - std::max(A.Y, B.Y);
  return Width > 0 && Height > 0 ? Width * Height : 0;
}

// The right and bottom edges are excluded, so a point on the border of two adjoining monitors
// belongs to one alone.
bool Holds(const TRootRect& Area, int X, int Y) {
  return X >= Area.X && X < Area.X + Area.Width && Y >= Area.Y && Y < Area.Y + Area.Height;
}

}  // namespace

std::vector<TRootRect> MonitorsOf(Display* Dpy) {
  TXErrorScope Errors(Dpy);
  std::vector<TRootRect> Found = RandRMonitors(Dpy);
  if (Found.empty()) Found = XineramaMonitors(Dpy);
  Errors.Take();  // a server that refuses the question has no monitors to tell
  if (Found.empty()) {
    const int ScreenNumber = DefaultScreen(Dpy);
    Found.push_back({0, 0, DisplayWidth(Dpy, ScreenNumber), DisplayHeight(Dpy, ScreenNumber)});
  }
  return Found;
}

TRootRect MonitorFor(Display* Dpy, const TRootRect& Place) {
  const std::vector<TRootRect> Monitors = MonitorsOf(Dpy);
  const TRootRect* Best = nullptr;
  long Most = 0;
  for (const TRootRect& Monitor : Monitors) {
    // Strictly greater, so on a tie the earlier monitor wins, and an empty Place matches none and
    // falls through to the pointer.
    if (const long Shared = Overlap(Monitor, Place); Shared > Most) {
      Most = Shared;
      Best = &Monitor;
    }
  }
  if (Best != nullptr) return *Best;
  Window Root = None, Child = None;
  int X = 0, Y = 0, WindowX = 0, WindowY = 0;
  unsigned Buttons = 0;
  if (XQueryPointer(Dpy, DefaultRootWindow(Dpy), &Root, &Child, &X, &Y, &WindowX, &WindowY, &Buttons))
    for (const TRootRect& Monitor : Monitors)
      if (Holds(Monitor, X, Y)) return Monitor;
  // The list has at least one entry, as MonitorsOf adds the whole screen to an empty one.
  return Monitors.front();
}

TRootRect MonitorOfWindow(Display* Dpy, Window W) {
  TRootRect Place;
  if (W != None && !OuterFrameOf(Dpy, W, Place)) Place = {};
  return MonitorFor(Dpy, Place);
}
