// Internal to platform/: what every top-level window of the program is and
// does alike, the main window and the error box: how it is created (its
// attributes, title, identity, protocols and type, placed by its outer
// frame) and the events all of them answer the same way (the placement's,
// the map that ends a launch, the manager's ping, sync request and close
// request, and the window destroyed under us).
//
// Needs from the caller: an open Display whose windows are placed
// (placement.h), one thread, every paint framed (frame_sync.h). Does not:
// draw, map, or act on a close; the window's owner does.
#pragma once

#include <X11/Xlib.h>

#include <string>

#include "platform/x11/frame_sync.h"
#include "platform/x11/identity.h"
#include "platform/x11/placement.h"

// What the window shows the window manager.
struct TTopLevelLook {
  enum TKind {
    Normal,       // sizeable, of the normal type
    ModalDialog,  // transient for Owner (none when None), of the dialog type, modal, move and close only
  };
  TKind Kind = Normal;
  Window Owner = None;
  std::string Caption;  // UTF-8
  TWindowIdentity Identity;
};

// How it is made on the server.
struct TTopLevelSurface {
  Visual* Vis = nullptr;
  int Depth = 0;
  Colormap Cmap = None;     // of Vis
  unsigned long Background = 0;  // a pixel of Vis
  long InputEvents = 0;     // what the window reads besides exposure, structure and properties
};

// What the shared handling keeps of a window, as the server last said it:
// whether a configure brings a paint, and so whether a sync request is
// answered by that paint or at once, rests on it.
struct TTopLevelState {
  int Width = 0, Height = 0;  // the client's
  bool Mapped = false;
  bool Iconic = false;  // WM_STATE says the window manager iconified it
};

// A new hidden top-level window, created where the placement says with
// every property set, offering WM_DELETE_WINDOW and _NET_WM_PING, and
// _NET_WM_SYNC_REQUEST where the server can count (Sync: the owner frames
// every paint with it, frame_sync.h), its placement prepared. 0 (or an X
// error left to the caller's scope) when the server refuses.
// State starts at the window's size, unmapped.
Window CreateTopLevel(Display* Dpy, const TTopLevelSurface& Surface, const TTopLevelLook& Look,
                      TPlacement& Placement, TFrameSync& Sync, TTopLevelState& State);

enum class TTopLevelEvent {
  Other,           // nothing every window does; the owner looks at it
  Mapped,          // MapNotify: the launch's startup has been ended
  Answered,        // a ping of the manager's answered, or its sync request taken
  Restored,        // WM_STATE left Iconic while the window is mapped
  CloseRequested,  // WM_DELETE_WINDOW
  Destroyed,       // W was destroyed from outside
};

// Every event of W's goes here first: the placement notes it, and what all
// top-level windows do with it is done (a sync request goes to the Sync W
// was created with, and so does the configure after it). State follows the
// server. A window shrunk is exposed whole for one paint at its new size,
// its frame begun: its bit gravity keeps its lower left, but a manager that
// shrinks its frame first (fvwm restoring a maximised window) has clipped
// away what it kept. An unmapped window's frame is begun: mapped again, it
// shows the server's erase until it has been painted. Says what the owner
// must act on.
TTopLevelEvent HandleTopLevelEvent(Display* Dpy, Window W, TPlacement& Placement, TFrameSync& Sync,
                                   TTopLevelState& State, const XEvent& Event);

// Whether W's DestroyNotify is among the events come from the server and
// not yet taken: W is gone, though its owner has not heard. Makes no round
// trip (it reads only what has already arrived) and takes nothing from the
// queue.
bool DestroyNoticeQueued(Display* Dpy, Window W);
