// Internal to platform/: the X11 record behind a form's HWND, shared by the
// window code (x11_window.cpp) and the WGL stand-ins (glx_wgl.cpp).
//
// An X window takes its visual when it is created, so SetPixelFormat binds a
// visual by recreating the still hidden window with it (RecreateFormWindow);
// the HWND stays the same record, only Id changes.
#pragma once

#include <X11/Xlib.h>

#include "platform/win_types.h"

class TForm;

struct HWND__ {
  Display* Dpy = nullptr;
  Window Id = 0;
  Visual* Vis = nullptr;
  int Depth = 0;
  Colormap Cmap = 0;
  TForm* Owner = nullptr;
  int PixelFormat = 0;  // 0 until SetPixelFormat binds one

  // Kept by x11_window.cpp.
  bool OwnsColormap = false;  // Cmap was made for Vis and goes with the window
  int ClientWidth = 0;        // the client size that, with the window manager's
  int ClientHeight = 0;       // frame round it, gives the form's outer size
  bool Mapped = false;        // as the server last reported
  bool Iconic = false;        // WM_STATE says the window manager iconified it
};

// The connection TApplication::Initialize opened; nullptr before.
Display* ApplicationDisplay();

// Creates the form's top-level window, hidden, with the default visual.
HWND CreateFormWindow(TForm& Form);
// Replaces a hidden window by one of the given visual, with the same
// properties (caption, class, hints, icon, background, placement).
bool RecreateFormWindow(HWND Window, Visual* Vis, int Depth);
// Destroys the X window and frees the record.
void DestroyFormWindow(HWND Window);

// Maps the window; the window manager (if any) puts its frame round it.
void ShowFormWindow(HWND Window);
// Withdraws the window and waits until the server has unmapped it.
void HideFormWindow(HWND Window);

enum class TFormWindowEvent { Nothing, Paint, Close };

// Handles one event for the window: erases each exposed area in the form's
// colour, keeps Mapped and Iconic, answers the window manager's pings. Says
// Paint at the end of an expose series while the window is shown and not
// iconified, and Close when the window manager asks to close the window or
// the window has been destroyed from outside.
TFormWindowEvent TranslateFormEvent(HWND Window, const XEvent& Event);
