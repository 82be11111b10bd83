// ChoosePixelFormat's rule; see pixel_format.h.
#include "platform/wgl/pixel_format.h"

#include <X11/X.h>

#include <array>

namespace {

using A = TVisualAttribute;

int Distance(int Have, int Want) { return Have > Want ? Have - Want : Want - Have; }

// Whether the visual is the kind of buffer asked for. Read first and one
// attribute at a time, most selective first: most visuals differ from the
// request already here, so their sizes are never asked for.
bool KindFits(TVisualSource& V, int I, const PIXELFORMATDESCRIPTOR& D) {
  const bool DoubleBuffer = V.Read(I, A::DoubleBuffer) != 0;
  if ((D.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) == 0 &&
      DoubleBuffer != ((D.dwFlags & PFD_DOUBLEBUFFER) != 0))
    return false;
  if (V.Read(I, A::UseGL) == 0) return false;
  const bool Rgba = V.Read(I, A::Rgba) != 0;
  if (Rgba != (D.iPixelType == PFD_TYPE_RGBA)) return false;
  const bool Stereo = V.Read(I, A::Stereo) != 0;
  if ((D.dwFlags & PFD_STEREO_DONTCARE) == 0 && Stereo != ((D.dwFlags & PFD_STEREO) != 0))
    return false;
  // The layer type is a signed byte: 1 overlay, -1 underlay.
  return V.Read(I, A::Level) == static_cast<signed char>(D.iLayerType);
}

// An RGBA window wants a TrueColor visual: a DirectColor one shows its
// colours through a colormap that nobody here would fill.
bool RightClass(int VisualClass, const PIXELFORMATDESCRIPTOR& D) {
  return D.iPixelType == PFD_TYPE_RGBA ? VisualClass == TrueColor
                                       : (VisualClass == PseudoColor || VisualClass == StaticColor);
}

// How far a visual of the right kind is from the request, part by part,
// the part that matters most first; lower is closer. The depth buffer is the
// largest one up to the request, as Windows chooses it; only when there is
// none that small does a larger one count, the smallest first. The visual id
// settles ties.
constexpr int kDistanceParts = 8;
using VisualDistance = std::array<long, kDistanceParts>;

long DistancePart(int Part, TVisualSource& V, int I, const PIXELFORMATDESCRIPTOR& D) {
  switch (Part) {
    case 0:
      return V.Read(I, A::Caveat);
    case 1: {
      if (D.cColorBits == 0) return 0;
      const int Bits = D.iPixelType == PFD_TYPE_RGBA
                           ? V.Read(I, A::Red) + V.Read(I, A::Green) + V.Read(I, A::Blue)
                           : V.Read(I, A::BufferSize);
      return Distance(Bits, D.cColorBits);
    }
    case 2: {
      const int DepthBits = V.Read(I, A::DepthBits);
      return DepthBits <= D.cDepthBits ? D.cDepthBits - DepthBits : 1000 + DepthBits;
    }
    case 3:
      return Distance(V.Read(I, A::Alpha), D.cAlphaBits);
    case 4:
      return Distance(V.Read(I, A::Stencil), D.cStencilBits);
    case 5:
      return Distance(V.Read(I, A::AccumRed) + V.Read(I, A::AccumGreen) +
                          V.Read(I, A::AccumBlue) + V.Read(I, A::AccumAlpha),
                      D.cAccumBits);
    case 6:
      return Distance(V.Read(I, A::Aux), D.cAuxBuffers);
    default:
      return static_cast<long>(V.Id(I));
  }
}

// Fills Away part by part and says whether the visual is closer than
// Best; it stops reading as soon as the visual is known to be farther.
bool CloserThan(const VisualDistance* Best, TVisualSource& V, int I,
                const PIXELFORMATDESCRIPTOR& D, VisualDistance& Away) {
  bool Closer = Best == nullptr;
  for (int Part = 0; Part < kDistanceParts; ++Part) {
    Away[Part] = DistancePart(Part, V, I, D);
    if (Closer || Away[Part] == (*Best)[Part]) continue;
    if (Away[Part] > (*Best)[Part]) return false;
    Closer = true;  // the rest is still read, to compare the next visuals with
  }
  return Closer;
}

}  // namespace

int ChooseVisual(const PIXELFORMATDESCRIPTOR& Descriptor, TVisualSource& Visuals) {
  int Best = -1;
  VisualDistance BestDistance{};
  for (int I = 0; I < Visuals.Count(); ++I) {
    if (!RightClass(Visuals.VisualClass(I), Descriptor)) continue;
    if (!KindFits(Visuals, I, Descriptor)) continue;
    VisualDistance Away{};
    if (CloserThan(Best >= 0 ? &BestDistance : nullptr, Visuals, I, Descriptor, Away)) {
      Best = I;
      BestDistance = Away;
    }
  }
  return Best;
}
