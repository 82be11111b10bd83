// The placement's decisions; see placement_rules.h.
#include "platform/x11/placement_rules.h"

#include <algorithm>
#include <cstdlib>

namespace {

using Phase = TPlacementPhase;

// --- What a look says of the manager ------------------------------------------

// No manager frames the window or takes its requests: it is its own outer
// frame, and the server does as asked (before a manager starts, or between
// one's end and the next one's start).
bool NoManager(const TPlacementLook& Look) { return !Look.Framed && !Look.ManagerHoldsScreen; }

// A manager publishing _NET_FRAME_EXTENTS says the frame itself, though
// some only after mapping, and some zeros first.
bool ExtentsPublished(const TPlacementLook& Look) { return Look.ManagerKeepsExtents; }

// The frame as the frame window holds the client: what a manager without
// _NET_FRAME_EXTENTS (twm, i3, weston) tells.
TFrameExtents FrameAroundClient(const TPlacementLook& Look) {
  const TRootRect& C = Look.Client;
  const TRootRect& O = Look.Outer;
  return {std::max(0, C.X - O.X), std::max(0, O.X + O.Width - C.X - C.Width), std::max(0, C.Y - O.Y),
          std::max(0, O.Y + O.Height - C.Y - C.Height)};
}

// A frame window with an alpha channel may hold an invisible shadow round
// the frame a user sees (weston's, 32 pixels on each side, told of nowhere):
// the frame is where its pixels turn opaque. A manager may still be drawing
// it (the title bar before the borders) and says nothing when it is done, so
// only a frame read alike by two looks in a row is the drawn one; one not
// drawn at all is transparent throughout and tells nothing yet.
bool FrameStillBeingDrawn(const TPlacementLook& Look, const TPlacementState& State) {
  return !Look.Opaque || State.LastOpaque != Look.Opaque;
}

// The frame window does not hold the client at the extents yet: right
// after reparenting, kwin's frame sits at 0,0 and 1x1 until its own
// configure; weston moves and sizes its frame window later, without a word
// to the client. The place read now is not the one the manager gives.
bool FrameNotYetRoundClient(const TPlacementLook& Look, const TRootRect& Framed) {
  const TRootRect& O = Look.Outer;
  return !(O.X <= Framed.X && O.Y <= Framed.Y && Framed.X + Framed.Width <= O.X + O.Width &&
           Framed.Y + Framed.Height <= O.Y + O.Height);
}

// A frame window exactly the client plus the extents has its corner right
// even while the manager still shifts the client inside it (fluxbox, as it
// settles): the client's place is read from the corner, and the look is
// trusted.
bool FrameWindowIsTheFrame(const TPlacementLook& Look, const TRootRect& Framed) {
  return Look.Outer.Width == Framed.Width && Look.Outer.Height == Framed.Height;
}

// Extents published for a frame that is not round the client yet (a
// manager announcing its frame before reparenting into it).
bool ExtentsBeforeTheFrame(const TPlacementLook& Look, const TFrameExtents& Frame) {
  return !Look.Framed && !(Frame == TFrameExtents{});
}

// --- What a look says of the last request ---------------------------------------

// The client shows the size asked for, and has moved if a move was asked
// (a manager may report other changes on the way).
bool RequestApplied(const TPlacementState& State, const TRootRect& Client) {
  return Client.Width == State.Asked.Width && Client.Height == State.Asked.Height &&
         (!State.Moves || Client.X != State.From.X || Client.Y != State.From.Y);
}

// Waited out with the window exactly as it was before the request, for the
// frame it was made for: the manager is slow (kwin under load) or dropped it
// (openbox while it starts in another's place), and has not refused it. It
// is made again as it was.
bool RequestLetPass(const TPlacementState& State, const TPlacementLook& Look, const TFrameExtents& Frame,
                    bool Overdue) {
  return State.Phase == Phase::Correcting && Overdue && Frame == State.Known && Look.Client == State.From;
}

// A request the manager applied, for the frame it still has, that left the
// window further from the goal than a frame's width: the manager keeps it
// where it wants it (xfwm4 keeps windows on a monitor that has an output),
// and another request from the offset it gave would only land further on.
// A smaller miss is a manager reading a move of a mapped client otherwise
// than its map (fvwm and twm take the client's corner): the next request,
// from the offset it gave, lands.
bool ManagerKeepsItElsewhere(const TPlacementState& State, const TFrameExtents& Frame, const TRootRect& Client,
                             const TRootRect& Want) {
  const bool FarOff = std::abs(Client.X - Want.X) > Frame.Left + Frame.Right ||
                      std::abs(Client.Y - Want.Y) > Frame.Top + Frame.Bottom;
  return Frame == State.Known && State.Applied && !State.BeenPlaced && FarOff;
}

// The frame is the one already placed for, yet the window has moved since it
// was right, or has a size nobody here asked for: the user moved or sized
// it, or a tiling manager decided.
bool MovedByOthers(const TPlacementState& State, const TFrameExtents& Frame, const TRootRect& Client) {
  return Frame == State.Known &&
         (State.BeenPlaced || Client.Width != State.Asked.Width || Client.Height != State.Asked.Height);
}

// The client has the size of a request of ours that was not seen applied
// when it was made (a manager taking over the screen applies what was
// asked of the window while no manager held it): the window's size is
// still ours to correct, not the user's.
bool OurRequestAppliedLate(const TPlacementState& State, const TRootRect& Client) {
  return State.Phase != Phase::Correcting && State.Outstanding && Client.Width == State.Outstanding->Width &&
         Client.Height == State.Outstanding->Height;
}

TPlacementDecision Hold(const TPlacementState& State) { return {State, TPlacementAction::Wait, {}, {}, false}; }

TPlacementDecision LookAgain(TPlacementState State) {
  if (State.UnsettledLooks >= kMaxUnsettledLooks) return Hold(State);
  ++State.UnsettledLooks;
  return {State, TPlacementAction::LookAgainSoon, {}, {}, false};
}

}  // namespace

