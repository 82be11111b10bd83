// FrameView: the emblem's extent projected with gluProject through the
// loaded matrices onto a 2 by 2 viewport, which gives clip coordinates + 1.
//
// Needs from the caller: see view.h. Does not: know the transform's numbers.
#include "tools/snapshot/view.h"

#include <GL/glu.h>

#include <algorithm>
#include <cmath>

#include "render/emblem.h"
#include "render/scene.h"
#include "tools/snapshot/render_steps.h"

namespace {

// Starts inside out, so the first point included replaces all four bounds.
struct Box {
  double X0 = 1e300, Y0 = 1e300, X1 = -1e300, Y1 = -1e300;
};

// Projects the point at both ends of the depth, since either can land outermost on the page. The
// unit viewport runs from 0 to 2, so taking off 1 gives -1 to 1.
void Include(Box& B, const GLdouble Model[16], const GLdouble Projection[16], double X, double Y) {
  static const GLint Unit[4] = {0, 0, 2, 2};
  for (double Z : {0.0, static_cast<double>(kSceneThickness)}) {
    GLdouble Wx = 0, Wy = 0, Wz = 0;
    gluProject(X, Y, Z, Model, Projection, Unit, &Wx, &Wy, &Wz);
    B.X0 = std::min(B.X0, Wx - 1);
    B.X1 = std::max(B.X1, Wx - 1);
    B.Y0 = std::min(B.Y0, Wy - 1);
    B.Y1 = std::max(B.Y1, Wy - 1);
  }
}

}  // namespace

Viewport FrameView(Framing View, int PageWidth, int PageHeight) {
  if (View == Framing::Logo) return {0, 0, PageWidth, PageHeight};
  GLdouble Model[16], Projection[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, Model);
  glGetDoublev(GL_PROJECTION_MATRIX, Projection);
  Box B;
  for (const ExtrudedSolid& Solid : RingSegments())
    for (const WallPath& Path : Solid.Paths)
      for (const Point& P : Path.Points) Include(B, Model, Projection, P.X, P.Y);
  // The corners of the square around each circle stand in for its curve; the box can only come out
  // too large.
  for (const CylinderRow& Row : kCylinders)
    for (int Dx : {-1, 1})
      for (int Dy : {-1, 1})
        Include(B, Model, Projection, Row.CenterX + Dx * Row.Radius, Row.CenterY + Dy * Row.Radius);
  // Clip coordinates span 2 across the viewport both ways, so a square
  // viewport keeps scene units square.
  const double Side = std::min(PageWidth, PageHeight);
  // The longer side decides, widened so the margin is left at both ends: an extent of 0.92 gives a
  // Span of 1.
  const double Span = std::max(B.X1 - B.X0, B.Y1 - B.Y0) / (1 - 2 * kEmblemMargin);
  // With Side 256 and Span 1 this is 512: the viewport may outgrow the page, and the emblem fills
  // 0.92 * 512 / 2, about 236 pixels.
  const double Size = Side * 2 / Span;
  const double CentreX = (B.X0 + B.X1) / 2, CentreY = (B.Y0 + B.Y1) / 2;
  Viewport V;
  V.Width = V.Height = static_cast<int>(std::lround(Size));
  // Puts the box's centre mid-page; X may be negative, as with CentreX 0.5 and Width 512 on a 256
  // page: 128 - 384 = -256.
  V.X = static_cast<int>(std::lround(PageWidth / 2.0 - (CentreX + 1) / 2 * V.Width));
  V.Y = static_cast<int>(std::lround(PageHeight / 2.0 - (CentreY + 1) / 2 * V.Height));
  return V;
}

bool SetViewport(const SnapshotOptions& Options, int Across, int Down, std::string& Error) {
  const Viewport View = FrameView(Options.View, Options.Width, Options.Height);
  GLint Max[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, Max);
  // Checked apart from the page size, because the emblem's viewport can be larger than the page.
  if (View.Width * Across > Max[0] || View.Height * Down > Max[1]) {
    Error = TooLargeText(Options, "its view needs a viewport past OpenGL's " + std::to_string(Max[0]) + " a side");
    return false;
  }
  // Offsets scale with the size, after rounding, so every sample count frames the picture alike.
  glViewport(View.X * Across, View.Y * Down, View.Width * Across, View.Height * Down);
  return true;
}
