// The frame-aware placement of our top-level windows; see placement.h.
#include "platform/x11/placement.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>

#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"

namespace {

// A correction that a manager never applies (a tiling one decides the size
// itself) stops holding up the next one after this long. It is after
// mapping, so it never delays the window or its first paint.
constexpr std::chrono::milliseconds kCorrectionPatience(200);
// Corrections follow new frame values only; this bounds a manager that
// keeps publishing new ones.
constexpr int kMaxCorrections = 4;
// A correction the manager has not applied in time, the window unchanged,
// is asked again this many times at most.
constexpr int kMaxReasks = 3;
// A look that could not be trusted (a frame not drawn yet, or not yet
// holding the client) is made again this often, this many times at most,
// through the event loop's wait, for managers that finish framing without
// telling the client: weston draws, moves and sizes its frame window later.
constexpr std::chrono::milliseconds kUnsettledLookInterval(50);
constexpr int kMaxUnsettledLooks = 40;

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

// The alpha bits of a window's pixels; 0 when it has none.
unsigned long AlphaMask(Display* Dpy, Window W, XWindowAttributes& Attributes) {
  TXErrorScope Errors(Dpy);
  const bool Known = XGetWindowAttributes(Dpy, W, &Attributes) != 0;
  Errors.Take();
  if (!Known || Attributes.depth != 32 || Attributes.visual == nullptr) return 0;
  const Visual* Vis = Attributes.visual;
  return 0xFFFFFFFFul & ~(Vis->red_mask | Vis->green_mask | Vis->blue_mask);
}

bool HasAlpha(Display* Dpy, Window W) {
  XWindowAttributes Attributes{};
  return AlphaMask(Dpy, W, Attributes) != 0;
}

// The frame a user sees round a client at (X, Y) inside the frame window
// Top, Width by Height: from the client's edges out to the last opaque
// pixel, along the row and the column through the client's middle. Nothing
// when Top has no alpha channel, or nothing of it is opaque yet.
std::optional<TFrameExtents> OpaqueFrame(Display* Dpy, Window Top, int X, int Y, int Width, int Height) {
  XWindowAttributes Attributes{};
  const unsigned long Alpha = AlphaMask(Dpy, Top, Attributes);
  if (Alpha == 0 || Width <= 0 || Height <= 0) return std::nullopt;
  TXErrorScope Errors(Dpy);
  XImage* Row = XGetImage(Dpy, Top, 0, Y + Height / 2, static_cast<unsigned>(Attributes.width), 1, AllPlanes,
                          ZPixmap);
  XImage* Column = XGetImage(Dpy, Top, X + Width / 2, 0, 1, static_cast<unsigned>(Attributes.height),
                             AllPlanes, ZPixmap);
  Errors.Take();
  std::optional<TFrameExtents> Frame;
  if (Row != nullptr && Column != nullptr) {
    auto Opaque = [Alpha](XImage* Image, int I, bool Across) {
      return (XGetPixel(Image, Across ? I : 0, Across ? 0 : I) & Alpha) == Alpha;
    };
    int Left = 0, Right = Attributes.width - 1, Upper = 0, Lower = Attributes.height - 1;
    while (Left < X && !Opaque(Row, Left, true)) ++Left;
    while (Right >= X + Width && !Opaque(Row, Right, true)) --Right;
    while (Upper < Y && !Opaque(Column, Upper, false)) ++Upper;
    while (Lower >= Y + Height && !Opaque(Column, Lower, false)) --Lower;
    // A frame not drawn yet is transparent throughout, the client's own
    // pixels excepted.
    const bool Drawn = Left < X || Upper < Y;
    if (Drawn) Frame = TFrameExtents{X - Left, Right + 1 - X - Width, Y - Upper, Lower + 1 - Y - Height};
  }
  if (Row != nullptr) XDestroyImage(Row);
  if (Column != nullptr) XDestroyImage(Column);
  return Frame;
}

// A manager that answered the frame extents request in time applies a
// resize asked right after it as soon, unless it has fallen behind.
constexpr std::chrono::milliseconds kResizePatience(5);

struct TResizeWanted {
  Window W;
  int Width, Height;
  bool Seen;
};

// Notes the server's own report that the window has the wanted size; takes
// nothing from the queue, which stays whole for the event loop.
Bool NoteResize(Display*, XEvent* Event, XPointer Arg) {
  auto& Wanted = *reinterpret_cast<TResizeWanted*>(Arg);
  const XConfigureEvent& Configure = Event->xconfigure;
  if (Event->type == ConfigureNotify && !Configure.send_event && Configure.window == Wanted.W &&
      Configure.width == Wanted.Width && Configure.height == Wanted.Height)
    Wanted.Seen = true;
  return False;
}

// Whether the unmapped window W takes the size asked for it within
// kResizePatience.
bool AwaitResize(Display* Dpy, Window W, int Width, int Height) {
  TResizeWanted Wanted{W, Width, Height, false};
  const auto Deadline = std::chrono::steady_clock::now() + kResizePatience;
  for (;;) {
    XEvent Unused;
    XCheckIfEvent(Dpy, &Unused, NoteResize, reinterpret_cast<XPointer>(&Wanted));
    if (Wanted.Seen) return true;
    const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) return false;
    pollfd Connection{ConnectionNumber(Dpy), POLLIN, 0};
    poll(&Connection, 1, static_cast<int>(Left.count()));
  }
}

