// The placement's driver; see placement.h.
#include "platform/x11/placement.h"

#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"
#include "platform/x11/properties.h"

namespace {

using Clock = std::chrono::steady_clock;

// Last resorts, each far beyond what the server's answers take on a busy
// machine or a slow link; none of them moves the window.
// A request the manager has not applied by then (a tiling manager decides
// the size itself, or one busy taking over the screen dropped it) is
// waited out, and made again where the window is unchanged.
constexpr std::chrono::milliseconds kRequestPatience(1000);
// Looks wait for the first Expose after a map, so that the first picture
// comes first; a window mapped wholly covered gets none.
constexpr std::chrono::milliseconds kFirstPaintPatience(1000);
// A look that could not be trusted, from a manager that finishes its frame
// without a word to the client (weston draws, moves and sizes its frame
// window later), is made again this often.
constexpr std::chrono::milliseconds kUnsettledLookInterval(50);

// The live placements, for SettlePlacements.
std::vector<TPlacement*>& LivePlacements() {
  static std::vector<TPlacement*> Live;
  return Live;
}

TRootRect ScreenOf(Display* Dpy) {
  const int ScreenNumber = DefaultScreen(Dpy);
  return {0, 0, DisplayWidth(Dpy, ScreenNumber), DisplayHeight(Dpy, ScreenNumber)};
}

}  // namespace

TPlacement::TPlacement(Display* Dpy, const TPlacementGoal& Goal, TResized Resized)
    : Dpy_(Dpy), Resized_(std::move(Resized)), Goal_(Goal) {
  LivePlacements().push_back(this);
}

TPlacement::~TPlacement() { std::erase(LivePlacements(), this); }

TRootRect TPlacement::CreateAt() const {
  const TFrameExtents& Frame = State_.Known;
  const TRootRect Client = PlacementClientFor(Goal_, Frame, ScreenOf(Dpy_));
  return {Client.X - Frame.Left, Client.Y - Frame.Top, Client.Width, Client.Height};
}

void TPlacement::SetHints(const TRootRect& Client, const TFrameExtents& Frame) {
  SetSizeHints(Dpy_, W_, {Client.X - Frame.Left, Client.Y - Frame.Top, Client.Width, Client.Height,
                          Goal_.Centred, Goal_.Centred});
}

void TPlacement::Prepare(Window W) {
  W_ = W;
  // The manager sizes its frame from the hints, so they come before asking
  // it how large that frame will be.
  SetHints(PlacementClientFor(Goal_, State_.Known, ScreenOf(Dpy_)), State_.Known);
  State_.Asked = CreateAt();
  ReportedWidth_ = State_.Asked.Width;
  ReportedHeight_ = State_.Asked.Height;
  if (RequestMade_) return;
  RequestMade_ = true;
  // Whether the manager takes the request is read while the caller
  // finishes the window.
  AskWindowManager(Dpy_);
  Asking_ = true;
}

void TPlacement::AwaitFrame() {
  if (!Asking_) return;
  Asking_ = false;
  const auto Frame = RequestFrameExtents(Dpy_, W_);
  if (!Frame) return;
  // Still unmapped: a plain request, the window's corner is the frame's. The
  // manager applies it before the map that follows, or with it; the size
  // reported stays the one the window was created at until a look sees the
  // new one, so an owner that laid out for the old size follows.
  const TRootRect Created = State_.Asked;
  State_.Known = *Frame;
  State_ = PlacementAskedBeforeMap(State_, Created, CreateAt(), *Frame);
  XMoveResizeWindow(Dpy_, W_, State_.Asked.X, State_.Asked.Y, static_cast<unsigned>(State_.Asked.Width),
                    static_cast<unsigned>(State_.Asked.Height));
  SetHints(PlacementClientFor(Goal_, State_.Known, ScreenOf(Dpy_)), State_.Known);
}

