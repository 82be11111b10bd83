// What the screen shows of a window against what the window holds. Under a
// compositing manager the two are apart: the manager copies the window's
// pixels to the screen when it hears that they changed, and one that
// misses a change keeps showing an older picture for good.
//
// Needs from the caller: a connection to the window's server. Does not:
// start or close anything; compare with a reference picture (the window
// tests do).
#pragma once

#include <X11/Xlib.h>

#include <cstdint>

#include "harness/wait.h"
#include "harness/x_capture.h"

namespace xtest {

enum class Shown {
  Same,             // the screen shows the window's own picture
  StaleBackground,  // the screen still shows nothing but the background colour
  Late,             // the screen still shows something else (an animation not yet over)
  NeverFinished,    // the window's own pixels never held a finished picture
};

struct ShownPicture {
  Shown Verdict = Shown::NeverFinished;
  Image Screen;  // what the screen showed last
};

// Waits up to DrawTimeout until the window's own pixels hold a finished
// picture (none of Background left, some black), then up to SettleTimeout
// until the screen shows the same.
ShownPicture WaitUntilShown(Display* Dpy, Window W, std::uint32_t Background, Milliseconds DrawTimeout,
                            Milliseconds SettleTimeout);

}  // namespace xtest
