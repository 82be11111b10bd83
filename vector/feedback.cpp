// CapturePaint through glFeedbackBuffer / glRenderMode(GL_FEEDBACK), with
// GL_3D_COLOR vertices (x, y, z and RGBA in RGBA mode).
//
// Needs from the caller: see feedback.h. Does not: handle lines, points or
// pixel rectangles beyond skipping them (the paint draws none).
#include "vector/feedback.h"

#include <cstddef>

namespace {

constexpr std::size_t kVertexFloats = 7;  // GL_3D_COLOR in RGBA mode
// Each try doubles the buffer; the scene needs about 18,000 floats.
constexpr std::size_t kFirstBuffer = std::size_t{1} << 16;
constexpr std::size_t kLastBuffer = std::size_t{1} << 26;

struct Reader {
  const std::vector<GLfloat>& Buffer;
  std::size_t Used;
  std::size_t At = 0;

  bool Has(std::size_t Floats) const { return At + Floats <= Used; }
  GLfloat Next() { return Buffer[At++]; }
};

void AddTriangle(CapturedPaint& Captured, const Rgba& Colour, const std::array<WindowPoint, 3>& T) {
  if (Captured.Runs.empty() || Captured.Runs.back().Colour != Colour) Captured.Runs.push_back({Colour, {}});
  Captured.Runs.back().Triangles.push_back(T);
}

// False when the buffer ends inside a token (a driver fault).
bool Parse(Reader R, CapturedPaint& Captured) {
  while (R.At < R.Used) {
    const GLfloat Token = R.Next();
    std::size_t Vertices = 0;
    if (Token == GL_POLYGON_TOKEN) {
      if (!R.Has(1)) return false;
      Vertices = static_cast<std::size_t>(R.Next());
      if (!R.Has(Vertices * kVertexFloats)) return false;
      std::vector<WindowPoint> Corners;
      Rgba Colour{};
      for (std::size_t V = 0; V < Vertices; ++V) {
        const double X = R.Next(), Y = R.Next();
        R.Next();  // depth: nothing is depth-tested, the order decides
        Rgba C;
        for (float& Channel : C) Channel = R.Next();
        if (V == 0) Colour = C;  // flat colour throughout: glColor3f per shape
        Corners.push_back({X, Y});
      }
      // A polygon handed back whole is filled as a fan from its first corner.
      for (std::size_t V = 1; V + 1 < Corners.size(); ++V)
        AddTriangle(Captured, Colour, {Corners[0], Corners[V], Corners[V + 1]});
      continue;
    }
    if (Token == GL_PASS_THROUGH_TOKEN) {
      Vertices = 0;
      if (!R.Has(1)) return false;
      R.Next();
      continue;
    }
    if (Token == GL_POINT_TOKEN || Token == GL_BITMAP_TOKEN || Token == GL_DRAW_PIXEL_TOKEN ||
        Token == GL_COPY_PIXEL_TOKEN)
      Vertices = 1;
    else if (Token == GL_LINE_TOKEN || Token == GL_LINE_RESET_TOKEN)
      Vertices = 2;
    else
      return false;
    if (!R.Has(Vertices * kVertexFloats)) return false;
    R.At += Vertices * kVertexFloats;
  }
  return true;
}

}  // namespace

bool CapturePaint(Painter Paint, CapturedPaint& Captured, std::string& Error) {
  for (std::size_t Size = kFirstBuffer; Size <= kLastBuffer; Size *= 2) {
    std::vector<GLfloat> Buffer(Size);
    glFeedbackBuffer(static_cast<GLsizei>(Size), GL_3D_COLOR, Buffer.data());
    glRenderMode(GL_FEEDBACK);
    Captured = {};
    Captured.PaintError = Paint();
    const GLint Used = glRenderMode(GL_RENDER);
    glGetFloatv(GL_COLOR_CLEAR_VALUE, Captured.Clear.data());
    if (Used < 0) continue;  // overflowed: paint again with room to spare
    if (!Parse({Buffer, static_cast<std::size_t>(Used)}, Captured)) {
      Error = "OpenGL's feedback buffer holds an unknown or cut-off token";
      return false;
    }
    return true;
  }
  Error = "the paint's primitives do not fit a feedback buffer of " + std::to_string(kLastBuffer) + " values";
  return false;
}