void TPlacement::Note(const XEvent& Event) {
  if (Dpy_ == nullptr || W_ == 0 || Event.xany.window != W_) return;
  switch (Event.type) {
    case ReparentNotify:
      WindowManagerChanged(Dpy_);
      State_ = PlacementReparented(State_, Event.xreparent.parent == DefaultRootWindow(Dpy_), Event.xreparent.x,
                                   Event.xreparent.y);
      Dirty_ = true;
      break;
    case MapNotify:
      Mapped_ = true;
      Exposed_ = false;
      MappedAt_ = Clock::now();
      State_ = PlacementMapped(State_);
      if (State_.Phase == TPlacementPhase::Correcting) AskedAt_ = MappedAt_;
      Dirty_ = true;
      break;
    case UnmapNotify:
      Mapped_ = false;
      break;
    case Expose:
      Exposed_ = true;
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

TPlacement::Clock::time_point TPlacement::Deadline() const {
  auto When = Clock::time_point::max();
  if (Dpy_ == nullptr || W_ == 0 || !Mapped_) return When;
  if (State_.Phase == TPlacementPhase::Yielded || State_.Phase == TPlacementPhase::Refused) return When;
  if (Dirty_ && !Exposed_) When = std::min(When, MappedAt_ + kFirstPaintPatience);
  if (State_.Phase == TPlacementPhase::Correcting) When = std::min(When, AskedAt_ + kRequestPatience);
  if (LookAgain_) When = std::min(When, LookAgainAt_);
  return When;
}

void TPlacement::Settle() {
  if (Dpy_ == nullptr || W_ == 0 || !Mapped_) return;
  if (State_.Phase == TPlacementPhase::Yielded || State_.Phase == TPlacementPhase::Refused) return;
  const auto Now = Clock::now();
  if (!Exposed_ && Now < MappedAt_ + kFirstPaintPatience) return;
  const bool Overdue = State_.Phase == TPlacementPhase::Correcting && Now >= AskedAt_ + kRequestPatience;
  const bool LookDue = LookAgain_ && Now >= LookAgainAt_;
  if (!Dirty_ && !Overdue && !LookDue) return;
  Dirty_ = false;
  LookAgain_ = false;
  const TPlacementLook Look = LookAtWindow(Dpy_, W_, WindowManagerSupports(Dpy_, AtomsOf(Dpy_).NetFrameExtents));
  // A manager that holds the screen but was not announced when it was last
  // read may be one still starting (openbox --replace announces itself
  // after it takes the screen): it is read again at the next look.
  if (Look.ManagerHoldsScreen && !WindowManagerRuns(Dpy_)) WindowManagerChanged(Dpy_);
  const TPlacementDecision Decision = DecidePlacement(Goal_, State_, Look, Overdue);
  State_ = Decision.Next;
  switch (Decision.Action) {
    case TPlacementAction::Ask:
      SetHints(Decision.Request, Decision.Frame);
      Ask(Decision.Request, State_.Moves);
      break;
    case TPlacementAction::LookAgainSoon:
      LookAgain_ = true;
      LookAgainAt_ = Now + kUnsettledLookInterval;
      break;
    case TPlacementAction::Wait:
      break;
  }
  // Last: the owner may repaint, or end the placement.
  if (Decision.SizeSettled && (Look.Client.Width != ReportedWidth_ || Look.Client.Height != ReportedHeight_)) {
    ReportedWidth_ = Look.Client.Width;
    ReportedHeight_ = Look.Client.Height;
    if (Resized_) Resized_(ReportedWidth_, ReportedHeight_);
  }
}

bool TPlacement::Pending() const {
  if (!Mapped_) return State_.Phase == TPlacementPhase::NotMapped;
  const bool Ended = State_.Phase == TPlacementPhase::Placed || State_.Phase == TPlacementPhase::Yielded ||
                     State_.Phase == TPlacementPhase::Refused;
  return !Ended || Dirty_ || Deadline() != Clock::time_point::max();
}

void TPlacement::Publish() {
  const int Now = Pending() ? 1 : 0;
  if (Now == Published_ || W_ == 0) return;
  Published_ = Now;
  // On the XCB side, its error (a window destroyed meanwhile) discarded
  // unread: no round trip, and nothing for anyone's error handler.
  xcb_connection_t* C = XGetXCBConnection(Dpy_);
  const std::uint32_t Value = static_cast<std::uint32_t>(Now);
  const xcb_void_cookie_t Cookie = xcb_change_property_checked(
      C, XCB_PROP_MODE_REPLACE, static_cast<xcb_window_t>(W_),
      static_cast<xcb_atom_t>(AtomsOf(Dpy_).QuarvelPlacementPending), XCB_ATOM_CARDINAL, 32, 1, &Value);
  xcb_discard_reply(C, Cookie.sequence);
  xcb_flush(C);
}

void TPlacement::Ask(const TRootRect& Request, bool Moves) {
  TXErrorScope Errors(Dpy_);
  if (Moves)
    XMoveResizeWindow(Dpy_, W_, Request.X, Request.Y, static_cast<unsigned>(Request.Width),
                      static_cast<unsigned>(Request.Height));
  else
    XResizeWindow(Dpy_, W_, static_cast<unsigned>(Request.Width), static_cast<unsigned>(Request.Height));
  XFlush(Dpy_);
  AskedAt_ = Clock::now();
  // A window gone meanwhile needs no place; its error is no one's concern.
  Errors.Take();
}

std::chrono::steady_clock::time_point SettlePlacements(Display* Dpy) {
  auto Wake = TPlacement::Clock::time_point::max();
  // A copy: settling may tell a window's owner, which may end a placement.
  for (TPlacement* Placement : std::vector<TPlacement*>(LivePlacements())) {
    if (Placement->Dpy_ != Dpy) continue;
    if (std::find(LivePlacements().begin(), LivePlacements().end(), Placement) == LivePlacements().end()) continue;
    Placement->Settle();
    Placement->Publish();
  }
  for (TPlacement* Placement : LivePlacements())
    if (Placement->Dpy_ == Dpy) Wake = std::min(Wake, Placement->Deadline());
  return Wake;
}
