// Internal to platform/: the resolution the desktop asks programs to draw
// text and controls at, Xft.dpi in the X resource database (the
// RESOURCE_MANAGER property of the root, which xrdb sets and GTK, Qt, SDL
// and GLFW read), and the scale of drawing made for 96 dpi that follows.
//
// Needs from the caller: an open Display. Does not: read XSETTINGS, or
// follow a change made while the program runs (the database is read when
// the connection opens).
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string_view>

// A value of Xft.dpi as the database holds it: a positive number of dots
// per inch within what a screen can have (24 to 960); nothing for text
// that is not one.
std::optional<double> ParseDpi(std::string_view Text);

// Xft.dpi of the display's database; 96 where it is unset or nonsense.
double ScreenDpi(Display* Dpy);

// How much larger than at 96 dpi to draw: Dpi / 96 rounded to a quarter
// (the steps desktops offer), so that a dpi a little off 96 keeps the
// pixel-exact 96 dpi drawing.
double ScaleForDpi(double Dpi);