TRootRect PlacementClientFor(const TPlacementGoal& Goal, const TFrameExtents& Frame, const TRootRect& RootArea) {
  const int Width = std::max(1, Goal.Width), Height = std::max(1, Goal.Height);
  if (!Goal.Centred)
    return {Goal.X + Frame.Left, Goal.Y + Frame.Top, std::max(1, Width - Frame.Left - Frame.Right),
            std::max(1, Height - Frame.Top - Frame.Bottom)};
  const TRootRect Area = Goal.Area.Width > 0 && Goal.Area.Height > 0 ? Goal.Area : RootArea;
  const int OuterWidth = Width + Frame.Left + Frame.Right;
  const int OuterHeight = Height + Frame.Top + Frame.Bottom;
  // Centred, and inside the area even when it is the larger.
  const int X = std::clamp((Area.Width - OuterWidth) / 2, 0, std::max(0, Area.Width - OuterWidth));
  const int Y = std::clamp((Area.Height - OuterHeight) / 2, 0, std::max(0, Area.Height - OuterHeight));
  return {Area.X + X + Frame.Left, Area.Y + Y + Frame.Top, Width, Height};
}

TPlacementState PlacementAskedBeforeMap(const TPlacementState& State, const TRootRect& Created,
                                        const TRootRect& Request, const TFrameExtents& Frame) {
  TPlacementState Next = State;
  Next.Known = Frame;
  Next.From = Created;
  Next.Asked = Request;
  Next.Moves = Request.X != Created.X || Request.Y != Created.Y;
  Next.AskedBeforeMap = true;
  Next.Outstanding = Request;
  return Next;
}

TPlacementState PlacementMapped(const TPlacementState& State) {
  TPlacementState Next = State;
  if (Next.Phase == Phase::NotMapped) Next.Phase = Next.AskedBeforeMap ? Phase::Correcting : Phase::Awaiting;
  return Next;
}

TPlacementState PlacementReparented(const TPlacementState& State, bool ToRoot, int X, int Y) {
  // Framed as it is first mapped: nothing has happened to start afresh from.
  if (State.Phase == Phase::NotMapped && !ToRoot) return State;
  TPlacementState Next;
  Next.Phase = State.Phase == Phase::NotMapped ? Phase::NotMapped : Phase::Awaiting;
  Next.Known = State.Known;
  Next.Asked = State.Asked;
  Next.Outstanding = State.Outstanding;
  // Given back to the root, the window is where the leaving manager put it,
  // and that counts as asked: the next request's offset is from there.
  if (ToRoot) {
    Next.Asked.X = X;
    Next.Asked.Y = Y;
  }
  return Next;
}

