/*
 * Turns what the X server holds for a window into 0xRRGGBB pixels, counts colours in them and
 * writes them as PNG. Capture clips the window to the screen and reads the root, with the window
 * itself as fallback, while CaptureOwn goes straight to the window. Both hand the raw image to
 * Converted, which also frees it. A read that fails gives an image of zero size, so callers check
 * Width.
 */
#include "harness/x_capture.h"

#include "offscreen/png_writer.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <map>

namespace xtest {

int Image::Count(std::uint32_t Colour, Rect Area) const {
  if (Area.Width <= 0 || Area.Height <= 0) Area = {0, 0, Width, Height};
  int N = 0;
  // The area is clipped to the image: one at X -5 with width 10 counts columns 0 to 4, and one
  // wholly outside counts nothing.
  for (int Y = std::max(0, Area.Y); Y < std::min(Height, Area.Y + Area.Height); ++Y)
    for (int X = std::max(0, Area.X); X < std::min(Width, Area.X + Area.Width); ++X)
      N += At(X, Y) == Colour;
  return N;
}

namespace {

// Raw's pixels as 0xRRGGBB; the image is destroyed.
Image Converted(Display* Dpy, XImage* Raw) {
  Image Picture;
  Picture.Width = Raw->width;
  Picture.Height = Raw->height;
  Picture.Pixels.resize(static_cast<size_t>(Picture.Width) * Picture.Height);
  // Moves the masked bits down and scales them to 0..255. For the mask 0xF800, Shift is 11 and Max
  // is 31, so a field of 31 becomes 255 and 16 becomes 131. A zero mask must leave early: it has
  // no lowest set bit, and Max would be a zero divisor.
  auto Channel = [](unsigned long Pixel, unsigned long Mask) -> std::uint32_t {
    if (!Mask) return 0;
    const int Shift = __builtin_ctzl(Mask);
    const unsigned long Max = Mask >> Shift;
    return static_cast<std::uint32_t>(((Pixel & Mask) >> Shift) * 255 / Max);
  };
  // An indexed screen (PseudoColor, GrayScale, ...) is read through its
  // colormap; DirectColor through the colormap for each channel's index.
  Visual* Vis = DefaultVisual(Dpy, DefaultScreen(Dpy));
  const bool Indexed = Vis->c_class != TrueColor;
  std::vector<XColor> Cells;
  std::map<unsigned long, std::uint32_t> Looked;  // DirectColor pixels asked of the server
  if (Indexed) {
    // A depth of 8 fetches 256 cells in one request. DirectColor, or more than 4096 cells, leaves
    // Cells empty, and the loop below then asks for pixels one at a time.
    const unsigned long Count = Vis->c_class == DirectColor ? 0 : 1ul << DefaultDepth(Dpy, DefaultScreen(Dpy));
    if (Count > 0 && Count <= 4096) {
      Cells.resize(Count);
      for (unsigned long I = 0; I < Count; ++I) Cells[I].pixel = I;
      XQueryColors(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), Cells.data(), static_cast<int>(Count));
    }
  }
  for (int Y = 0; Y < Picture.Height; ++Y)
    for (int X = 0; X < Picture.Width; ++X) {
      const unsigned long Pixel = XGetPixel(Raw, X, Y);
      std::uint32_t Rgb;
      if (!Indexed) {
        Rgb = Channel(Pixel, Raw->red_mask) << 16 | Channel(Pixel, Raw->green_mask) << 8 |
              Channel(Pixel, Raw->blue_mask);
      } else if (!Cells.empty()) {
        // The modulo keeps the index inside Cells should a pixel carry bits above the depth.
        const XColor& C = Cells[Pixel % Cells.size()];
        // XColor channels have 16 bits; the high byte is kept, so 0xFFFF becomes 0xFF.
        Rgb = static_cast<std::uint32_t>(C.red >> 8) << 16 | static_cast<std::uint32_t>(C.green >> 8) << 8 |
              static_cast<std::uint32_t>(C.blue >> 8);
      } else if (const auto Known = Looked.find(Pixel); Known != Looked.end()) {
        Rgb = Known->second;
      } else {
        XColor C{};
        C.pixel = Pixel;
        XQueryColor(Dpy, DefaultColormap(Dpy, DefaultScreen(Dpy)), &C);
        Rgb = static_cast<std::uint32_t>(C.red >> 8) << 16 | static_cast<std::uint32_t>(C.green >> 8) << 8 |
              static_cast<std::uint32_t>(C.blue >> 8);
        // Each query is a round trip to the server, so a pixel value is asked for once per image
        // and then remembered.
        Looked.emplace(Pixel, Rgb);
      }
      Picture.Pixels[static_cast<size_t>(Y) * Picture.Width + X] = Rgb;
    }
  XDestroyImage(Raw);
  return Picture;
}

}  // namespace

