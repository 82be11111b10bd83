// Our forms' top-level X windows: creation, once the visual is known, as
// every top-level window is made (top_level.h), showing and hiding, and the
// translation of their X events into paint and close.
//
// Needs from the caller: ApplicationDisplay() open (TApplication::Initialize
// does it), one thread. Does not: child windows, input, or painting beyond
// the background erase.
#include "platform/x11/window.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/x11/display.h"
#include "platform/x11/errors.h"
#include "platform/x11/properties.h"
#include "platform/x11/top_level.h"

namespace {

std::vector<TFormWindowSubscriber*>& Subscribers() {
  static std::vector<TFormWindowSubscriber*> Known;
  return Known;
}

}  // namespace

void SubscribeToFormWindows(TFormWindowSubscriber& Subscriber) {
  auto& Known = Subscribers();
  if (std::find(Known.begin(), Known.end(), &Subscriber) == Known.end()) Known.push_back(&Subscriber);
}

void UnsubscribeFromFormWindows(TFormWindowSubscriber& Subscriber) { std::erase(Subscribers(), &Subscriber); }

TXWindow* CreateFormWindow(const TWindowLook& Look) {
  Display* Dpy = ApplicationDisplay();
  if (Dpy == nullptr) return nullptr;
  const int Screen = DefaultScreen(Dpy);
  auto Record = std::make_unique<TXWindow>();
  Record->Dpy = Dpy;
  Record->Vis = DefaultVisual(Dpy, Screen);
  Record->Cmap = DefaultColormap(Dpy, Screen);
  Record->Look = Look;
  TXWindow* Self = Record.get();
  const auto Resized = [Self](int Width, int Height) {
    // Where the frame is learnt only after mapping (fluxbox, fvwm, twm), or
    // the manager applied the size asked before mapping only after the
    // window's owner had laid out for the size it still had, what the window
    // shows was made for a client that never was its real one. An owner
    // that laid out for another size follows, and the whole window is
    // exposed for one paint at the size it keeps (a growth exposes only
    // where it grew); one that already has it changes nothing, so a picture
    // once right stays.
    bool Followed = false;
    for (TFormWindowSubscriber* Subscriber : std::vector(Subscribers()))
      Followed = Subscriber->ClientResizedByPlacement(*Self, Width, Height) || Followed;
    if (!Followed) return;
    Self->Sync.BeginPaint();
    XClearArea(Self->Dpy, Self->Id, 0, 0, 0, 0, True);
    XFlush(Self->Dpy);
  };
  Record->Placement.emplace(Dpy, TPlacementGoal{false, Look.Left, Look.Top, Look.Width, Look.Height}, Resized);
  return Record.release();
}

bool RealizeFormWindow(TXWindow* Window, Visual* Vis, int Depth) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Gone || Vis == nullptr) return false;
  if (Window->Id != 0) return Window->Vis == Vis;
  Display* Dpy = Window->Dpy;
  const int Screen = DefaultScreen(Dpy);
  const bool Shared = Vis == DefaultVisual(Dpy, Screen);
  // A window of another visual needs a colormap of that visual.
  const Colormap Cmap =
      Shared ? DefaultColormap(Dpy, Screen) : XCreateColormap(Dpy, DefaultRootWindow(Dpy), Vis, AllocNone);
  TXErrorScope Errors(Dpy);
  const TWindowLook& Look = Window->Look;
  const unsigned long Creation = NextRequest(Dpy);
  const ::Window New =
      CreateTopLevel(Dpy, {Vis, Depth, Cmap, PixelOf(Dpy, Vis, Cmap, Look.Colour)},
                     {TTopLevelLook::Normal, None, Look.Caption, Look.Identity},
                     *Window->Placement, Window->Sync, Window->State);
  // The error, if any, is left to the caller's scope to report. The window's
  // creation has been answered by the round trips made since; an error of a
  // request after it reaches the caller's scope all the same.
  if (New == 0 || Errors.PeekBefore(Creation + 1) != 0) {
    if (New != 0) XDestroyWindow(Dpy, New);
    if (!Shared) XFreeColormap(Dpy, Cmap);
    XSync(Dpy, False);
    return false;
  }
  Window->Id = New;
  Window->Vis = Vis;
  Window->Cmap = Cmap;
  Window->OwnsColormap = !Shared;
  XFlush(Dpy);
  return true;
}

