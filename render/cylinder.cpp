// DrawCylinder. Needs a current context; sets red and leaves it, sends the two
// caps and the two side passes, and checks no argument (a Segments of 0 or
// less gives degenerate primitives, never a trap while exceptions are masked).
#include "render/cylinder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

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

struct UnitPoint {
  long double Cos;
  long double Sin;
};

// pi/2 in three parts: the first two have 40 bits each, so that n times
// either (n below 16) is exact, and so is subtracting n * kHalfPi1 from an
// angle near it; the third holds the next 64 bits. Together they are pi/2
// to within 2^-147.
constexpr long double kHalfPi1 = 0xc90fdaa221p-39L;
constexpr long double kHalfPi2 = 0xd18469898dp-80L;
constexpr long double kHalfPi3 = -0xeba3f91f1976b7eep-146L;
constexpr long double kTwoOverPi = 0.636619772367581343075535053490057448L;

// The cosine and sine of a float angle, in extended precision. glibc takes
// every extended angle above pi/4 through its general reduction for any
// size of angle (a multi-precision product with 2/pi), which is nine tenths
// of the cost; the scene's angles are floats below 4 pi, for which taking
// out the nearest multiple of pi/2 with the three parts above leaves the
// reduced angle to within an ulp, and its sine and cosine take glibc's short
// path. Angles out of that range (none that the scene or a sane cut makes,
// and NaN from a cut into 0) go to glibc whole.
UnitPoint PointAt(long long I, long double Segments, long double Turn) {
  const long double A = Angle(I, Segments, Turn);
  if (!(fabsl(A) <= 8 * kHalfPi1)) return {cosl(A), sinl(A)};
  const long double N = nearbyintl(A * kTwoOverPi);
  const long double R = ((A - N * kHalfPi1) - N * kHalfPi2) - N * kHalfPi3;
  long double S, C;
  sincosl(R, &S, &C);
  switch (static_cast<int>(N) & 3) {
    case 0: return {C, S};
    case 1: return {-S, C};
    case 2: return {-C, -S};
    default: return {S, -C};
  }
}

// The points of one turn for I = 0 .. Count - 1, each taken once per call:
// glibc reduces every extended angle above pi/4 the slow way, and one call
// needs each side angle up to six times. Points past the table's end (a
// circle cut finer than any the scene uses) are taken afresh at each use,
// which gives the same values.
class TurnPoints {
 public:
  TurnPoints(long long Count, long double Segments, long double Turn)
      : Count_(std::clamp(Count, 0LL, kCapacity)), Segments_(Segments), Turn_(Turn) {
    for (long long I = 0; I < Count_; ++I) Points_[static_cast<std::size_t>(I)] = PointAt(I, Segments, Turn);
  }

  UnitPoint operator[](long long I) const {
    if (I >= 0 && I < Count_) return Points_[static_cast<std::size_t>(I)];
    return PointAt(I, Segments_, Turn_);
  }

 private:
  static constexpr long long kCapacity = 64;
  long long Count_;
  long double Segments_;
  long double Turn_;
  std::array<UnitPoint, kCapacity> Points_;  // only the first Count_ are set
};

void SendVertex(const Circle& C, UnitPoint P, GLfloat Z) {
  glVertex3f(static_cast<GLfloat>(C.CenterX + C.Radius * P.Cos),
             static_cast<GLfloat>(C.CenterY + C.Radius * P.Sin), Z);
}

}  // namespace

void DrawCylinder(std::int32_t CenterX, std::int32_t CenterY, std::int32_t Radius,
                  std::int32_t Thickness, std::int32_t Segments, GLenum Mode) {
  const Circle C{static_cast<long double>(CenterX), static_cast<long double>(CenterY),
                 static_cast<long double>(Radius), static_cast<long double>(Segments)};
  const long long N = Segments;
  const GLfloat T = static_cast<GLfloat>(Thickness);

  glColor3f(1.0f, 0.0f, 0.0f);

  // Nothing outlives the call: the paint keeps no state between paints.
  const TurnPoints Cap(N + 1, C.Segments, kCapTurn);
  const TurnPoints Side(N + 2, C.Segments, kSideTurn);

  glBegin(Mode);
  for (long long I = N; I >= 0; --I) SendVertex(C, Cap[I], T);
  glEnd();

  // N + 1 quadrilaterals, the last one lying over the first; all the first
  // triangles before all the second ones.
  for (long long I = 0; I <= N; ++I) {
    glBegin(Mode);
    SendVertex(C, Side[I], 0.0f);
    SendVertex(C, Side[I], T);
    SendVertex(C, Side[I + 1], T);
    glEnd();
  }
  for (long long I = 0; I <= N; ++I) {
    glBegin(Mode);
    SendVertex(C, Side[I + 1], T);
    SendVertex(C, Side[I + 1], 0.0f);
    SendVertex(C, Side[I], 0.0f);
    glEnd();
  }

  glBegin(Mode);
  for (long long I = 0; I <= N; ++I) SendVertex(C, Side[I], 0.0f);
  glEnd();
}
