// Our top-level X windows: creation, once its visual is known, with every
// property a window manager reads, placed by the outer frame (placement.h),
// showing and hiding, and the translation of their X events into paint and
// close.
//
// Needs from the caller: ApplicationDisplay() open (TApplication::Initialize
// does it), one thread. Does not:
// child windows, input, or painting beyond the background erase.
#include "platform/x11/window.h"

#include <X11/Xatom.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "platform/x11/display.h"
#include "platform/x11/errors.h"
#include "platform/x11/identity.h"
#include "platform/x11/properties.h"
#include "platform/x11/startup_notification.h"

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | PropertyChangeMask;
constexpr long kIconicState = 3;  // WM_STATE's state field (ICCCM 4.1.3.1)

// Everything but the size hints, which the placement sets.
void SetWindowProperties(Display* Dpy, Window W, const TWindowLook& Look) {
  SetTitle(Dpy, W, Look.Caption);
  SetWindowIdentity(Dpy, W, {Look.Instance, Look.Class, Look.Icon});

  std::array<Atom, 2> Protocols = {AtomNamed(Dpy, "WM_DELETE_WINDOW"), AtomNamed(Dpy, "_NET_WM_PING")};
  XSetWMProtocols(Dpy, W, Protocols.data(), static_cast<int>(Protocols.size()));

  SetLongProperty(Dpy, W, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                  {static_cast<long>(AtomNamed(Dpy, "_NET_WM_WINDOW_TYPE_NORMAL"))});
}

// A new hidden top-level window at Place with every property set and placed;
// 0 (or an X error pending) when the server refuses.
Window MakeWindow(Display* Dpy, Visual* Vis, int Depth, Colormap Cmap, const TWindowLook& Look,
                  TPlacement& Placement) {
  const TRootRect Place = Placement.CreateAt();
  XSetWindowAttributes Attributes{};
  Attributes.background_pixel = PixelOf(Dpy, Vis, Cmap, Look.Colour);
  Attributes.border_pixel = 0;  // needed whenever the visual differs from the root's
  Attributes.colormap = Cmap;
  // A window grown by the user keeps what it shows and is exposed only where
  // it grew, as a window class without redraw-on-resize behaves.
  Attributes.bit_gravity = NorthWestGravity;
  Attributes.event_mask = kEventMask;
  const Window W = XCreateWindow(
      Dpy, DefaultRootWindow(Dpy), Place.X, Place.Y, static_cast<unsigned>(Place.Width),
      static_cast<unsigned>(Place.Height), 0, Depth, InputOutput, Vis,
      CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &Attributes);
  if (W == 0) return W;
  SetWindowProperties(Dpy, W, Look);
  Placement.Prepare(W);
  return W;
}

}  // namespace

TXWindow* CreateFormWindow(const TWindowLook& Look) {
  Display* Dpy = ApplicationDisplay();
  if (Dpy == nullptr) return nullptr;
  const int Screen = DefaultScreen(Dpy);
  auto Record = std::make_unique<TXWindow>();
  Record->Dpy = Dpy;
  Record->Vis = DefaultVisual(Dpy, Screen);
  Record->Depth = DefaultDepth(Dpy, Screen);
  Record->Cmap = DefaultColormap(Dpy, Screen);
  Record->Look = Look;
  Record->Placement.emplace(Dpy, TPlacementGoal{false, Look.Left, Look.Top, Look.Width, Look.Height});
  TXWindow* Self = Record.get();
  Record->Placement->OnResizedByCorrection = [Self](int Width, int Height) {
    // Where the frame is learnt only after mapping (fluxbox, fvwm, twm) the
    // window was shown, and maybe painted, at the size it had before: what
    // it shows, and any state sized from it, were made for a
    // client that never was the window's real one. Shrinking exposes
    // nothing (north-west bit gravity), so the window is exposed whole for
    // one paint at the size it keeps.
    if (Self->ClientResizedByPlacement) Self->ClientResizedByPlacement(Width, Height);
    XClearArea(Self->Dpy, Self->Id, 0, 0, 0, 0, True);
    XFlush(Self->Dpy);
  };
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
  const ::Window New = MakeWindow(Dpy, Vis, Depth, Cmap, Window->Look, *Window->Placement);
  // The error, if any, is left to the caller's scope to report.
  if (New == 0 || Errors.Peek() != 0) {
    if (New != 0) XDestroyWindow(Dpy, New);
    if (!Shared) XFreeColormap(Dpy, Cmap);
    XSync(Dpy, False);
    return false;
  }
  Window->Id = New;
  Window->Vis = Vis;
  Window->Depth = Depth;
  Window->Cmap = Cmap;
  Window->OwnsColormap = !Shared;
  XFlush(Dpy);
  return true;
}

