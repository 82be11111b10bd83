// Internal to platform/: the X11 record of a form's top-level window, shared
// by the window code (window.cpp) and the layers above it, which take it as
// their window handle.
//
// An X window takes its visual when it is created, so the record comes first
// and the X window only once its visual is known: when the layer above binds
// one (RealizeFormWindow), or with the default visual when the window is
// shown without. One X window per record, never replaced. The record keeps
// what the window shows (TWindowLook) until then, so it needs nothing of the
// form.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/x11/frame_sync.h"
#include "platform/x11/identity.h"
#include "platform/x11/placement.h"
#include "platform/x11/top_level.h"

// What a top-level window shows and tells the window manager, fixed when it
// is created.
struct TWindowLook {
  std::string Caption;  // UTF-8
  int Left = 0;         // the frame's outer corner
  int Top = 0;
  int Width = 1;        // the frame's outer size
  int Height = 1;
  std::uint32_t Colour = 0xFFFFFF;  // the background, 0xRRGGBB
  TWindowIdentity Identity;
};

// The layers above keep whatever else they bind to a window (a pixel format,
// a rendering context) in their own tables, keyed by the record.
struct TXWindow {
  Display* Dpy = nullptr;
  Window Id = 0;  // 0 until realized, and again once destroyed from outside
  bool Gone = false;  // destroyed from outside: never realized again
  Visual* Vis = nullptr;
  Colormap Cmap = 0;
  TWindowLook Look;

  // Kept by window.cpp.
  bool OwnsColormap = false;  // Cmap was made for Vis and goes with the window
  std::optional<TPlacement> Placement;  // keeps the outer frame at Look's place and size
  TFrameSync Sync;            // tells a compositing manager when a paint is complete
  TTopLevelState State;       // mapped, iconified and the client's size, as the server last said
};

// Whoever keeps state keyed by the records, or sized from their client
// area (the WGL layer), subscribes; every subscriber hears of every record.
class TFormWindowSubscriber {
 public:
  virtual ~TFormWindowSubscriber() = default;
  // The placement, while still correcting for the frame, found the client
  // settled at Width by Height. Never for a resize by the user or a tiling
  // manager. True when the subscriber had laid out for another size and
  // followed (the window is then painted again whole); whatever it draws
  // meanwhile it frames with Form.Sync.BeginPaint() first.
  virtual bool ClientResizedByPlacement(TXWindow& Form, int Width, int Height) = 0;
  // DestroyFormWindow is about to free the record.
  virtual void Destroying(TXWindow& Form) = 0;
};
void SubscribeToFormWindows(TFormWindowSubscriber& Subscriber);
void UnsubscribeFromFormWindows(TFormWindowSubscriber& Subscriber);

// The record of a top-level window on the application's display, not yet
// realized; nullptr when there is no display.
TXWindow* CreateFormWindow(const TWindowLook& Look);
// Creates the hidden X window with the given visual and every property
// (caption, class, hints, icon, background, placement). True when it is
// there with that visual, also when it already was; false (an X error
// left to the caller's scope) when the server refuses, or the window
// exists with another visual or has been destroyed.
bool RealizeFormWindow(TXWindow* Form, Visual* Vis, int VisualDepth);
// Destroys the X window and frees the record.
void DestroyFormWindow(TXWindow* Form);

// Maps the window, realized with the default visual if it is not yet; the
// window manager (if any) puts its frame round it.
void ShowFormWindow(TXWindow* Form);
// Withdraws the window (ICCCM 4.1.4) and waits until the server has
// unmapped it.
void HideFormWindow(TXWindow* Form);

enum class TFormWindowEvent { Nothing, Paint, Close };

// Handles one event for the window: erases each exposed area in the
// window's colour, the paint's frame begun (frame_sync.h: from the erase to
// EndFormPaint a compositing manager takes no picture of the window), keeps
// State, hands the event to the placement
// (which, when a correction it makes later changes the client's size, tells
// the subscribers and has the whole window exposed), has the whole window
// exposed when its client shrinks, and does what every
// top-level window does (top_level.h), answering the manager's pings. Says Paint at the end of an expose series while
// the window is shown and not iconified, and when WM_STATE leaves Iconic
// while the window is mapped: managers map and expose a restored window
// before or after saying so, and a compositing one sends no Expose at all
// later, so a paint skipped while iconified is made up then. Says Close
// when the window manager asks to close the window or the window has been
// destroyed from outside.
TFormWindowEvent TranslateFormEvent(TXWindow* Form, const XEvent& Event);
// The paint TranslateFormEvent asked for is over, whether it drew or
// failed, and what it drew is flushed: a compositing manager may take the
// window's picture now, and a manager's sync request is answered. Before
// anything else is shown (an error box).
void EndFormPaint(TXWindow* Form);