// Whether Outer holds all of Inner.
bool Holds(const TRootRect& Outer, const TRootRect& Inner) {
  return Outer.X <= Inner.X && Outer.Y <= Inner.Y && Inner.X + Inner.Width <= Outer.X + Outer.Width &&
         Inner.Y + Inner.Height <= Outer.Y + Outer.Height;
}

// The live placements, for SettlePlacements.
std::vector<TPlacement*>& LivePlacements() {
  static std::vector<TPlacement*> Live;
  return Live;
}

}  // namespace

bool OuterFrameOf(Display* Dpy, Window W, TRootRect& Frame) {
  return RootRectOf(Dpy, TopLevelOf(Dpy, W), Frame);
}

TPlacement::TPlacement(Display* Dpy, const TPlacementGoal& Goal, TResized Resized)
    : Dpy_(Dpy),
      Resized_(std::move(Resized)),
      Goal_(Goal),
      ManagerKeepsExtents_(WindowManagerSupports(Dpy, AtomsOf(Dpy).NetFrameExtents)) {
  Goal_.Width = std::max(1, Goal_.Width);
  Goal_.Height = std::max(1, Goal_.Height);
  LivePlacements().push_back(this);
}

TPlacement::~TPlacement() { std::erase(LivePlacements(), this); }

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
  LaidOutFor_ = Asked_;
  if (RequestMade_) return;
  RequestMade_ = true;
  const auto Frame = RequestFrameExtents(Dpy_, W_);
  if (!Frame) return;
  // Still unmapped: a plain request, the window's corner is the frame's.
  const TRootRect Created = Asked_;
  Known_ = *Frame;
  Asked_ = CreateAt();
  LaidOutFor_ = Asked_;
  XMoveResizeWindow(Dpy_, W_, Asked_.X, Asked_.Y, static_cast<unsigned>(Asked_.Width),
                    static_cast<unsigned>(Asked_.Height));
  SetHints(ClientFor(Known_), Known_);
  // The manager applies the resize when it gets to it: loaded, mutter does
  // so only after the window's owner has laid out for the size the window
  // still has (a rendering context takes it at once). Unless the resize is
  // seen applied now, the old size is what was laid out for, and the new
  // one, once it comes, is reported as any correction's.
  if (!AwaitResize(Dpy_, W_, Asked_.Width, Asked_.Height)) LaidOutFor_ = Created;
}

void TPlacement::Note(const XEvent& Event) {
  if (Dpy_ == nullptr || W_ == 0 || Event.xany.window != W_) return;
  if (Event.type == ReparentNotify) {
    // A manager came or went (one replacing another, one ended, one
    // started late): the window is placed afresh for whatever frames it
    // now, even after the user's or a tiling manager's hand-off, which was
    // the old manager's.
    Reparented_ = true;
    HandedOff_ = false;
    Dirty_ = true;
    // Given back to the root, the window is where the leaving manager put
    // it, and that counts as asked: the next correction's offset is from there.
    if (Event.xreparent.parent == DefaultRootWindow(Dpy_)) {
      Asked_.X = Event.xreparent.x;
      Asked_.Y = Event.xreparent.y;
    }
    return;
  }
  if (HandedOff_) return;
  switch (Event.type) {
    case MapNotify:
      Mapped_ = true;
      Dirty_ = true;
      break;
    case UnmapNotify:
      Mapped_ = false;
      break;
    case ConfigureNotify:
      Dirty_ = true;
      break;
    case PropertyNotify:
      if (Event.xproperty.atom == AtomsOf(Dpy_).NetFrameExtents) Dirty_ = true;
      break;
    default:
      break;
  }
}

