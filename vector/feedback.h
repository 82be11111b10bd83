// CapturePaint: one real paint run in OpenGL's feedback mode, so what comes
// back is exactly what the driver would rasterise: the filled primitives in
// window coordinates, after the transform, the viewport and clipping, broken
// up as the driver breaks them (Mesa hands every GL_POLYGON back as the fan
// of triangles from its first corner that it fills).
//
// Needs from the caller: a current context with the transform and the
// viewport loaded. Does not: draw any pixel (feedback mode rasterises
// nothing), keep any state after it returns, or change the paint.
#pragma once

#include <GL/gl.h>

#include <array>
#include <string>
#include <vector>

struct WindowPoint {
  double X;
  double Y;  // window coordinates: up from the bottom edge of the viewport's window
};

using Rgba = std::array<float, 4>;

// Consecutive filled triangles of one colour, in painter's order.
struct ColourRun {
  Rgba Colour;
  std::vector<std::array<WindowPoint, 3>> Triangles;
};

struct CapturedPaint {
  GLenum PaintError = GL_NO_ERROR;  // what the paint returned
  Rgba Clear{};                     // the clear colour the paint left set
  std::vector<ColourRun> Runs;
};

using Painter = GLenum (*)();

// Runs Paint once in feedback mode and returns what it drew. False, with
// Error set, when the primitives do not fit the largest feedback buffer.
bool CapturePaint(Painter Paint, CapturedPaint& Captured, std::string& Error);
