// The error box's colours: the classic desktop's, or a dark or a
// high-contrast set where the desktop says the user prefers one: the
// Settings portal's color-scheme and contrast where a portal runs, else its
// theme's name in XSETTINGS (Net/ThemeName: "...-dark", "HighContrast...").
// Every set keeps its text at a contrast of at least 4.5:1 against the
// faces it is drawn on. And the pixels for them, each asked of the server
// once and freed with the box.
//
// Needs from the caller: an open Display. Does not: follow a change of
// theme while a box is open.
#pragma once

#include <X11/Xlib.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// 0xRRGGBB each.
struct TBoxPalette {
  std::uint32_t Face;  // the box's background, behind the icon and the text
  std::uint32_t Text;  // the message and the button's caption
  std::uint32_t ButtonFace;
  std::uint32_t FocusBorder;
  std::uint32_t PressedFace;
  std::uint32_t PressedBorder;
};

enum class TBoxTheme { Classic, Dark, HighContrast };

// The theme a desktop theme's name asks for.
TBoxTheme ThemeForName(const std::string& ThemeName);
// The theme the desktop asks for now (Classic where it says nothing).
TBoxTheme DesktopBoxTheme(Display* Dpy);
const TBoxPalette& BoxPalette(TBoxTheme Theme);

class TColours {
 public:
  TColours(Display* Dpy, Visual* Vis, Colormap Cmap) : Dpy_(Dpy), Vis_(Vis), Cmap_(Cmap) {}
  ~TColours();
  TColours(const TColours&) = delete;
  TColours& operator=(const TColours&) = delete;

  // The pixel for Rgb, by the x11 layer's rule (PixelOf).
  unsigned long Pixel(std::uint32_t Rgb);

 private:
  Display* Dpy_;
  Visual* Vis_;
  Colormap Cmap_;
  std::map<std::uint32_t, unsigned long> Cache_;
  std::vector<unsigned long> Allocated_;
};