void DestroyFormWindow(TXWindow* Window) {
  if (Window == nullptr) return;
  for (TFormWindowSubscriber* Subscriber : std::vector(Subscribers())) Subscriber->Destroying(*Window);
  if (Window->Dpy != nullptr) {
    if (Window->Id != 0) XDestroyWindow(Window->Dpy, Window->Id);
    if (Window->OwnsColormap) XFreeColormap(Window->Dpy, Window->Cmap);
    XFlush(Window->Dpy);
  }
  delete Window;
}

void ShowFormWindow(TXWindow* Window) {
  if (Window == nullptr || Window->Dpy == nullptr) return;
  if (Window->Id == 0) {
    // Shown before any visual was bound: the default one.
    const int Screen = DefaultScreen(Window->Dpy);
    TXErrorScope Errors(Window->Dpy);
    if (!RealizeFormWindow(Window, DefaultVisual(Window->Dpy, Screen), DefaultDepth(Window->Dpy, Screen)))
      return;
  }
  XMapRaised(Window->Dpy, Window->Id);
  XFlush(Window->Dpy);
}

void HideFormWindow(TXWindow* Window) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return;
  Display* Dpy = Window->Dpy;
  // Also tells the manager through the root, in case the window never got
  // as far as being mapped.
  XWithdrawWindow(Dpy, Window->Id, DefaultScreen(Dpy));
  XSync(Dpy, False);
  Window->State.Mapped = false;
}

namespace {

TFormWindowEvent Translate(TXWindow* Window, const XEvent& Event) {
  Display* Dpy = Window->Dpy;
  switch (HandleTopLevelEvent(Dpy, Window->Id, *Window->Placement, Window->Sync, Window->State, Event)) {
    case TTopLevelEvent::Mapped:
      return TFormWindowEvent::Nothing;
    case TTopLevelEvent::CloseRequested:
      return TFormWindowEvent::Close;
    case TTopLevelEvent::Destroyed:
      // Gone from under us: nothing is left to show, so the form closes.
      Window->Id = 0;
      Window->Gone = true;
      return TFormWindowEvent::Close;
    case TTopLevelEvent::Answered:
      return TFormWindowEvent::Nothing;
    case TTopLevelEvent::Restored:
      // xfwm4, fluxbox, fvwm, marco and kwin map and expose the window
      // before they say so, while it still counted as iconified.
      return TFormWindowEvent::Paint;
    case TTopLevelEvent::Other:
      break;
  }
  switch (Event.type) {
    case Expose: {
      const XExposeEvent& Area = Event.xexpose;
      // The erase is the paint's first step: a compositing manager must not
      // take it for the picture (frame_sync.h).
      Window->Sync.BeginPaint();
      XClearArea(Dpy, Window->Id, Area.x, Area.y, static_cast<unsigned>(Area.width),
                 static_cast<unsigned>(Area.height), False);
      // One paint for the whole series; none for an iconified window.
      if (Area.count == 0 && Window->State.Mapped && !Window->State.Iconic) return TFormWindowEvent::Paint;
      return TFormWindowEvent::Nothing;
    }
    default:
      return TFormWindowEvent::Nothing;
  }
}

}  // namespace

TFormWindowEvent TranslateFormEvent(TXWindow* Window, const XEvent& Event) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return TFormWindowEvent::Nothing;
  const TFormWindowEvent Result = Translate(Window, Event);
  if (Result == TFormWindowEvent::Paint) Window->Sync.BeginPaint();
  return Result;
}

void EndFormPaint(TXWindow* Window) {
  if (Window != nullptr) Window->Sync.EndPaint();
}
