// Screenshots of a test's X server: a window as it shows on the screen,
// frames, compositing and all, and a PNG of it for a person to look at.
//
// Needs from the caller: an open connection and a window that shows (a
// window off the screen gives an empty picture, one partly off the part
// that is on it). Does not: wait for a paint to happen (the caller waits for
// the event that proves it), or compare pictures; the tests do.
#pragma once

#include <X11/Xlib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "harness/x_windows.h"

namespace xtest {

// A screenshot of a window as it shows on the screen, 0xRRGGBB per pixel.
struct Image {
  int Width = 0, Height = 0;
  std::vector<std::uint32_t> Pixels;  // row by row from the top
  std::uint32_t At(int X, int Y) const { return Pixels[static_cast<size_t>(Y) * Width + X]; }
  // How many pixels of Colour there are inside the rectangle (whole image if empty).
  int Count(std::uint32_t Colour, Rect Area = {}) const;
};
// Read from the root (frames, compositing and all); under a rootless
// Xwayland, which keeps no root picture, from the window itself.
Image Capture(Display* Dpy, Window W);
// The window's own pixels, whatever the screen shows: under a compositing
// manager its backing pixmap, which the manager copies to the screen.
// Empty when the window is not viewable.
Image CaptureOwn(Display* Dpy, Window W);
// Writes Picture as an 8-bit RGB PNG (the offscreen PNG writer); false when
// the file cannot be written.
bool SavePng(const Image& Picture, const std::string& Path);

}  // namespace xtest
