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
  const int ScreenNumber = DefaultScreen(Dpy);
  auto Record = std::make_unique<TXWindow>();
  Record->Dpy = Dpy;
  Record->Vis = DefaultVisual(Dpy, ScreenNumber);
  Record->Cmap = DefaultColormap(Dpy, ScreenNumber);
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

bool RealizeFormWindow(TXWindow* Form, Visual* Vis, int VisualDepth) {
  if (Form == nullptr || Form->Dpy == nullptr || Form->Gone || Vis == nullptr) return false;
  if (Form->Id != 0) return Form->Vis == Vis;
  Display* Dpy = Form->Dpy;
  const int ScreenNumber = DefaultScreen(Dpy);
  const bool Shared = Vis == DefaultVisual(Dpy, ScreenNumber);
  // A window of another visual needs a colormap of that visual.
  const Colormap Cmap =
      Shared ? DefaultColormap(Dpy, ScreenNumber) : XCreateColormap(Dpy, DefaultRootWindow(Dpy), Vis, AllocNone);
  TXErrorScope Errors(Dpy);
  const TWindowLook& Look = Form->Look;
  const unsigned long Creation = NextRequest(Dpy);
  const Window New =
      CreateTopLevel(Dpy, {Vis, VisualDepth, Cmap, PixelOf(Dpy, Vis, Cmap, Look.Colour)},
                     {TTopLevelLook::Normal, None, Look.Caption, Look.Identity},
                     *Form->Placement, Form->Sync, Form->State);
  // The error, if any, is left to the caller's scope to report. The window's
  // creation has been answered by the round trips made since; an error of a
  // request after it reaches the caller's scope all the same.
  if (New == 0 || Errors.PeekBefore(Creation + 1) != 0) {
    if (New != 0) XDestroyWindow(Dpy, New);
    if (!Shared) XFreeColormap(Dpy, Cmap);
    XSync(Dpy, False);
    return false;
  }
  Form->Id = New;
  Form->Vis = Vis;
  Form->Cmap = Cmap;
  Form->OwnsColormap = !Shared;
  XFlush(Dpy);
  return true;
}

void DestroyFormWindow(TXWindow* Form) {
  if (Form == nullptr) return;
  for (TFormWindowSubscriber* Subscriber : std::vector(Subscribers())) Subscriber->Destroying(*Form);
  if (Form->Dpy != nullptr) {
    if (Form->Id != 0) XDestroyWindow(Form->Dpy, Form->Id);
    if (Form->OwnsColormap) XFreeColormap(Form->Dpy, Form->Cmap);
    XFlush(Form->Dpy);
  }
  delete Form;
}

void ShowFormWindow(TXWindow* Form) {
  if (Form == nullptr || Form->Dpy == nullptr) return;
  if (Form->Id == 0) {
    // Shown before any visual was bound: the default one.
    const int ScreenNumber = DefaultScreen(Form->Dpy);
    TXErrorScope Errors(Form->Dpy);
    if (!RealizeFormWindow(Form, DefaultVisual(Form->Dpy, ScreenNumber), DefaultDepth(Form->Dpy, ScreenNumber)))
      return;
  }
  XMapRaised(Form->Dpy, Form->Id);
  XFlush(Form->Dpy);
}

void HideFormWindow(TXWindow* Form) {
  if (Form == nullptr || Form->Dpy == nullptr || Form->Id == 0) return;
  Display* Dpy = Form->Dpy;
  // Also tells the manager through the root, in case the window never got
  // as far as being mapped.
  XWithdrawWindow(Dpy, Form->Id, DefaultScreen(Dpy));
  XSync(Dpy, False);
  Form->State.Mapped = false;
}

namespace {

TFormWindowEvent Translate(TXWindow* Form, const XEvent& Event) {
  Display* Dpy = Form->Dpy;
  switch (HandleTopLevelEvent(Dpy, Form->Id, *Form->Placement, Form->Sync, Form->State, Event)) {
    case TTopLevelEvent::Mapped:
      return TFormWindowEvent::Nothing;
    case TTopLevelEvent::CloseRequested:
      return TFormWindowEvent::Close;
    case TTopLevelEvent::Destroyed:
      // Gone from under us: nothing is left to show, so the form closes.
      Form->Id = 0;
      Form->Gone = true;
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
      // The Exposes of this window that follow this one in the queue, as
      // far as the connection has them now, join it: one erase of their
      // bounds and one paint for all the series they hold. A flood (any
      // client may send Exposes, and a window dragged over ours sends
      // series after series) is then painted once per read, not once per
      // series; an Expose that comes alone is still painted alone. Only
      // those straight ahead are taken, so nothing overtakes another event
      // (a configure's paint must come at its new size).
      XExposeEvent Area = Event.xexpose;
      int Left = Area.x, Top = Area.y, Right = Area.x + Area.width, Bottom = Area.y + Area.height;
      // X's width or height 0: as far as the window goes.
      bool ToRight = Area.width == 0, ToBottom = Area.height == 0;
      while (XEventsQueued(Dpy, QueuedAfterReading) > 0) {
        XEvent Next;
        XPeekEvent(Dpy, &Next);
        if (Next.type != Expose || Next.xexpose.window != Form->Id) break;
        XNextEvent(Dpy, &Next);
        Area = Next.xexpose;
        Left = std::min(Left, Area.x);
        Top = std::min(Top, Area.y);
        Right = std::max(Right, Area.x + Area.width);
        Bottom = std::max(Bottom, Area.y + Area.height);
        ToRight = ToRight || Area.width == 0;
        ToBottom = ToBottom || Area.height == 0;
      }
      // The erase is the paint's first step: a compositing manager must not
      // take it for the picture (frame_sync.h).
      Form->Sync.BeginPaint();
      XClearArea(Dpy, Form->Id, Left, Top, ToRight ? 0u : static_cast<unsigned>(Right - Left),
                 ToBottom ? 0u : static_cast<unsigned>(Bottom - Top), False);
      // One paint for the whole series; none for an iconified window.
      if (Area.count != 0 || !Form->State.Mapped || Form->State.Iconic) return TFormWindowEvent::Nothing;
      // None for a window whose DestroyNotify is already in: it is gone,
      // and neither we nor the driver may draw on it (Mesa's softpipe
      // crashes reading back a window destroyed under it). The notice goes
      // back at the head of the queue, to be handled next.
      XEvent Destroyed;
      if (XCheckTypedWindowEvent(Dpy, Form->Id, DestroyNotify, &Destroyed)) {
        XPutBackEvent(Dpy, &Destroyed);
        return TFormWindowEvent::Nothing;
      }
      return TFormWindowEvent::Paint;
    }
    default:
      return TFormWindowEvent::Nothing;
  }
}

}  // namespace

TFormWindowEvent TranslateFormEvent(TXWindow* Form, const XEvent& Event) {
  if (Form == nullptr || Form->Dpy == nullptr || Form->Id == 0) return TFormWindowEvent::Nothing;
  const TFormWindowEvent Result = Translate(Form, Event);
  if (Result == TFormWindowEvent::Paint) Form->Sync.BeginPaint();
  return Result;
}

void EndFormPaint(TXWindow* Form) {
  if (Form != nullptr) Form->Sync.EndPaint();
}
