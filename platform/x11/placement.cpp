// The frame-aware placement of our top-level windows; see placement.h.
#include "platform/x11/placement.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>

#include "platform/x11/errors.h"

namespace {

// A correction that a manager never applies (a tiling one decides the size
// itself) stops holding up the next one after this long. It is after
// mapping, so it never delays the window or its first paint.
constexpr std::chrono::milliseconds kCorrectionPatience(200);
// Corrections follow new frame values only; this bounds a manager that
// keeps publishing new ones.
constexpr int kMaxCorrections = 4;

// Position on the root and size, border included, of a window; nothing when
// it is gone.
bool RootRectOf(Display* Dpy, Window W, TRootRect& Rect) {
  TXErrorScope Errors(Dpy);
  XWindowAttributes Attributes{};
  int X = 0, Y = 0;
  Window Child = None;
  const bool Known = XGetWindowAttributes(Dpy, W, &Attributes) &&
                     XTranslateCoordinates(Dpy, W, Attributes.root, 0, 0, &X, &Y, &Child);
  Errors.Take();  // a window that is gone has no place: that is the answer
  if (!Known) return false;
  const int Border = Attributes.border_width;
  Rect = {X - Border, Y - Border, Attributes.width + 2 * Border, Attributes.height + 2 * Border};
  return true;
}

// The ancestor of W that is a child of the root: the manager's frame, or W.
Window TopLevelOf(Display* Dpy, Window W) {
  TXErrorScope Errors(Dpy);
  for (;;) {
    Window Root = None, Parent = None, *Children = nullptr;
    unsigned Count = 0;
    if (!XQueryTree(Dpy, W, &Root, &Parent, &Children, &Count)) break;
    if (Children != nullptr) XFree(Children);
    if (Parent == Root || Parent == None) break;
    W = Parent;
  }
  Errors.Take();
  return W;
}

}  // namespace

bool OuterFrameOf(Display* Dpy, Window W, TRootRect& Frame) {
  return RootRectOf(Dpy, TopLevelOf(Dpy, W), Frame);
}

TPlacement::TPlacement(Display* Dpy, const TPlacementGoal& Goal)
    : Dpy_(Dpy),
      Goal_(Goal),
      ManagerKeepsExtents_(WindowManagerSupports(Dpy, AtomNamed(Dpy, "_NET_FRAME_EXTENTS"))) {
  Goal_.Width = std::max(1, Goal_.Width);
  Goal_.Height = std::max(1, Goal_.Height);
}

TRootRect TPlacement::ClientFor(const TFrameExtents& Frame) const {
  if (!Goal_.Centred)
    return {Goal_.X + Frame.Left, Goal_.Y + Frame.Top,
            std::max(1, Goal_.Width - Frame.Left - Frame.Right),
            std::max(1, Goal_.Height - Frame.Top - Frame.Bottom)};
  TRootRect Area = Goal_.Area;
  if (Area.Width <= 0 || Area.Height <= 0) {
    const int Screen = DefaultScreen(Dpy_);
    Area = {0, 0, DisplayWidth(Dpy_, Screen), DisplayHeight(Dpy_, Screen)};
  }
  const int OuterWidth = Goal_.Width + Frame.Left + Frame.Right;
  const int OuterHeight = Goal_.Height + Frame.Top + Frame.Bottom;
  // Centred, and inside the area even when it is the larger.
  const int X = std::clamp((Area.Width - OuterWidth) / 2, 0, std::max(0, Area.Width - OuterWidth));
  const int Y = std::clamp((Area.Height - OuterHeight) / 2, 0, std::max(0, Area.Height - OuterHeight));
  return {Area.X + X + Frame.Left, Area.Y + Y + Frame.Top, Goal_.Width, Goal_.Height};
}

TRootRect TPlacement::CreateAt() const {
  const TRootRect Client = ClientFor(Known_);
  return {Client.X - Known_.Left, Client.Y - Known_.Top, Client.Width, Client.Height};
}

void TPlacement::SetHints(const TRootRect& Client, const TFrameExtents& Frame) {
  SetSizeHints(Dpy_, W_, {Client.X - Frame.Left, Client.Y - Frame.Top, Client.Width, Client.Height,
                          Goal_.Centred, Goal_.Centred});
}

void TPlacement::Prepare(Window W) {
  W_ = W;
  Mapped_ = false;
  // The manager sizes its frame from the hints, so they come before asking
  // it how large that frame will be.
  SetHints(ClientFor(Known_), Known_);
  Asked_ = CreateAt();
  if (RequestMade_) return;
  RequestMade_ = true;
  const auto Frame = RequestFrameExtents(Dpy_, W_);
  if (!Frame) return;
  // Still unmapped: a plain request, the window's corner is the frame's.
  Known_ = *Frame;
  Asked_ = CreateAt();
  XMoveResizeWindow(Dpy_, W_, Asked_.X, Asked_.Y, static_cast<unsigned>(Asked_.Width),
                    static_cast<unsigned>(Asked_.Height));
  SetHints(ClientFor(Known_), Known_);
}

