// Internal to platform/: the window's side of _NET_WM_SYNC_REQUEST, with
// the extended counter as GTK keeps it. A compositing manager that reads
// the extended counter (mutter) takes no picture of the window while the
// counter is odd, and takes a fresh one once it turns even.
//
// Why: mutter subtracts a window's damage on one X connection without a
// round trip and reads the window's picture on another, so a paint that
// lands between the two, inside an area already reported damaged by the
// erase before it, is never reported: mutter keeps the erase on the screen
// for good. Framed by the counter, the erase and the paint reach mutter as
// one update. The counter is odd from the window's creation until its
// first paint has ended, from an unmap until the paint after, and from
// the erase before each paint until the paint has ended.
//
// A manager that asks for a sync before a resize (any that lists the
// protocol, during a drag) hears the value it asked for once the window
// has painted at its new size, on the counter it said it reads: the
// extended one when the request's last field is set, the basic one
// otherwise. The SYNC extension is asked for once per connection.
//
// Needs from the caller: an open Display, one thread; Attach before the
// window is mapped, BeginPaint before anything of the window is erased or
// exposed on purpose, EndPaint after each paint. Does not: paint, or ask
// for a paint; a server without the SYNC extension leaves the window as it
// would be without it.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>

class TFrameSync {
 public:
  TFrameSync() = default;
  ~TFrameSync();
  TFrameSync(const TFrameSync&) = delete;
  TFrameSync& operator=(const TFrameSync&) = delete;

  // Makes the two counters and lists them on W. False, and nothing made,
  // when the server has no SYNC extension: W must not then offer the
  // protocol.
  bool Attach(Display* Dpy, Window W);
  bool Attached() const { return Extended_ != None; }

  // A manager's _NET_WM_SYNC_REQUEST: the value the counters are to reach
  // once the window has answered the configure that follows.
  void Requested(const XClientMessageEvent& Request);
  // The configure that followed has come. One that exposes the window is
  // answered by the paint it brings; one that does not is answered now.
  void Configured(bool Exposes);

  // Nothing of the window is worth showing until the next EndPaint.
  void BeginPaint();
  // The paint is on the server (flushed by the caller's drawing): the frame
  // is complete, and a configured request is answered.
  void EndPaint();

 private:
  void Finish(bool Painted);
  void SetExtended(std::int64_t Value);

  Display* Dpy_ = nullptr;
  XID Basic_ = None;
  XID Extended_ = None;
  std::int64_t Value_ = 0;  // the extended counter's, as last set
  std::optional<std::int64_t> Asked_;  // a pending request's value
  bool AskedExtended_ = false;         // for the extended counter, not the basic one
  bool Configured_ = false;            // and its configure has come
};
