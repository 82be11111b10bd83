// What the scene should look like, pixel by pixel, worked out from the
// geometry alone: every primitive the paint sends (the cylinders of the
// table, the ring segments, the placed letters) projected with the scene
// transform and filled as OpenGL fills a polygon (a fan from its first
// vertex), black over red over white. The pixel tests compare real Mesa
// output against it.
//
// Needs from the caller: nothing; it draws nothing and needs no context.
// Does not: decide pixels within a fraction of a pixel of any edge; those
// are left open (no expectation) rather than guessed.
#pragma once

#include <optional>
#include <vector>

#include "offscreen/egl_context.h"

// The scene transform, worked out by hand: x spans the width, and a
// point shows at the height y*cos 10 - z*sin 10 below the top, 200 units
// spanning the height. Results in pixels from the top-left corner.
struct ScreenPoint {
  double X;
  double Y;
};
ScreenPoint Project(double X, double Y, double Z, int Width, int Height);

enum class Shade { White, Red, Black };

RgbImage::Pixel PixelOf(Shade S);
const char* NameOf(Shade S);

class SceneModel {
 public:
  SceneModel(int Width, int Height);

  // The shade at the pixel's centre, when every point within a third of a
  // pixel of the centre has it too; nothing otherwise.
  std::optional<Shade> At(int Column, int Row) const;

  // Whether a black shape and a red cylinder both cover the whole pixel
  // neighbourhood: the places where painter's order decides the colour.
  bool Overlaps(int Column, int Row) const;

 private:
  struct Vertex {
    double X, Y;
  };
  void Fill(const std::vector<Vertex>& Polygon, bool Black);

  int Width_;
  int Height_;
  // One bit per sample point around each pixel centre.
  std::vector<unsigned> BlackSamples_;
  std::vector<unsigned> RedSamples_;
};
