// Internal to platform/: where our top-level windows go and how large they
// are, counted by their outer frame, under any window manager or none. The
// main window and the error box both use it: one rule for both.
//
// A window manager's frame is known for sure only once it has framed the
// window, and managers differ on everything before that: some answer
// _NET_REQUEST_FRAME_EXTENTS at once, some list it and never answer, some
// publish _NET_FRAME_EXTENTS only after mapping (several times, zeros
// first), twm publishes nothing and only its frame window tells, i3 tiles.
// So the window is created where it goes as if it had no frame, sized for
// the frame where the manager answers at once, mapped without waiting, and
// corrected once the real frame is known.
//
// A manager's burst of events for one map may end with an event for
// another window (the leader, a dialog), and an observation taken in the
// middle of a burst can be transient (kwin's frame sits at 0,0 and 1x1 until
// its own ConfigureNotify). So a placement only notes its window's events;
// it looks at the window when the event loop's queue has run dry (the
// loop's wait, NextEvent in event_loop.h, settles them), and only trusts a
// look in which the manager's frame window holds the client at the extents
// the manager publishes.
//
// Needs from the caller: an open Display, one thread, a window that selects
// StructureNotifyMask and PropertyChangeMask and hands every event to
// Note(), and an event loop that waits with NextEvent. Does not: create or
// map the window, or follow the window after the user (or a tiling manager)
// has moved or sized it, until another manager frames it.
#pragma once

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/x11/geometry.h"
#include "platform/x11/properties.h"

// What the frame must be.
struct TPlacementGoal {
  // false: the outer frame at X, Y, Width by Height, sizeable.
  // true: a client of Width by Height, fixed in size, whose outer frame is
  // centred in Area (the whole screen when Area has no size; X and Y
  // unused), at a place the program chose (PPosition, not USPosition).
  bool Centred = false;
  int X = 0, Y = 0, Width = 1, Height = 1;
  TRootRect Area = {};
};

// The outer frame of W on the root: the window a manager framed it in, or W
// itself; false when W is gone.
bool OuterFrameOf(Display* Dpy, Window W, TRootRect& Frame);

class TPlacement {
 public:
  // Called once per correction that the manager applied (in time, or after
  // it was given up) and that changed the client's size, with that size
  // (what the window shows was laid out for the old one), from Settle.
  // Never after the placement has handed off, so a user's or a tiling
  // manager's resize is never reported here.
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

  // For the window just created at Client(), with all its other hints set,
  // before it is mapped: sets its size hints and, where the manager lists
  // _NET_REQUEST_FRAME_EXTENTS, asks how large the frame will be and waits
  // a few milliseconds at most, sizing the window for an answer. Asked once
  // per placement.
  void Prepare(Window W);

  // Every event of the window (others are ignored): notes what may tell of
  // the frame. Looking is left to Settle.
  void Note(const XEvent& Event);
  // Called with the event queue dry. After mapping, once the frame is known
  // (from _NET_FRAME_EXTENTS, or the frame window a manager without it
  // reparented the client into) and the manager's frame window holds the
  // client at that frame, moves and sizes the client so that the frame is
  // the goal. Managers read a move of a mapped window differently (the
  // frame's corner, the client's), so the target is the goal less the
  // offset at which the manager put the client for what was last asked,
  // both taken from that settled look: asking again for the same look asks
  // for the same thing. A new frame value (a manager publishing zeros
  // first) is followed; a change of place or size with an unchanged frame
  // is the user's (or a tiling manager's) doing and ends all correction.
  // A new parent (a manager replaced, ended, or started late) starts the
  // placement afresh; with no manager at all the window is its own frame.
  void Settle();
  // When Settle must run even if no event comes: a correction the manager
  // has not applied is given up then. Clock::time_point::max() when none.
  std::chrono::steady_clock::time_point Deadline() const;

 private:
  using Clock = std::chrono::steady_clock;

  TRootRect ClientFor(const TFrameExtents& Frame) const;
  void SetHints(const TRootRect& Client, const TFrameExtents& Frame);
  // No manager frames the window or takes its requests: the server does as
  // asked.
  bool Unmanaged() const;
  bool CurrentFrame(TFrameExtents& Frame) const;
  void Correct();
  // Sends the request Asked_ (a move too where PendingMoves_ says) and waits
  // for it to be applied.
  void Ask();
  // Tells Resized_ when Now's size is not the one laid out for.
  void ReportSize(const TRootRect& Now);
  // After a new parent (a manager come or gone): corrections as at mapping,
  // for whatever manager now runs.
  void StartAfresh();
  // Has the event loop's wait wake this placement shortly for another look.
  void LookAgainSoon();

  friend Clock::time_point SettlePlacements(Display* Dpy);

  Display* Dpy_ = nullptr;
  const TResized Resized_;
  Window W_ = 0;
  TPlacementGoal Goal_;
  bool ManagerKeepsExtents_ = false;  // the manager lists _NET_FRAME_EXTENTS
  bool RequestMade_ = false;          // the extents request has been made
  TFrameExtents Known_;               // the frame last placed for
  TRootRect Asked_;                   // the client geometry last requested, as requested
  bool Mapped_ = false;
  bool Dirty_ = false;                // an event that may tell of the frame is not yet looked at
  bool Reparented_ = false;           // a new parent not yet looked at
  bool Placed_ = false;               // the frame has been right once
  bool HandedOff_ = false;
  bool Pending_ = false;              // a correction the manager has not yet applied
  bool Answered_ = false;             // the last correction was applied (not given up)
  TRootRect PendingFrom_;             // the client before it
  // The client size what the window shows was laid out for: the size it was
  // created or prepared at, then each size a correction gave it.
  TRootRect LaidOutFor_;
  // A look not to be trusted yet (a frame window not drawn, or not yet
  // holding the client): when to look again, and how often that has been.
  mutable bool FrameUndrawn_ = false;
  // The frame an alpha channel showed at the last look, if any.
  mutable std::optional<TFrameExtents> LastOpaqueFrame_;
  bool LookAgain_ = false;
  Clock::time_point LookAgainAt_;
  int UnsettledLooks_ = 0;
  bool PendingMoves_ = false;
  Clock::time_point PendingSince_;
  int Corrections_ = 0;
  int Reasked_ = 0;  // times a correction not applied in time was asked again
};

// For the event loop's wait, with the queue dry: settles every placement on
// the display and returns the earliest of their deadlines (time_point::max()
// when none has one).
std::chrono::steady_clock::time_point SettlePlacements(Display* Dpy);
