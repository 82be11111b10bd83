// The top-level window every window of ours is; see top_level.h.
#include "platform/x11/top_level.h"

#include <X11/Xatom.h>

#include <vector>

#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"
#include "platform/x11/properties.h"
#include "platform/x11/startup_notification.h"

namespace {

constexpr long kIconicState = 3;  // WM_STATE's state field (ICCCM 4.1.3.1)

// The configure of W's own (not a child's) that the server or the manager
// sent: what it changed, and whether it brings a paint.
void Configured(Display* Dpy, Window W, TFrameSync& Sync, TTopLevelState& State, const XConfigureEvent& Size) {
  if (Size.window != W) return;
  const bool Shrunk = Size.width < State.Width || Size.height < State.Height;
  const bool Resized = Size.width != State.Width || Size.height != State.Height;
  State.Width = Size.width;
  State.Height = Size.height;
  if (Shrunk) {
    Sync.BeginPaint();
    XClearArea(Dpy, W, 0, 0, 0, 0, True);
  }
  // A resize of a shown window brings a paint (where it grew, or whole
  // when it shrank); a move alone, or a configure that changes nothing,
  // brings none and is answered now.
  Sync.Configured(Resized && State.Mapped && !State.Iconic);
}

}  // namespace

Window CreateTopLevel(Display* Dpy, const TTopLevelSurface& Surface, const TTopLevelLook& Look,
                      TPlacement& Placement, TFrameSync& Sync, TTopLevelState& State) {
  // Created where it goes: some managers ignore a move made before mapping.
  const TRootRect Place = Placement.CreateAt();
  XSetWindowAttributes Attributes{};
  Attributes.background_pixel = Surface.Background;
  Attributes.border_pixel = 0;  // needed whenever the visual differs from the root's
  Attributes.colormap = Surface.Cmap;
  // A resized window keeps what it shows and is exposed only where it grew,
  // as a window class without redraw-on-resize behaves. It keeps it at its
  // lower left, where OpenGL anchors its picture: brought back to its first
  // size (a maximise restored, a drag out and back) it shows the first
  // picture whole again without a paint, which a compositing manager would
  // not ask for; kept at the top left it would show the white top of the
  // larger window, or a sliver of the picture.
  Attributes.bit_gravity = SouthWestGravity;
  Attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask | Surface.InputEvents;
  const Window W = XCreateWindow(
      Dpy, DefaultRootWindow(Dpy), Place.X, Place.Y, static_cast<unsigned>(Place.Width),
      static_cast<unsigned>(Place.Height), 0, Surface.Depth, InputOutput, Surface.Vis,
      CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &Attributes);
  // Any client may destroy it, with our requests and the driver's on their way.
  ExpectOutsideDestroy(W);
  if (W == 0) return W;
  State = {Place.Width, Place.Height, false, false};

  const TAtoms& Atoms = AtomsOf(Dpy);
  SetTitle(Dpy, W, Look.Caption);
  SetWindowIdentity(Dpy, W, Look.Identity);
  if (Look.Kind == TTopLevelLook::ModalDialog)
    SetModalDialog(Dpy, W, Look.Owner);
  else
    SetLongProperty(Dpy, W, Atoms.NetWmWindowType, XA_ATOM, {static_cast<long>(Atoms.NetWmWindowTypeNormal)});
  // What the manager offers is read while the counters are set up.
  Placement.Prepare(W);
  // The ping lets a manager tell a window that hangs from one that is busy
  // drawing; it is answered from every loop, the error box's too.
  std::vector<Atom> Protocols = {Atoms.WmDeleteWindow, Atoms.NetWmPing};
  if (Sync.Attach(Dpy, W)) Protocols.push_back(Atoms.NetWmSyncRequest);
  XSetWMProtocols(Dpy, W, Protocols.data(), static_cast<int>(Protocols.size()));
  Placement.AwaitFrame();
  return W;
}

TTopLevelEvent HandleTopLevelEvent(Display* Dpy, Window W, TPlacement& Placement, TFrameSync& Sync,
                                   TTopLevelState& State, const XEvent& Event) {
  Placement.Note(Event);
  switch (Event.type) {
    case MapNotify:
      State.Mapped = true;
      CompleteStartup(Dpy);
      return TTopLevelEvent::Mapped;
    case UnmapNotify:
      Sync.BeginPaint();
      State.Mapped = false;
      return TTopLevelEvent::Other;
    case ConfigureNotify:
      Configured(Dpy, W, Sync, State, Event.xconfigure);
      return TTopLevelEvent::Other;
    case PropertyNotify: {
      const Atom WmState = AtomsOf(Dpy).WmState;
      if (Event.xproperty.atom != WmState) return TTopLevelEvent::Other;
      const auto Items = LongProperty(Dpy, W, WmState, WmState);
      const bool WasIconic = State.Iconic;
      State.Iconic = !Items.empty() && Items[0] == kIconicState;
      return WasIconic && !State.Iconic && State.Mapped ? TTopLevelEvent::Restored : TTopLevelEvent::Other;
    }
    case ClientMessage: {
      const XClientMessageEvent& Message = Event.xclient;
      const TAtoms& Atoms = AtomsOf(Dpy);
      if (Message.message_type != Atoms.WmProtocols || Message.format != 32) return TTopLevelEvent::Other;
      const Atom Protocol = static_cast<Atom>(Message.data.l[0]);
      if (Protocol == Atoms.WmDeleteWindow) return TTopLevelEvent::CloseRequested;
      if (Protocol == Atoms.NetWmSyncRequest) {
        Sync.Requested(Message);
        return TTopLevelEvent::Answered;
      }
      if (Protocol != Atoms.NetWmPing) return TTopLevelEvent::Other;
      // Answered to the root, which shows the manager we are alive.
      XEvent Pong = Event;
      Pong.xclient.window = DefaultRootWindow(Dpy);
      XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask, &Pong);
      XFlush(Dpy);
      return TTopLevelEvent::Answered;
    }
    case DestroyNotify:
      if (Event.xdestroywindow.window != W) return TTopLevelEvent::Other;
      State.Mapped = false;
      return TTopLevelEvent::Destroyed;
    default:
      return TTopLevelEvent::Other;
  }
}

bool DestroyNoticeQueued(Display* Dpy, Window W) {
  struct TSearch {
    Window Target;
    bool Found;
  } Search{W, false};
  // The predicate sees every queued event and takes none.
  const auto Look = [](Display*, XEvent* Event, XPointer Arg) -> Bool {
    auto* Seek = reinterpret_cast<TSearch*>(Arg);
    if (Event->type == DestroyNotify && Event->xdestroywindow.window == Seek->Target) Seek->Found = true;
    return False;
  };
  XEvent Unused;
  XCheckIfEvent(Dpy, &Unused, Look, reinterpret_cast<XPointer>(&Search));
  return Search.Found;
}