TPlacementDecision DecidePlacement(const TPlacementGoal& Goal, const TPlacementState& State,
                                   const TPlacementLook& Look, bool Overdue) {
  if (!Look.Exists) return Hold(State);
  if (State.Phase == Phase::NotMapped || State.Phase == Phase::Yielded || State.Phase == Phase::Refused)
    return Hold(State);

  TPlacementState Next = State;
  TRootRect Client = Look.Client;
  bool SizeSettled = false;
  if (State.Phase == Phase::Correcting) {
    const bool Applied = RequestApplied(State, Client);
    if (!Applied && !Overdue) return Hold(State);
    // Applied, or waited for as long as the caller will: the rest of the
    // look decides what comes next.
    Next.Phase = Phase::Awaiting;
    // A request made before mapping asked for no place a manager could
    // refuse: where a window first goes is the manager's to say.
    Next.Applied = Applied && !State.AskedBeforeMap;
    Next.AskedBeforeMap = false;
    if (Applied) Next.Outstanding.reset();
    SizeSettled = Applied;
  } else if (OurRequestAppliedLate(State, Client)) {
    Next.Asked = *State.Outstanding;
    Next.Outstanding.reset();
    Next.BeenPlaced = false;
  }

  // Which frame the window has, once a look can tell.
  TFrameExtents Frame;
  const bool Direct = NoManager(Look);
  if (Direct) {
    Frame = {};
  } else if (ExtentsPublished(Look)) {
    if (!Look.Published) return Hold(Next);  // not yet: its PropertyNotify will come
    Frame = *Look.Published;
  } else if (!Look.Framed) {
    return Hold(Next);  // the manager has not framed it yet: its ReparentNotify will come
  } else if (Look.FrameHasAlpha) {
    const bool Drawing = FrameStillBeingDrawn(Look, Next);
    Next.LastOpaque = Look.Opaque;
    if (Drawing) return LookAgain(Next);
    Frame = *Look.Opaque;
  } else {
    Frame = FrameAroundClient(Look);
  }

  // Only a settled look is trusted.
  const TRootRect Framed{Client.X - Frame.Left, Client.Y - Frame.Top, Client.Width + Frame.Left + Frame.Right,
                         Client.Height + Frame.Top + Frame.Bottom};
  if (Look.Framed) {
    if (FrameWindowIsTheFrame(Look, Framed)) {
      Client.X = Look.Outer.X + Frame.Left;
      Client.Y = Look.Outer.Y + Frame.Top;
    } else if (FrameNotYetRoundClient(Look, Framed)) {
      return LookAgain(Next);
    }
  } else if (ExtentsBeforeTheFrame(Look, Frame)) {
    return Hold(Next);
  }

  const TRootRect Want = PlacementClientFor(Goal, Frame, Look.Screen);
  if (Client == Want) {
    Next.Phase = Phase::Placed;
    Next.Known = Frame;
    Next.BeenPlaced = true;
    // A request waited out may still be applied later (a manager slow
    // under load): the size it gave is the window's all the same.
    return {Next, TPlacementAction::Wait, {}, {}, true};
  }
  if (RequestLetPass(State, Look, Frame, Overdue)) {
    if (Next.Reasks >= kMaxPlacementReasks) {
      // It never applies it: the window stays where the manager keeps it,
      // and nothing that happens to it later is taken for a frame to follow.
      Next.Phase = Phase::Refused;
      return {Next, TPlacementAction::Wait, {}, {}, SizeSettled};
    }
    ++Next.Reasks;
    Next.Phase = Phase::Correcting;
    Next.Outstanding = Next.Asked;
    return {Next, TPlacementAction::Ask, Next.Asked, Frame, SizeSettled};
  }
  if (ManagerKeepsItElsewhere(Next, Frame, Client, Want)) {
    Next.Phase = Phase::Refused;
    return {Next, TPlacementAction::Wait, {}, {}, SizeSettled};
  }
  if (MovedByOthers(Next, Frame, Client)) {
    Next.Phase = Phase::Yielded;
    return {Next, TPlacementAction::Wait, {}, {}, SizeSettled};
  }
  if (Next.Corrections >= kMaxPlacementCorrections) {
    Next.Phase = Phase::Refused;
    return {Next, TPlacementAction::Wait, {}, {}, SizeSettled};
  }

  // The manager put the client at Client for what was last asked: whether
  // it reads a move as the frame's corner, the client's or the inside of its
  // border, asking for the goal less that offset puts the client at the
  // goal. Both come from the one look, so the same look asks the same. A
  // client no frame holds is put where it is asked, whatever moved it last:
  // by the server with no manager, and as it is by a manager that has not
  // framed it (one still leaving after giving it back moves it once more).
  const bool AsAsked = Direct || !Look.Framed;
  const int OffsetX = AsAsked ? 0 : Client.X - Next.Asked.X, OffsetY = AsAsked ? 0 : Client.Y - Next.Asked.Y;
  const TRootRect Request{Want.X - OffsetX, Want.Y - OffsetY, Want.Width, Want.Height};
  ++Next.Corrections;
  // A resize keeps the frame's corner under every manager: no move unless
  // one is needed.
  Next.Moves = AsAsked ? Request.X != Client.X || Request.Y != Client.Y
                       : Request.X != Next.Asked.X || Request.Y != Next.Asked.Y;
  Next.From = Look.Client;
  Next.Asked = Request;
  Next.Outstanding = Request;
  Next.Known = Frame;
  Next.Applied = false;
  Next.Phase = Phase::Correcting;
  return {Next, TPlacementAction::Ask, Request, Frame, SizeSettled};
}
