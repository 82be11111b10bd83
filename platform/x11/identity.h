// Internal to platform/: who a top-level window belongs to, as window
// managers, taskbars, window switchers and force-quit dialogs read it:
// WM_CLASS, the process and its machine, the icon, the group and its
// leader, and the launcher's startup id. Every top-level window of the
// program gets it from here, so the main window and the error box always
// name the same application.
//
// Needs from the caller: an open Display (the application's, whose hidden
// leader leads the group), one thread. Does not: know forms; the program's
// class names and icon reach it from the framework, which takes them from
// the main form.
#pragma once

#include <X11/Xlib.h>

#include <string>
#include <vector>

struct TWindowIdentity {
  // WM_CLASS; empty: the executable's name, and that name capitalised, as
  // Xt names an application's class.
  std::string Instance;
  std::string Class;
  // _NET_WM_ICON's items (width, height, pixels, per size); none when empty.
  std::vector<unsigned long> Icon;
};

// The program's identity, told once the main form is known; what a window
// without one of its own (the error box) shows. Empty until then.
void SetProgramIdentity(const TWindowIdentity& Identity);
const TWindowIdentity& ProgramIdentity();

// WM_CLASS, WM_CLIENT_MACHINE with _NET_WM_PID, _NET_WM_ICON, the group of
// the application's leader (WM_HINTS and WM_CLIENT_LEADER) and
// _NET_STARTUP_ID, on a top-level window not yet mapped. Also sets the
// input and initial-state hints, which share WM_HINTS with the group.
void SetWindowIdentity(Display* Dpy, Window W, const TWindowIdentity& Identity);
