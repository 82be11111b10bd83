// The error box's font: Xft (antialiased, fontconfig's sans font at a pixel
// size the box gives for the desktop's resolution) on a TrueColor screen when it can open one, else the core
// "fixed" font, which draws Latin-1 (a character past it shows as "?").
// Xft draws through XRender, which on an indexed or DirectColor visual
// fills whole glyph boxes or smears colours: the core font reads on every
// visual class.
//
// Needs from the caller: an open Display. Does not: lay out text (the
// layout does) or choose colours.
#pragma once

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <string_view>

class TBoxFont {
 public:
  // The font's size in pixels (the core font has one size only).
  TBoxFont(Display* Dpy, int ScreenNumber, int PixelSize);
  ~TBoxFont();
  TBoxFont(const TBoxFont&) = delete;
  TBoxFont& operator=(const TBoxFont&) = delete;

  int Ascent() const { return Xft_ ? Xft_->ascent : Core_ ? Core_->ascent : 10; }
  int LineHeight() const {
    return Xft_ ? Xft_->ascent + Xft_->descent : Core_ ? Core_->ascent + Core_->descent : 13;
  }

  bool UsesXft() const { return Xft_ != nullptr; }

  // Pixel width of Text (UTF-8).
  int Measure(std::string_view Text) const;
  // Draws Text with its baseline at X, Baseline: through Target in Colour
  // with Xft, else on D with Gc's foreground.
  void Draw(XftDraw* Target, const XftColor* Colour, Drawable D, GC Gc, int X, int Baseline,
            std::string_view Text) const;

 private:
  Display* Dpy_;
  XftFont* Xft_ = nullptr;
  XFontStruct* Core_ = nullptr;
};

