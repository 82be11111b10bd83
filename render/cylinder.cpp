// DrawCylinder. Needs a current context; sets red and leaves it, sends the two
// caps and the two side passes, and checks no argument (a Segments of 0 or
// less gives degenerate primitives, never a trap while exceptions are masked).
#include "render/cylinder.h"

#include <cmath>

namespace {

// Both turns are the nearest extended values: the cap at depth T goes a full
// -2 pi, while the sides and the cap at depth 0 turn by 6.283, just short of
// 2 pi. The picture's sliver of overlap and its open cap come from that.
constexpr long double kCapTurn = -6.283185307179586477L;
constexpr long double kSideTurn = 6.283L;

struct Circle {
  long double CenterX;
  long double CenterY;
  long double Radius;
  long double Segments;
};

// The angle is rounded to single precision before its sine and cosine: that
// rounding is what puts the first cap vertex just below the centre line.
float Angle(long long I, long double Segments, long double Turn) {
  return static_cast<float>(static_cast<long double>(I) * Turn / Segments);
}

void SendVertex(const Circle& C, long long I, long double Turn, GLfloat Z) {
  const long double A = Angle(I, C.Segments, Turn);
  glVertex3f(static_cast<GLfloat>(C.CenterX + C.Radius * cosl(A)),
             static_cast<GLfloat>(C.CenterY + C.Radius * sinl(A)), Z);
}

}  // namespace

void DrawCylinder(std::int32_t CenterX, std::int32_t CenterY, std::int32_t Radius,
                  std::int32_t Thickness, std::int32_t Segments, GLenum Mode) {
  const Circle C{static_cast<long double>(CenterX), static_cast<long double>(CenterY),
                 static_cast<long double>(Radius), static_cast<long double>(Segments)};
  const long long N = Segments;
  const GLfloat T = static_cast<GLfloat>(Thickness);

  glColor3f(1.0f, 0.0f, 0.0f);

  glBegin(Mode);
  for (long long I = N; I >= 0; --I) SendVertex(C, I, kCapTurn, T);
  glEnd();

  // N + 1 quadrilaterals, the last one lying over the first; all the first
  // triangles before all the second ones.
  for (long long I = 0; I <= N; ++I) {
    glBegin(Mode);
    SendVertex(C, I, kSideTurn, 0.0f);
    SendVertex(C, I, kSideTurn, T);
    SendVertex(C, I + 1, kSideTurn, T);
    glEnd();
  }
  for (long long I = 0; I <= N; ++I) {
    glBegin(Mode);
    SendVertex(C, I + 1, kSideTurn, T);
    SendVertex(C, I + 1, kSideTurn, 0.0f);
    SendVertex(C, I, kSideTurn, 0.0f);
    glEnd();
  }

  glBegin(Mode);
  for (long long I = 0; I <= N; ++I) SendVertex(C, I, kSideTurn, 0.0f);
  glEnd();
}
