// ChoosePixelFormat's rule, apart from GLX: which of a screen's visuals is
// closest to a pixel format descriptor. Fed through TVisualSource, which the
// WGL stand-ins answer with glXGetConfig and tests with plain tables; the
// rule asks for a visual's attributes one at a time, only until the visual
// is known to fit or to lose, as each glXGetConfig searches the screen's
// configs.
//
// Needs from the caller: the visuals of one screen. Does not: talk to X.
#pragma once

#include "platform/wgl/wgl.h"

enum class TVisualAttribute {
  DoubleBuffer, UseGL, Rgba, Stereo, Level,
  Caveat,  // 0 none, 1 slow, 2 non-conformant
  Red, Green, Blue, BufferSize, DepthBits, Alpha, Stencil,
  AccumRed, AccumGreen, AccumBlue, AccumAlpha, Aux,
  Count
};

class TVisualSource {
 public:
  virtual ~TVisualSource() = default;
  virtual int Count() const = 0;
  virtual unsigned long Id(int Index) const = 0;
  virtual int VisualClass(int Index) const = 0;  // X's TrueColor, PseudoColor, ...
  virtual int Read(int Index, TVisualAttribute Attribute) = 0;
};

// The index of the closest visual, or -1 when none fits. Type, layer,
// buffering and stereo must match (a DONTCARE flag lets either do) and an
// RGBA request wants TrueColor (a colour-index one PseudoColor or
// StaticColor); then, in this order, the least caveat, the colour bits
// nearest the request, the largest depth buffer up to the request (else the
// smallest above it), alpha, stencil, accumulation and aux buffers nearest
// theirs, and the lowest visual id.
int ChooseVisual(const PIXELFORMATDESCRIPTOR& Descriptor, TVisualSource& Visuals);