void TPlacement::Note(const XEvent& Event) {
  if (Dpy_ == nullptr || W_ == 0 || HandedOff_ || Event.xany.window != W_) return;
  switch (Event.type) {
    case MapNotify:
      Mapped_ = true;
      Dirty_ = true;
      break;
    case UnmapNotify:
      Mapped_ = false;
      break;
    case ReparentNotify:
    case ConfigureNotify:
      Dirty_ = true;
      break;
    case PropertyNotify:
      if (Event.xproperty.atom == AtomNamed(Dpy_, "_NET_FRAME_EXTENTS")) Dirty_ = true;
      break;
    default:
      break;
  }
  // A manager answers a map or a request with a burst of events (reparent,
  // configure, extents, sometimes twice); the window is looked at once the
  // burst is all in, not at each step of it.
  if (Dirty_ && XEventsQueued(Dpy_, QueuedAfterReading) == 0) {
    Dirty_ = false;
    Correct();
  }
}

bool TPlacement::TakeResize(int& Width, int& Height) {
  if (!Resized_) return false;
  Resized_ = false;
  Width = ResizedWidth_;
  Height = ResizedHeight_;
  return true;
}

bool TPlacement::CurrentFrame(TFrameExtents& Frame) const {
  if (ManagerKeepsExtents_) {
    const auto Published = FrameExtentsOf(Dpy_, W_);
    if (!Published) return false;  // not yet
    Frame = *Published;
    return true;
  }
  // Without _NET_FRAME_EXTENTS (twm, i3) the frame is the window the manager
  // reparented the client into.
  const Window Top = TopLevelOf(Dpy_, W_);
  TRootRect Outer, Client;
  if (Top == W_ || !RootRectOf(Dpy_, Top, Outer) || !RootRectOf(Dpy_, W_, Client)) return false;
  Frame = {std::max(0, Client.X - Outer.X), std::max(0, Outer.X + Outer.Width - Client.X - Client.Width),
           std::max(0, Client.Y - Outer.Y), std::max(0, Outer.Y + Outer.Height - Client.Y - Client.Height)};
  return true;
}

void TPlacement::Correct() {
  if (!Mapped_) return;
  TRootRect Now;
  if (!RootRectOf(Dpy_, W_, Now)) return;
  // A correction is done once the client shows the size it asked for (the
  // manager may report other changes in between); one the manager never
  // applies is given up after a while.
  if (Pending_) {
    const bool Applied = Now.Width == Asked_.Width && Now.Height == Asked_.Height &&
                         (!PendingMoves_ || Now.X != PendingFrom_.X || Now.Y != PendingFrom_.Y);
    if (!Applied && Clock::now() - PendingSince_ < kCorrectionPatience) return;
    Pending_ = false;
    if (Applied && (Now.Width != PendingFrom_.Width || Now.Height != PendingFrom_.Height)) {
      Resized_ = true;
      ResizedWidth_ = Now.Width;
      ResizedHeight_ = Now.Height;
    }
  }
  TFrameExtents Frame;
  if (!CurrentFrame(Frame)) return;
  // Where the frame window is exactly the client plus the extents, its
  // corner is the truth: fluxbox shifts the client inside it while it
  // settles.
  if (const Window Top = TopLevelOf(Dpy_, W_); Top != W_) {
    TRootRect Outer;
    if (RootRectOf(Dpy_, Top, Outer) && Outer.Width == Now.Width + Frame.Left + Frame.Right &&
        Outer.Height == Now.Height + Frame.Top + Frame.Bottom) {
      Now.X = Outer.X + Frame.Left;
      Now.Y = Outer.Y + Frame.Top;
    }
  }
  const TRootRect Want = ClientFor(Frame);
  if (Now == Want) {
    Known_ = Frame;
    Placed_ = true;
    return;
  }
  if (Frame == Known_ && (Placed_ || Now.Width != Asked_.Width || Now.Height != Asked_.Height)) {
    // The frame is the one already placed for, yet the window has moved or
    // changed size: the user did it, or a tiling manager decided. Theirs.
    HandedOff_ = true;
    return;
  }
  if (Corrections_ >= kMaxCorrections) return;
  ++Corrections_;
  // By difference: whether the manager reads a move as the frame's corner,
  // the client's, or the inside of its border, adding the error moves the
  // window by the error.
  const TRootRect Request{Asked_.X + Want.X - Now.X, Asked_.Y + Want.Y - Now.Y, Want.Width,
                          Want.Height};
  SetHints(Want, Frame);
  // A resize keeps the frame's corner under every manager: no move unless
  // one is needed.
  PendingMoves_ = Request.X != Asked_.X || Request.Y != Asked_.Y;
  if (PendingMoves_)
    XMoveResizeWindow(Dpy_, W_, Request.X, Request.Y, static_cast<unsigned>(Request.Width),
                      static_cast<unsigned>(Request.Height));
  else
    XResizeWindow(Dpy_, W_, static_cast<unsigned>(Request.Width), static_cast<unsigned>(Request.Height));
  XFlush(Dpy_);
  PendingFrom_ = Now;
  Asked_ = Request;
  Known_ = Frame;
  Pending_ = true;
  PendingSince_ = Clock::now();
}
