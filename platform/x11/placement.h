// Internal to platform/: where our top-level windows go and how large they
// are, counted by their outer frame, under any window manager or none. The
// main window and the error box both use it: one rule for both.
//
// The driver of the model in placement_rules.h: it creates the window where
// it goes for the frame known so far, asks a manager that can say how large
// the frame will be before mapping (and maps once it has answered), notes
// the window's events, and when the event queue has run dry (the loop's
// wait, NextEvent in event_loop.h, settles every placement) takes one look
// (placement_look.h), hands it to the decision and does what it says. A
// manager answers a map or a request with a burst of events, sometimes
// ending with one for another window, and a look taken in the middle of the
// burst can be transient: looking once the queue is dry sees it whole. The
// first look after mapping waits for the first Expose, so the first picture
// is never held up by a look.
//
// Needs from the caller: an open Display, one thread, a window that selects
// StructureNotifyMask, PropertyChangeMask and ExposureMask and hands every
// event to Note(), and an event loop that waits with NextEvent. Does not:
// create or map the window, or follow the window after the user (or a
// tiling manager) has moved or sized it, until another manager frames it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/x11/geometry.h"
#include "platform/x11/placement_look.h"
#include "platform/x11/placement_rules.h"

class TPlacement {
 public:
  // Called with the client's new size when a look finds it settled at a
  // size other than the one last reported (at first, the one it was created
  // at): what the window shows may have been laid out for another. Its
  // owner compares with what it laid out for. Never after the placement
  // has yielded to the user or a tiling manager.
  using TResized = std::function<void(int Width, int Height)>;

  // Every placement on a display is settled by NextEvent, which finds it
  // by its address: it stays where it was made. Resized, given by the
  // window's owner alone, is fixed for the placement's life.
  TPlacement(Display* Dpy, const TPlacementGoal& Goal, TResized Resized = {});
  ~TPlacement();
  TPlacement(const TPlacement&) = delete;
  TPlacement& operator=(const TPlacement&) = delete;

  // Where to create the window and how large, for the frame known so far
  // (none at first): the frame's corner (north-west gravity puts the frame
  // there) and the client's size. A window created at its place is placed
  // even by a manager that ignores moves made before mapping.
  TRootRect CreateAt() const;

  // For the window just created at CreateAt(), with all its other hints
  // set, before it is mapped: sets its size hints, and starts reading what
  // the manager offers.
  void Prepare(Window W);
  // Then, once the caller has done what it can meanwhile: where the manager
  // lists _NET_REQUEST_FRAME_EXTENTS, asks how large the frame will be,
  // waits for the answer (properties.h says how long at most) and sizes the
  // window for it. Asked once per placement.
  void AwaitFrame();

  // Every event of the window (others are ignored): notes what may tell of
  // the frame. Looking is left to Settle.
  void Note(const XEvent& Event);
  // Called with the event queue dry: looks at the window if an event (or a
  // deadline) says there may be something new, and acts on the decision.
  void Settle();
  // When Settle must run even if no event comes (a request the manager has
  // not applied is waited out then; a look that could not be trusted is
  // made again). Clock::time_point::max() when none.
  std::chrono::steady_clock::time_point Deadline() const;

  TPlacementPhase Phase() const { return State_.Phase; }

 private:
  // Whether the placement may still move or size the window without a new
  // manager: mapped and not yet at a settled end, or with a deadline.
  bool Pending() const;
  // Says it on the window (_QUARVEL_PLACEMENT_PENDING, 1 or 0) when it
  // changes, where a test or a tool can hear that the window has settled;
  // a ping round trip cannot see the placement's deadlines.
  void Publish();
  using Clock = std::chrono::steady_clock;

  void SetHints(const TRootRect& Client, const TFrameExtents& Frame);
  void Ask(const TRootRect& Request, bool Moves);

  friend Clock::time_point SettlePlacements(Display* Dpy);

  Display* Dpy_ = nullptr;
  const TResized Resized_;
  Window W_ = 0;
  const TPlacementGoal Goal_;
  TPlacementState State_;
  bool RequestMade_ = false;  // the frame extents request has been made
  bool Asking_ = false;       // and its answer not yet awaited
  bool Mapped_ = false;
  bool Dirty_ = false;        // an event that may tell of the frame is not yet looked at
  bool Exposed_ = false;      // an Expose has come since the window was mapped
  Clock::time_point MappedAt_;
  Clock::time_point AskedAt_;  // when the pending request was made
  bool LookAgain_ = false;
  Clock::time_point LookAgainAt_;
  int ReportedWidth_ = 0, ReportedHeight_ = 0;  // the client size last reported (or created)
  int Published_ = -1;  // what _QUARVEL_PLACEMENT_PENDING last said
};

// For the event loop's wait, with the queue dry: settles every placement on
// the display and returns the earliest of their deadlines (time_point::max()
// when none has one).
std::chrono::steady_clock::time_point SettlePlacements(Display* Dpy);
