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
};

// The connection TApplication::Initialize opened; nullptr before.
Display* ApplicationDisplay();

// Creates the form's top-level window, hidden, with the default visual.
HWND CreateFormWindow(TForm& Form);
// Replaces a hidden window by one of the given visual, with the same
// properties (caption, class, hints, icon, background, placement).
bool RecreateFormWindow(HWND Window, Visual* Vis, int Depth);
void DestroyFormWindow(HWND Window);