void DestroyFormWindow(TXWindow* Window) {
  if (Window == nullptr) return;
  if (Window->Destroying) Window->Destroying();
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
  XUnmapWindow(Dpy, Window->Id);
  // Withdrawing a top-level window also tells the manager through the root
  // (ICCCM 4.1.4), in case the window never got as far as being mapped.
  XEvent Unmap{};
  Unmap.xunmap.type = UnmapNotify;
  Unmap.xunmap.event = DefaultRootWindow(Dpy);
  Unmap.xunmap.window = Window->Id;
  Unmap.xunmap.from_configure = False;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &Unmap);
  XSync(Dpy, False);
  Window->Mapped = false;
}

TFormWindowEvent TranslateFormEvent(TXWindow* Window, const XEvent& Event) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return TFormWindowEvent::Nothing;
  Display* Dpy = Window->Dpy;
  Window->Placement->Note(Event);
  switch (Event.type) {
    case Expose: {
      const XExposeEvent& Area = Event.xexpose;
      XClearArea(Dpy, Window->Id, Area.x, Area.y, static_cast<unsigned>(Area.width),
                 static_cast<unsigned>(Area.height), False);
      // One paint for the whole series; none for an iconified window.
      if (Area.count == 0 && Window->Mapped && !Window->Iconic) return TFormWindowEvent::Paint;
      return TFormWindowEvent::Nothing;
    }
    case MapNotify:
      Window->Mapped = true;
      CompleteStartup(Dpy);
      return TFormWindowEvent::Nothing;
    case UnmapNotify:
      Window->Mapped = false;
      return TFormWindowEvent::Nothing;
    case PropertyNotify:
      if (Event.xproperty.atom == AtomNamed(Dpy, "WM_STATE")) {
        const Atom State = AtomNamed(Dpy, "WM_STATE");
        const auto Items = LongProperty(Dpy, Window->Id, State, State);
        const bool WasIconic = Window->Iconic;
        Window->Iconic = !Items.empty() && Items[0] == kIconicState;
        // Restored: xfwm4, fluxbox, fvwm, marco and kwin map and expose the
        // window before they say so, while it still counted as iconified.
        if (WasIconic && !Window->Iconic && Window->Mapped) return TFormWindowEvent::Paint;
      }
      return TFormWindowEvent::Nothing;
    case ClientMessage: {
      const XClientMessageEvent& Message = Event.xclient;
      if (Message.message_type != AtomNamed(Dpy, "WM_PROTOCOLS") || Message.format != 32)
        return TFormWindowEvent::Nothing;
      const Atom Protocol = static_cast<Atom>(Message.data.l[0]);
      if (Protocol == AtomNamed(Dpy, "WM_DELETE_WINDOW")) return TFormWindowEvent::Close;
      if (Protocol == AtomNamed(Dpy, "_NET_WM_PING")) {
        // Answered to the root, which shows the manager we are alive.
        XEvent Pong = Event;
        Pong.xclient.window = DefaultRootWindow(Dpy);
        XSendEvent(Dpy, DefaultRootWindow(Dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &Pong);
        XFlush(Dpy);
      }
      return TFormWindowEvent::Nothing;
    }
    case DestroyNotify:
      if (Event.xdestroywindow.window != Window->Id) return TFormWindowEvent::Nothing;
      // Gone from under us: nothing is left to show, so the form closes.
      Window->Id = 0;
      Window->Gone = true;
      Window->Mapped = false;
      return TFormWindowEvent::Close;
    default:
      return TFormWindowEvent::Nothing;
  }
}
