// The window's side of _NET_WM_SYNC_REQUEST; see frame_sync.h.
#include "platform/x11/frame_sync.h"

#include <X11/Xatom.h>
#include <X11/extensions/sync.h>

#include <algorithm>
#include <limits>

#include "platform/x11/atoms.h"
#include "platform/x11/properties.h"

namespace {

// The counters saturate here: the extended counter must only grow and be
// even once a frame is complete, and a manager may ask for any value.
constexpr std::int64_t kLargestEven = std::numeric_limits<std::int64_t>::max() - 1;

XSyncValue SyncValue(std::int64_t Value) {
  XSyncValue Result;
  XSyncIntsToValue(&Result, static_cast<unsigned>(Value & 0xFFFFFFFF), static_cast<int>(Value >> 32));
  return Result;
}

}  // namespace

TFrameSync::~TFrameSync() {
  if (!Attached()) return;
  XSyncDestroyCounter(Dpy_, Basic_);
  XSyncDestroyCounter(Dpy_, Extended_);
}

bool TFrameSync::Attach(Display* Dpy, Window W) {
  if (Attached()) return true;
  int EventBase = 0, ErrorBase = 0, Major = 0, Minor = 0;
  if (!XSyncQueryExtension(Dpy, &EventBase, &ErrorBase) || !XSyncInitialize(Dpy, &Major, &Minor)) return false;
  Dpy_ = Dpy;
  Value_ = 1;  // odd: nothing of the window is worth showing before its first paint
  Basic_ = XSyncCreateCounter(Dpy, SyncValue(0));
  Extended_ = XSyncCreateCounter(Dpy, SyncValue(Value_));
  SetLongProperty(Dpy, W, AtomsOf(Dpy).NetWmSyncRequestCounter, XA_CARDINAL,
                  {static_cast<long>(Basic_), static_cast<long>(Extended_)});
  return true;
}

void TFrameSync::Requested(const XClientMessageEvent& Request) {
  if (!Attached()) return;
  Asked_ = static_cast<std::int64_t>(static_cast<std::uint32_t>(Request.data.l[2])) |
           static_cast<std::int64_t>(Request.data.l[3]) << 32;
  Configured_ = false;
}

void TFrameSync::Configured(bool Exposes) {
  // Only the first configure after the request is the one it announced
  // (a manager's synthetic one may follow a real one).
  if (!Asked_ || Configured_) return;
  Configured_ = true;
  if (!Exposes) Finish(false);
}

void TFrameSync::BeginPaint() {
  // At the largest even value the counter stays: it cannot turn odd and
  // then even again without going back.
  if (Attached() && Value_ % 2 == 0 && Value_ < kLargestEven) SetExtended(Value_ + 1);
}

void TFrameSync::EndPaint() { Finish(true); }

void TFrameSync::Finish(bool Painted) {
  if (!Attached()) return;
  // A paint ends the frame it began: the counter is even again.
  std::int64_t Next = Painted ? Value_ + Value_ % 2 : Value_;
  if (Asked_ && Configured_) {
    // A request beyond the largest even value is answered with that value.
    const std::int64_t Asked = std::min(*Asked_, kLargestEven);
    XSyncSetCounter(Dpy_, Basic_, SyncValue(Asked));
    // The extended counter only grows, and keeps its parity: even once
    // the window has been painted, odd before its first paint. Neither
    // Asked nor Next is above kLargestEven, so the step to the right parity
    // stays in range.
    std::int64_t Answer = std::max(Next, Asked);
    if (Answer % 2 != Next % 2) Answer += Answer < kLargestEven ? 1 : -1;
    Next = Answer;
    Asked_.reset();
    Configured_ = false;
  }
  if (Next != Value_) SetExtended(Next);
  XFlush(Dpy_);
}

void TFrameSync::SetExtended(std::int64_t Value) {
  Value_ = Value;
  XSyncSetCounter(Dpy_, Extended_, SyncValue(Value));
}
