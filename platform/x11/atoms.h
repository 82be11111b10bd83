// Internal to platform/: every atom the program uses, interned once per
// display in one round trip (XInternAtoms) and read from this table by the
// rest of the layer. The only place atom names are spelt: a name mistyped at
// a call would silently make a new atom that no one else reads.
//
// Needs from the caller: an open Display, one thread. Does not: intern atoms
// for anyone else's names.
#pragma once

#include <X11/Xlib.h>

struct TAtoms {
  // ICCCM
  Atom WmProtocols = None;
  Atom WmDeleteWindow = None;
  Atom WmState = None;
  Atom WmClientLeader = None;
  // EWMH: the manager, its frame, the window's type and state
  Atom NetSupported = None;
  Atom NetSupportingWmCheck = None;
  Atom NetFrameExtents = None;
  Atom NetRequestFrameExtents = None;
  Atom NetActiveWindow = None;
  Atom NetWmPing = None;
  Atom NetWmSyncRequest = None;
  Atom NetWmSyncRequestCounter = None;
  Atom NetWmName = None;
  Atom NetWmIconName = None;
  Atom NetWmIcon = None;
  Atom NetWmPid = None;
  Atom NetWmWindowType = None;
  Atom NetWmWindowTypeNormal = None;
  Atom NetWmWindowTypeDialog = None;
  Atom NetWmState = None;
  Atom NetWmStateModal = None;
  // Startup notification
  Atom NetStartupId = None;
  Atom NetStartupInfoBegin = None;
  Atom NetStartupInfo = None;
  // Others
  Atom Utf8String = None;
  Atom MotifWmHints = None;
  Atom QuarvelTimestamp = None;  // a property of ours changed only for a server time
  Atom QuarvelPlacementPending = None;  // 1 while the placement has something to wait for or to look at
  Atom QuarvelPress = None;      // a message a window of ours sends itself: its default button was pressed
  // Selections: the clipboard, its manager, and the targets text is offered as
  Atom Clipboard = None;
  Atom ClipboardManager = None;
  Atom SaveTargets = None;
  Atom Targets = None;
  Atom Multiple = None;
  Atom AtomPair = None;
  Atom Text = None;
  Atom Timestamp = None;
  Atom QuarvelSelection = None;  // where a selection asked of others is put
  // The desktop's settings (XSETTINGS) and the bell's named error sound
  Atom XSettingsSettings = None;
  Atom DialogErrorBell = None;
};

// The table for Dpy, interned at the first call for that connection
// (OpenApplicationDisplay makes it at once) and forgotten when the
// connection closes.
const TAtoms& AtomsOf(Display* Dpy);
