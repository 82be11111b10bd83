// Internal to platform/: the one wait of every event loop on the
// application's display (the application's and the error box's), which
// gives the placements their looks while the queue is dry, serves the
// program's other connections (a D-Bus connection, a GLib main context)
// while it waits, and lets the parts of the layer that own windows of their
// own (the clipboard) take those windows' events before any loop sees them.
//
// Needs from the caller: an open Display, one thread. Does not: dispatch
// events to windows, or wait for anything but the connection, the
// placements' deadlines and the sources added.
#pragma once

#include <X11/Xlib.h>
#include <poll.h>

#include <cstddef>
#include <vector>

// Returns the next event that no filter took. While the queue is dry it
// settles every placement on the display, serves every wait source and,
// where one is waiting for something, waits on the connection no longer
// than its deadline. A connection lost ends the program through Xlib's I/O
// error handler, as in XNextEvent.
void NextEvent(Display* Dpy, XEvent& Event);

// Something else the loop waits on while the X queue is dry.
class TWaitSource {
 public:
  virtual ~TWaitSource() = default;
  // Before the wait: appends the descriptors to watch to Fds and says how
  // long the wait may last at most, in milliseconds (-1: no limit, 0: it
  // has work now).
  virtual int Prepare(std::vector<pollfd>& Fds) = 0;
  // After the wait: Fds[First] onwards, as many as Prepare added, with what
  // poll found. May make X requests.
  virtual void Dispatch(const std::vector<pollfd>& Fds, std::size_t First) = 0;
};
// Sources are served in the order added; a source removes itself before it
// goes (also from inside a Dispatch), and one removed is not served again.
void AddWaitSource(TWaitSource& Source);
void RemoveWaitSource(TWaitSource& Source);

// Takes the events of a window its owner serves itself; true when it took
// Event, which then reaches no loop.
using TEventFilter = bool (*)(Display* Dpy, XEvent& Event);
void AddEventFilter(TEventFilter Filter);