Image Capture(Display* Dpy, Window W) {
  // Read from the root: what the screen shows there, frames and all, in the
  // root's own visual whatever the window's visual is.
  const Rect Area = RootGeometry(Dpy, W);
  const Window Root = DefaultRootWindow(Dpy);
  const int ScreenWidth = DisplayWidth(Dpy, DefaultScreen(Dpy));
  const int ScreenHeight = DisplayHeight(Dpy, DefaultScreen(Dpy));
  // XGetImage on the root fails with BadMatch for a rectangle that leaves the screen. A window 100
  // wide at X -10 is read from 0 to 90, so the picture is 90 wide.
  const int X0 = std::max(0, Area.X), Y0 = std::max(0, Area.Y);
  const int X1 = std::min(ScreenWidth, Area.X + Area.Width);
  const int Y1 = std::min(ScreenHeight, Area.Y + Area.Height);
  if (X1 <= X0 || Y1 <= Y0) return {};
  XImage* Raw = nullptr;
  {
    // Xlib's default handler ends the process on an X error, and these reads can raise one, for
    // instance when the window goes away in between.
    IgnoreXErrors Guard(Dpy);
    Raw = XGetImage(Dpy, Root, X0, Y0, static_cast<unsigned>(X1 - X0), static_cast<unsigned>(Y1 - Y0),
                    AllPlanes, ZPixmap);
    // A rootless Xwayland keeps no root picture: what the window itself
    // holds is what the compositor shows of it.
    if (!Raw && (X1 - X0 != Area.Width || Y1 - Y0 != Area.Height)) return {};
    if (!Raw)
      Raw = XGetImage(Dpy, W, 0, 0, static_cast<unsigned>(Area.Width), static_cast<unsigned>(Area.Height),
                      AllPlanes, ZPixmap);
  }
  if (!Raw) return {};
  return Converted(Dpy, Raw);
}

Image CaptureOwn(Display* Dpy, Window W) {
  XWindowAttributes A{};
  XImage* Raw = nullptr;
  {
    IgnoreXErrors Guard(Dpy);
    // XGetImage needs a viewable window, so an unmapped or vanished one is turned away before the
    // read.
    if (XGetWindowAttributes(Dpy, W, &A) == 0 || A.map_state != IsViewable) return {};
    Raw = XGetImage(Dpy, W, 0, 0, static_cast<unsigned>(A.width), static_cast<unsigned>(A.height), AllPlanes,
                    ZPixmap);
  }
  if (!Raw) return {};
  return Converted(Dpy, Raw);
}

bool SavePng(const Image& Picture, const std::string& Path) {
  RgbImage Rgb;
  Rgb.Width = Picture.Width;
  Rgb.Height = Picture.Height;
  Rgb.Rgb.reserve(Picture.Pixels.size() * 3);
  for (std::uint32_t P : Picture.Pixels) {
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P >> 16));
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P >> 8));
    Rgb.Rgb.push_back(static_cast<std::uint8_t>(P));
  }
  // The writer's message stays here; the caller learns only that writing failed.
  std::string Error;
  return WritePng(Path, Rgb, Error);
}

}  // namespace xtest
