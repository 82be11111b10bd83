// Internal to platform/: what the placement decides, as a pure function of
// what one look at the window saw (TPlacementLook, filled by
// placement_look.h) and what the placement remembers (TPlacementState).
// Nothing here talks to a server or reads a clock: the caller says whether
// a request has been waited for long enough, and does what the decision
// says. docs/placement.md tells the model; the unit table in
// tests/platform/x11/placement_rules_test.cpp plays each manager's ways.
//
// A window manager's frame is known for sure only once it has framed the
// window, and managers differ on everything before that, so the window is
// created and mapped where it goes as if it had the frame known so far
// (none, or the one the manager announced before mapping), and corrected
// once a look at the framed window can be trusted. Each way a manager has
// that the decision allows for is one named predicate in
// placement_rules.cpp.
#pragma once

#include <optional>

#include "platform/x11/geometry.h"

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

// Everything one look at the window saw, read once.
struct TPlacementLook {
  bool Exists = true;               // false: the window is gone
  bool ManagerHoldsScreen = false;  // some client redirects the root's children (any manager, EWMH or not)
  bool ManagerKeepsExtents = false;  // the running manager lists _NET_FRAME_EXTENTS
  TRootRect Client;                 // the client on the root, border included
  bool Framed = false;              // a manager's frame window holds the client
  TRootRect Outer;                  // that frame window on the root (the client when not framed)
  std::optional<TFrameExtents> Published;  // _NET_FRAME_EXTENTS, when set
  bool FrameHasAlpha = false;       // the frame window has an alpha channel
  // Where the frame window's pixels turn opaque round the client, read along
  // the row and column through its middle; nothing while none are.
  std::optional<TFrameExtents> Opaque;
  TRootRect Screen;                 // the root window, for a centred goal without an area
};

enum class TPlacementPhase {
  NotMapped,   // not mapped yet: where it goes is still the creation's
  Awaiting,    // mapped: waiting for a look that can be trusted
  Correcting,  // a request has been made: waiting to see it applied
  Placed,      // the frame is at the goal
  Yielded,     // the user or a tiling manager moved or sized it: left where they put it
  Refused,     // the manager keeps the window elsewhere, or never applies the request
};

// What the placement remembers between looks.
struct TPlacementState {
  TPlacementPhase Phase = TPlacementPhase::NotMapped;
  TFrameExtents Known;   // the frame last placed for
  TRootRect Asked;       // the client geometry last requested, as requested
  TRootRect From;        // the client when the pending request was made
  bool Moves = false;    // the pending request moves the window as well as sizing it
  // The window was sized for the frame the manager announced before it was
  // mapped: a request like any other, which the manager may apply only as
  // it maps the window, or later.
  bool AskedBeforeMap = false;
  bool Applied = false;  // the last request was applied (not waited out)
  // The last request made and not yet seen applied, kept through a new
  // parent: a manager may still apply it later.
  std::optional<TRootRect> Outstanding;
  bool BeenPlaced = false;  // the frame has been at the goal under this manager
  int Corrections = 0;   // requests made for new frame values under this manager
  int Reasks = 0;        // requests made again after the manager let one pass unapplied
  int UnsettledLooks = 0;  // looks made again soon because one could not be trusted
  std::optional<TFrameExtents> LastOpaque;  // the opaque frame the last look read
};

enum class TPlacementAction {
  Wait,           // nothing to do until the next event (or the request's deadline)
  LookAgainSoon,  // the look could not be trusted and no event will say when it can
  Ask,            // request Request (a move too when Next.Moves), the hints set for Frame
};

struct TPlacementDecision {
  TPlacementState Next;
  TPlacementAction Action = TPlacementAction::Wait;
  TRootRect Request;
  TFrameExtents Frame;
  // The client's size is settled for now (a request applied, or the frame at
  // the goal): the window's owner follows it if it laid out for another.
  bool SizeSettled = false;
};

// Bounds on the managers that keep the placement busy.
inline constexpr int kMaxPlacementCorrections = 4;  // new frame values followed
inline constexpr int kMaxPlacementReasks = 3;       // requests made again
inline constexpr int kMaxUnsettledLooks = 40;       // looks made again soon

// Where the client goes, and how large it is, inside Frame.
TRootRect PlacementClientFor(const TPlacementGoal& Goal, const TFrameExtents& Frame, const TRootRect& RootArea);

// After a look: what to do, and what to remember. Overdue says the pending
// request has been waited for as long as the caller will.
TPlacementDecision DecidePlacement(const TPlacementGoal& Goal, const TPlacementState& State,
                                   const TPlacementLook& Look, bool Overdue);

// Before mapping, the window was asked to become Request (from Created) for
// the frame the manager announced.
TPlacementState PlacementAskedBeforeMap(const TPlacementState& State, const TRootRect& Created,
                                        const TRootRect& Request, const TFrameExtents& Frame);
// The server mapped the window: a request made before is waited for now.
TPlacementState PlacementMapped(const TPlacementState& State);
// The window has a new parent: a manager framed it, or gave it back to the
// root (ToRoot, at X, Y) as it ended or another took its place. Whatever
// manager frames it now, the placement starts afresh for it, even after the
// user or the old manager had the last word.
TPlacementState PlacementReparented(const TPlacementState& State, bool ToRoot, int X, int Y);
