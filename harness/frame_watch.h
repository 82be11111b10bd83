// Every place and size at which the server showed a top-level window, from
// its own reports: a direct connection selects SubstructureNotify on the
// root and records each configure and map of the root's children while
// they are mapped. What a user could have seen, not what a poll happened to
// catch.
//
// Needs from the caller: a connection of its own for the watch (its events
// are read here alone), one thread. Does not: tell whose window a frame is;
// a test that watches starts nothing else that maps a window meanwhile.
#pragma once

#include <X11/Xlib.h>

#include <map>
#include <vector>

#include "harness/x_windows.h"

namespace xtest {

class FrameWatch {
 public:
  explicit FrameWatch(Display* Dpy);
  ~FrameWatch();
  FrameWatch(const FrameWatch&) = delete;
  FrameWatch& operator=(const FrameWatch&) = delete;

  // Reads every report that has come; each shown geometry other than
  // Wanted (outer, border included) is kept.
  void Read(const Rect& Wanted);
  const std::vector<Rect>& Wrong() const { return Wrong_; }

 private:
  struct Shown {
    bool Mapped = false;
    Rect Place;
  };
  void Check(const Rect& Seen, const Rect& Wanted);

  Display* Dpy_;
  std::map<Window, Shown> Windows_;
  std::vector<Rect> Wrong_;
};

}  // namespace xtest