void TPlacement::Settle() {
  if (Dpy_ == nullptr || W_ == 0 || HandedOff_) return;
  // A manager answers a map or a request with a burst of events (reparent,
  // configure, extents, sometimes twice); the window is looked at once the
  // burst is all in, not at each step of it.
  if (!Dirty_ && Clock::now() < Deadline()) return;
  Dirty_ = false;
  LookAgain_ = false;
  Correct();
}

TPlacement::Clock::time_point TPlacement::Deadline() const {
  auto When = Clock::time_point::max();
  if (Dpy_ == nullptr || W_ == 0 || HandedOff_ || !Mapped_) return When;
  if (Pending_) When = PendingSince_ + kCorrectionPatience;
  if (LookAgain_) When = std::min(When, LookAgainAt_);
  return When;
}

std::chrono::steady_clock::time_point SettlePlacements(Display* Dpy) {
  auto Wake = TPlacement::Clock::time_point::max();
  // A copy: settling may tell a window's owner, which may end a placement.
  for (TPlacement* Placement : std::vector<TPlacement*>(LivePlacements())) {
    if (Placement->Dpy_ != Dpy) continue;
    Placement->Settle();
    Wake = std::min(Wake, Placement->Deadline());
  }
  return Wake;
}

bool TPlacement::Unmanaged() const { return TopLevelOf(Dpy_, W_) == W_ && !WindowManagerHoldsScreen(Dpy_); }

bool TPlacement::CurrentFrame(TFrameExtents& Frame) const {
  // Unframed with no manager at all (before one starts, or between one's
  // end and the next one's start), the window is its own outer frame.
  if (Unmanaged()) {
    Frame = {};
    return true;
  }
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
  // A frame window with an alpha channel may hold an invisible shadow round
  // the frame the user sees (weston's is 32 pixels on each side, and weston
  // says nothing of it): the frame is where its pixels turn opaque.
  if (const auto Visible = OpaqueFrame(Dpy_, Top, Client.X - Outer.X, Client.Y - Outer.Y, Client.Width,
                                       Client.Height)) {
    // Read while the manager is still drawing its frame (weston under load
    // draws the title bar before the borders), the pixels tell of part of
    // it; and no event comes when it finishes. A frame read alike twice, a
    // look apart, is the drawn one.
    const bool Steady = LastOpaqueFrame_ && *LastOpaqueFrame_ == *Visible;
    LastOpaqueFrame_ = *Visible;
    if (!Steady) {
      FrameUndrawn_ = true;
      return false;
    }
    Frame = *Visible;
  } else if (HasAlpha(Dpy_, Top)) {
    FrameUndrawn_ = true;
    return false;  // not drawn yet: the shadow would be taken for frame
  }
  return true;
}

void TPlacement::LookAgainSoon() {
  if (UnsettledLooks_ >= kMaxUnsettledLooks) return;
  ++UnsettledLooks_;
  LookAgain_ = true;
  LookAgainAt_ = Clock::now() + kUnsettledLookInterval;
}

void TPlacement::ReportSize(const TRootRect& Now) {
  if (Now.Width == LaidOutFor_.Width && Now.Height == LaidOutFor_.Height) return;
  LaidOutFor_ = Now;
  if (Resized_) Resized_(Now.Width, Now.Height);
}

void TPlacement::StartAfresh() {
  Reparented_ = false;
  // The new manager may keep extents where the old one did not, or none may run.
  ManagerKeepsExtents_ = WindowManagerSupports(Dpy_, AtomsOf(Dpy_).NetFrameExtents);
  Placed_ = false;
  Corrections_ = 0;
  Reasked_ = 0;
  Answered_ = false;
  UnsettledLooks_ = 0;
}

