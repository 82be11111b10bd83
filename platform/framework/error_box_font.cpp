// The error box's font; see error_box_font.h.
#include "platform/framework/error_box_font.h"

#include <string>

#include "platform/text/utf8.h"

namespace {

// Pixel sizes rather than points: the box scales with the desktop's Xft.dpi,
// not with the physical size the server claims for its screen.
constexpr const char* BoxFontFamily = "sans-serif";
constexpr const char* FallbackFontName = "fixed";

}  // namespace

TBoxFont::TBoxFont(Display* Dpy, int ScreenNumber, int PixelSize) : Dpy_(Dpy) {
  if (DefaultVisual(Dpy, ScreenNumber)->c_class == TrueColor) {
    const std::string Name = std::string(BoxFontFamily) + ":pixelsize=" + std::to_string(PixelSize);
    Xft_ = XftFontOpenName(Dpy, ScreenNumber, Name.c_str());
  }
  if (!Xft_) Core_ = XLoadQueryFont(Dpy, FallbackFontName);
}

TBoxFont::~TBoxFont() {
  if (Xft_) XftFontClose(Dpy_, Xft_);
  if (Core_) XFreeFont(Dpy_, Core_);
}

int TBoxFont::Measure(std::string_view Text) const {
  if (Text.empty()) return 0;
  if (Xft_) {
    XGlyphInfo Extents{};
    XftTextExtentsUtf8(Dpy_, Xft_, reinterpret_cast<const FcChar8*>(Text.data()),
                       static_cast<int>(Text.size()), &Extents);
    return Extents.xOff;
  }
  const std::string Latin1 = Latin1Of(Text);
  // With no font at all nothing is drawn, but the box keeps a sane size.
  if (!Core_) return 6 * static_cast<int>(Latin1.size());
  return XTextWidth(Core_, Latin1.data(), static_cast<int>(Latin1.size()));
}

void TBoxFont::Draw(XftDraw* Target, const XftColor* Colour, Drawable D, GC Gc, int X, int Baseline,
          std::string_view Text) const {
  if (Text.empty()) return;
  if (Xft_) {
    XftDrawStringUtf8(Target, Colour, Xft_, X, Baseline,
                      reinterpret_cast<const FcChar8*>(Text.data()),
                      static_cast<int>(Text.size()));
  } else if (Core_) {
    const std::string Latin1 = Latin1Of(Text);
    XSetFont(Dpy_, Gc, Core_->fid);
    XDrawString(Dpy_, D, Gc, X, Baseline, Latin1.data(), static_cast<int>(Latin1.size()));
  }
}

