// The error box's colours; see error_box_palette.h.
#include "platform/framework/error_box_palette.h"

#include <algorithm>

#include "platform/desktop/appearance.h"
#include "platform/framework/colours.h"
#include "platform/x11/desktop_settings.h"
#include "platform/x11/properties.h"

namespace {

// The classic desktop's dialog colours; its face is clBtnFace, as a form's.
constexpr TBoxPalette Classic{clBtnFace, 0x000000, 0xE1E1E1, 0x0078D7, 0xCCE4F7, 0x005499};
// A dark theme's: light text on dark grey faces, the accent lightened.
constexpr TBoxPalette Dark{0x202020, 0xFFFFFF, 0x333333, 0x60CDFF, 0x1F4E6E, 0x99D9FF};
// A high-contrast theme's, as on a black high-contrast desktop: white on
// black, the focus cyan, the pressed button outlined in yellow.
constexpr TBoxPalette HighContrast{0x000000, 0xFFFFFF, 0x000000, 0x1AEBFF, 0x000000, 0xFFFF00};

}  // namespace

TBoxTheme ThemeForName(const std::string& ThemeName) {
  std::string Name = ThemeName;
  std::transform(Name.begin(), Name.end(), Name.begin(), [](char C) { return C >= 'A' && C <= 'Z' ? static_cast<char>(C - 'A' + 'a') : C; });
  if (Name.find("highcontrast") != std::string::npos || Name.find("high-contrast") != std::string::npos ||
      Name.find("contrasthigh") != std::string::npos)
    return TBoxTheme::HighContrast;
  if (Name.find("dark") != std::string::npos) return TBoxTheme::Dark;
  return TBoxTheme::Classic;
}

TBoxTheme DesktopBoxTheme(Display* Dpy) {
  // The portal's word where one runs; a bus that does not answer delays
  // the box by this at most (a last resort: a running bus answers at once).
  if (const auto Portal = PortalAppearance(std::chrono::seconds(2))) {
    if (Portal->HigherContrast) return TBoxTheme::HighContrast;
    return Portal->PrefersDark ? TBoxTheme::Dark : TBoxTheme::Classic;
  }
  const auto Name = XSettingsString(Dpy, "Net/ThemeName");
  return Name ? ThemeForName(*Name) : TBoxTheme::Classic;
}

const TBoxPalette& BoxPalette(TBoxTheme Theme) {
  switch (Theme) {
    case TBoxTheme::Dark:
      return Dark;
    case TBoxTheme::HighContrast:
      return HighContrast;
    case TBoxTheme::Classic:
      break;
  }
  return Classic;
}

TColours::~TColours() {
  if (!Allocated_.empty()) XFreeColors(Dpy_, Cmap_, Allocated_.data(), static_cast<int>(Allocated_.size()), 0);
}

unsigned long TColours::Pixel(std::uint32_t Rgb) {
  if (const auto Known = Cache_.find(Rgb); Known != Cache_.end()) return Known->second;
  bool Allocated = false;
  const unsigned long Result = PixelOf(Dpy_, Vis_, Cmap_, Rgb, &Allocated);
  if (Allocated) Allocated_.push_back(Result);
  Cache_.emplace(Rgb, Result);
  return Result;
}
