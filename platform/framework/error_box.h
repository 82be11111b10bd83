// The default error report's box on X11: a modal dialog with the stop icon,
// the message and one OK button, run by its own event loop until the user
// dismisses it (Return, Space, Escape, a click on OK, the window
// manager's close, or a screen reader's press of OK). A key already down
// when the box gets the keyboard counts only once let go and pressed again.
// While open it is on the accessibility bus (where a reader is on), copies
// itself to the clipboard on Ctrl+C or Ctrl+Insert, and it rings the error
// bell as it opens (error_box_services.h); its colours follow the desktop's
// dark or high-contrast preference (error_box_palette.h).
//
// Needs from the caller: the application's Display (display.h), opened
// before by OpenApplicationDisplay, the final text of the message (the
// full-stop rule already applied) and a way to hand on the events of the
// program's other windows. Works with or without a window manager and grabs
// nothing. Does not: apply any text rule of the application object, or let
// the other windows take keyboard or mouse input while it is open.
#pragma once

#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "platform/framework/error_box_layout.h"
#include "platform/x11/geometry.h"

// Shows the modal error report and returns when the user has dismissed it.
// The box, of fixed size, is centred by its outer frame on the monitor that
// holds Owner while Owner is on screen, else on the one that holds
// OwnerPlace (where the owner's window is to go: the main window before it
// is shown), else on the one under the pointer; a modal dialog transient for Owner (none when None), one of the
// program's windows by its identity (ProgramIdentity) and group. Its text,
// metrics and icon follow the desktop's Xft.dpi, drawn smaller where the
// box, with a window manager's frame, would not fit that monitor. DispatchOther is called
// for every event of another window while the box is open, so those repaint
// and their close requests reach the program, which keeps them; the box
// drops their keyboard and mouse input itself (does not pass it on).
// DispatchOther should catch what its handlers raise: an exception passing
// out of it closes the box and leaves ShowErrorBox.
// Another client destroying Owner takes the box with it, as Windows takes a
// window's owned windows with it: a box must not outlive the window it
// stands over and keep the program alive. Bound (None for none) is the
// window the error belongs to, which need not be Owner (a window not shown
// yet owns no box): when its destruction is already queued, the error came
// of that end, and no box is shown at all.
void ShowErrorBox(Display* Dpy, Window Owner, const std::string& Caption,
                  const std::string& Message, const std::function<void(XEvent&)>& DispatchOther,
                  const TRootRect& OwnerPlace = {}, Window Bound = None);

// The layout ShowErrorBox gives this message with this owner on this
// display's default screen, with the same font and scale; the positions are
// in the box's own coordinates. For tools and tests that need to know where
// the button is.
TErrorBoxLayout ErrorBoxLayoutOn(Display* Dpy, const std::string& Message, Window Owner = None,
                                 const TRootRect& OwnerPlace = {});