void TPlacement::Correct() {
  if (!Mapped_) return;
  const bool Overdue = Pending_ && Clock::now() >= PendingSince_ + kCorrectionPatience;
  TRootRect Now;
  if (!RootRectOf(Dpy_, W_, Now)) {
    Pending_ = false;  // gone: nothing to wait for
    return;
  }
  if (Reparented_) StartAfresh();
  // A correction is done once the client shows the size it asked for (the
  // manager may report other changes in between); one the manager never
  // applies is given up after a while.
  if (Pending_) {
    const bool Applied = Now.Width == Asked_.Width && Now.Height == Asked_.Height &&
                         (!PendingMoves_ || Now.X != PendingFrom_.X || Now.Y != PendingFrom_.Y);
    if (!Applied && !Overdue) return;
    Pending_ = false;
    Answered_ = Applied;
    if (Applied) ReportSize(Now);
  }
  TFrameExtents Frame;
  FrameUndrawn_ = false;
  if (!CurrentFrame(Frame)) {
    if (FrameUndrawn_) LookAgainSoon();
    return;
  }
  // Only a settled look is trusted: the manager's frame window holds the
  // client at the extents it publishes (a frame window may be larger, with
  // invisible borders or a shadow, as mutter's and marco's are). Until then
  // (kwin's frame is still 0,0 and 1x1 right after reparenting) the place
  // read is not the one the manager gives, and the next event looks again.
  const TRootRect Framed{Now.X - Frame.Left, Now.Y - Frame.Top, Now.Width + Frame.Left + Frame.Right,
                         Now.Height + Frame.Top + Frame.Bottom};
  const Window Top = TopLevelOf(Dpy_, W_);
  TRootRect Outer;
  if (Top != W_) {
    if (!RootRectOf(Dpy_, Top, Outer) || !Holds(Outer, Framed)) {
      // The manager may finish framing without a word to the client
      // (weston moves and sizes its frame window and sends nothing).
      LookAgainSoon();
      return;
    }
    // Where the frame window is exactly the client plus the extents, its
    // corner is the truth: fluxbox shifts the client inside it while it
    // settles.
    if (Outer.Width == Framed.Width && Outer.Height == Framed.Height) {
      Now.X = Outer.X + Frame.Left;
      Now.Y = Outer.Y + Frame.Top;
    }
  } else if (!(Frame == TFrameExtents{})) {
    return;  // extents for a frame that is not there yet
  }
  const TRootRect Want = ClientFor(Frame);
  if (Now == Want) {
    Known_ = Frame;
    Placed_ = true;
    // A correction given up as overdue may still be applied later (a
    // manager slow under load): the size it gave is the window's all the same.
    ReportSize(Now);
    return;
  }
  // A correction given up as overdue whose window is still exactly as it
  // was before it has not been refused: the manager is slow (kwin under
  // load), or dropped it (openbox while it starts in another's place). It
  // is asked again as it was, never taken for the user's doing.
  if (Frame == Known_ && !Placed_ && Corrections_ > 0 && Now == PendingFrom_) {
    if (Reasked_ >= kMaxReasks) return;
    ++Reasked_;
    Ask();
    return;
  }
  // A correction the manager applied, for the frame it still has, that
  // left the window further from the goal than a frame's width was
  // refused: the manager keeps the window where it wants it (xfwm4 on a
  // monitor with an output), and another request from the offset it gave
  // would only be put further along, a growing series. Its place stands.
  // A smaller miss is a manager reading a move of a mapped client
  // otherwise than its map (fvwm and twm take the client's corner): the
  // next correction, from the offset it gave, lands.
  const bool FarOff = std::abs(Now.X - Want.X) > Frame.Left + Frame.Right ||
                      std::abs(Now.Y - Want.Y) > Frame.Top + Frame.Bottom;
  if (Frame == Known_ && Answered_ && FarOff) {
    HandedOff_ = true;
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
  // The manager put the client at Now for what was last asked: whether it
  // reads a move as the frame's corner, the client's or the inside of its
  // border, asking for the goal less that offset puts the client at the
  // goal. Both come from the settled look, so the same look gives the same
  // target.
  // With no manager the server places the window as asked, whatever moved
  // it last (a leaving manager moves it back to where it showed inside its
  // frame after giving it back).
  const bool Direct = Unmanaged();
  const int OffsetX = Direct ? 0 : Now.X - Asked_.X, OffsetY = Direct ? 0 : Now.Y - Asked_.Y;
  const TRootRect Request{Want.X - OffsetX, Want.Y - OffsetY, Want.Width, Want.Height};
  SetHints(Want, Frame);
  // A resize keeps the frame's corner under every manager: no move unless
  // one is needed.
  PendingMoves_ = Direct ? Request.X != Now.X || Request.Y != Now.Y : Request.X != Asked_.X || Request.Y != Asked_.Y;
  PendingFrom_ = Now;
  Asked_ = Request;
  Known_ = Frame;
  Ask();
}

void TPlacement::Ask() {
  {
    TXErrorScope Errors(Dpy_);
    if (PendingMoves_)
      XMoveResizeWindow(Dpy_, W_, Asked_.X, Asked_.Y, static_cast<unsigned>(Asked_.Width),
                        static_cast<unsigned>(Asked_.Height));
    else
      XResizeWindow(Dpy_, W_, static_cast<unsigned>(Asked_.Width), static_cast<unsigned>(Asked_.Height));
    Errors.Take();  // a window gone meanwhile needs no place
  }
  Pending_ = true;
  Answered_ = false;
  PendingSince_ = Clock::now();
}
