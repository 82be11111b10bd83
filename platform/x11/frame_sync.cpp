// The window's side of _NET_WM_SYNC_REQUEST; see frame_sync.h.
#include "platform/x11/frame_sync.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <xcb/sync.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/x11/atoms.h"
#include "platform/x11/per_display.h"
#include "platform/x11/properties.h"

namespace {

// Whether each connection's server counts, asked once per connection: the
// version handshake is a round trip every window would otherwise pay.
std::vector<std::pair<Display*, bool>>& Servers() {
  static std::vector<std::pair<Display*, bool>> Known;
  return Known;
}

void Forget(Display* Dpy) {
  std::erase_if(Servers(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
}

bool ServerCounts(Display* Dpy) {
  auto& Known = Servers();
  const auto Found = std::find_if(Known.begin(), Known.end(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
  if (Found != Known.end()) return Found->second;
  // On the XCB side: the extension's presence is usually in already (the
  // display asks for it as it opens), and the version handshake the
  // protocol wants first is sent without waiting for its answer, so
  // setting up the counters costs no round trip of its own.
  xcb_connection_t* C = XGetXCBConnection(Dpy);
  const xcb_query_extension_reply_t* Extension = xcb_get_extension_data(C, &xcb_sync_id);
  const bool Counts = Extension != nullptr && Extension->present;
  if (Counts)
    xcb_discard_reply(C, xcb_sync_initialize(C, XCB_SYNC_MAJOR_VERSION, XCB_SYNC_MINOR_VERSION).sequence);
  WhenDisplayCloses(Dpy, Forget);
  Known.emplace_back(Dpy, Counts);
  return Counts;
}

xcb_sync_int64_t SyncValue(std::int64_t Value) {
  return {static_cast<std::int32_t>(Value >> 32), static_cast<std::uint32_t>(Value & 0xFFFFFFFF)};
}

XID NewCounter(Display* Dpy, std::int64_t Value) {
  xcb_connection_t* C = XGetXCBConnection(Dpy);
  const std::uint32_t Id = xcb_generate_id(C);
  xcb_sync_create_counter(C, Id, SyncValue(Value));
  return Id;
}

void SetCounter(Display* Dpy, XID Counter, std::int64_t Value) {
  xcb_sync_set_counter(XGetXCBConnection(Dpy), static_cast<xcb_sync_counter_t>(Counter), SyncValue(Value));
}

}  // namespace

TFrameSync::~TFrameSync() {
  if (!Attached()) return;
  xcb_connection_t* C = XGetXCBConnection(Dpy_);
  xcb_sync_destroy_counter(C, static_cast<xcb_sync_counter_t>(Basic_));
  xcb_sync_destroy_counter(C, static_cast<xcb_sync_counter_t>(Extended_));
  xcb_flush(C);
}

bool TFrameSync::Attach(Display* Dpy, Window W) {
  if (Attached()) return true;
  if (!ServerCounts(Dpy)) return false;
  Dpy_ = Dpy;
  Value_ = 1;  // odd: nothing of the window is worth showing before its first paint
  Basic_ = NewCounter(Dpy, 0);
  Extended_ = NewCounter(Dpy, Value_);
  SetLongProperty(Dpy, W, AtomsOf(Dpy).NetWmSyncRequestCounter, XA_CARDINAL,
                  {static_cast<long>(Basic_), static_cast<long>(Extended_)});
  return true;
}

void TFrameSync::Requested(const XClientMessageEvent& Request) {
  if (!Attached()) return;
  Asked_ = static_cast<std::int64_t>(static_cast<std::uint32_t>(Request.data.l[2])) |
           static_cast<std::int64_t>(Request.data.l[3]) << 32;
  // A manager that reads the extended counter says so; then only that one
  // answers, and the basic counter keeps whatever it had.
  AskedExtended_ = Request.data.l[4] != 0;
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
  if (Attached() && Value_ % 2 == 0) SetExtended(Value_ + 1);
}

void TFrameSync::EndPaint() { Finish(true); }

void TFrameSync::Finish(bool Painted) {
  if (!Attached()) return;
  // A paint ends the frame it began: the counter is even again.
  std::int64_t Next = Painted ? Value_ + Value_ % 2 : Value_;
  if (Asked_ && Configured_ && !AskedExtended_) {
    SetCounter(Dpy_, Basic_, *Asked_);
    Asked_.reset();
    Configured_ = false;
  }
  if (Asked_ && Configured_) {
    // The extended counter only grows, and keeps its parity: even once
    // the window has been painted, odd before its first paint.
    std::int64_t Answer = std::max(Next, *Asked_);
    if (Answer % 2 != Next % 2) ++Answer;
    Next = Answer;
    Asked_.reset();
    Configured_ = false;
  }
  if (Next != Value_) SetExtended(Next);
  xcb_flush(XGetXCBConnection(Dpy_));
}

void TFrameSync::SetExtended(std::int64_t Value) {
  Value_ = Value;
  SetCounter(Dpy_, Extended_, Value);
}
