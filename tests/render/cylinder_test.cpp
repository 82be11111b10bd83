// Call-stream tests of DrawCylinder against the recorder. The expected
// vertices are the circle points of cylinder_points.h, computed once with
// MPFR, not by the code under test or a copy of it.
#include <gtest/gtest.h>

#include <bit>
#include <cfenv>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "cylinder_points.h"
#include "harness/gl_recorder.h"
#include "render/cylinder.h"
#include "vertex_bits.h"

namespace {

using gl_recorder::Primitive;

struct CylinderArgs {
  std::int32_t CenterX, CenterY, Radius, Thickness, Segments;
  GLenum Mode;
};

const CylinderFixture& FixtureOf(const CylinderArgs& A) {
  for (const CylinderFixture& F : kCylinderFixtures)
    if (F.Args.CenterX == A.CenterX && F.Args.CenterY == A.CenterY && F.Args.Radius == A.Radius &&
        F.Args.Thickness == A.Thickness && F.Args.Segments == A.Segments)
      return F;
  ADD_FAILURE() << "no fixture for this cylinder";
  static const CylinderFixture None{};
  return None;
}

// Cap point i (turn -6.283185307179586477) or side point i (turn 6.283) at
// depth Z.
VertexBits CapPoint(const CylinderFixture& F, std::size_t I, float Z) {
  return {F.Cap.at(I).X, F.Cap.at(I).Y, std::bit_cast<std::uint32_t>(Z)};
}
VertexBits SidePoint(const CylinderFixture& F, std::size_t I, float Z) {
  return {F.Side.at(I).X, F.Side.at(I).Y, std::bit_cast<std::uint32_t>(Z)};
}

// The order the cylinder is drawn in: the cap at depth T from point N down
// to 0; N + 1 first triangles (i at 0, i at T, i + 1 at T); N + 1 second
// ones (i + 1 at T, i + 1 at 0, i at 0); the open cap at depth 0 from 0 to N.
std::vector<std::vector<VertexBits>> ExpectedStream(const CylinderFixture& F) {
  const std::size_t N = static_cast<std::size_t>(F.Args.Segments);
  const float T = static_cast<float>(F.Args.Thickness);
  std::vector<std::vector<VertexBits>> Out(1);
  for (std::size_t I = N + 1; I-- > 0;) Out.back().push_back(CapPoint(F, I, T));
  for (std::size_t I = 0; I <= N; ++I)
    Out.push_back({SidePoint(F, I, 0.0f), SidePoint(F, I, T), SidePoint(F, I + 1, T)});
  for (std::size_t I = 0; I <= N; ++I)
    Out.push_back({SidePoint(F, I + 1, T), SidePoint(F, I + 1, 0.0f), SidePoint(F, I, 0.0f)});
  Out.emplace_back();
  for (std::size_t I = 0; I <= N; ++I) Out.back().push_back(SidePoint(F, I, 0.0f));
  return Out;
}

std::vector<Primitive> Draw(const CylinderArgs& A) {
  glColor3f(0.0f, 0.0f, 0.0f);  // so that red afterwards is the cylinder's doing
  gl_recorder::Reset();
  DrawCylinder(A.CenterX, A.CenterY, A.Radius, A.Thickness, A.Segments, A.Mode);
  return gl_recorder::Primitives();
}

const gl_recorder::Call kRed{"glColor3f", {1.0, 0.0, 0.0}};

void ExpectRedSetOnceFirstAndKept() {
  const std::vector<gl_recorder::Call>& Calls = gl_recorder::Calls();
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.front(), kRed);
  int ColourCalls = 0;
  for (const gl_recorder::Call& C : Calls) ColourCalls += C.Name == "glColor3f";
  EXPECT_EQ(ColourCalls, 1);
  const gl_recorder::Vertex Now = gl_recorder::CurrentColour();
  EXPECT_EQ(Bits(Now), Bits(1.0f, 0.0f, 0.0f));
}

// --- The first cylinder of the paint, point by point ---------------------

constexpr CylinderArgs kFirst{126, -14, 6, 20, 10, GL_POLYGON};

TEST(FirstCylinderOfPaint, SendsRedThen24PrimitivesOf88Vertices) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ExpectRedSetOnceFirstAndKept();
  ASSERT_EQ(Prims.size(), 24u);
  std::size_t Vertices = 0;
  for (const Primitive& P : Prims) {
    Vertices += P.Vertices.size();
    EXPECT_EQ(P.Mode, static_cast<GLenum>(GL_POLYGON));
    EXPECT_EQ(Bits(P.Red, P.Green, P.Blue), Bits(1.0f, 0.0f, 0.0f));
  }
  EXPECT_EQ(Vertices, 88u);
}

TEST(FirstCylinderOfPaint, CapAtDepthTwentyStartsJustBelowTheCentreLineAndClosesExactly) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<gl_recorder::Vertex>& Cap = Prims[0].Vertices;
  ASSERT_EQ(Cap.size(), 11u);
  // -2 pi in single precision lies just beyond -2 pi; a double angle would
  // land on -14 exactly here.
  EXPECT_EQ(Bits(Cap.front()), Bits(132.0f, std::nextafter(-14.0f, -INFINITY), 20.0f));
  EXPECT_EQ(Bits(Cap.back()), Bits(132.0f, -14.0f, 20.0f));
  EXPECT_EQ(Bits(Cap[5]), CapPoint(FixtureOf(kFirst), 5, 20.0f));
  // Counting down from -2 pi to 0 runs counter-clockwise: the second vertex
  // is above the centre line, at angle -2 pi + 2 pi / 10.
  EXPECT_GT(Cap[1].Y, -14.0f);
}

TEST(FirstCylinderOfPaint, FirstSideTriangleRunsOneTenthOfTheSideTurn) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<VertexBits> First = Bits(Prims[1].Vertices);
  ASSERT_EQ(First.size(), 3u);
  EXPECT_EQ(First[0], Bits(132.0f, -14.0f, 0.0f));
  EXPECT_EQ(First[1], Bits(132.0f, -14.0f, 20.0f));
  // 0.6283 rad from the x axis: cos 0.6283 = 0.809035, sin = 0.587755.
  EXPECT_NEAR(std::bit_cast<float>(First[2].X), 126.0f + 6.0f * 0.809035f, 1e-4f);
  EXPECT_NEAR(std::bit_cast<float>(First[2].Y), -14.0f + 6.0f * 0.587755f, 1e-4f);
  EXPECT_EQ(First[2], SidePoint(FixtureOf(kFirst), 1, 20.0f));
}

TEST(FirstCylinderOfPaint, EleventhSideTriangleStartsAt6283AndLiesOverTheFirst) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<gl_recorder::Vertex>& First = Prims[1].Vertices;
  const std::vector<gl_recorder::Vertex>& Eleventh = Prims[11].Vertices;
  ASSERT_EQ(Eleventh.size(), 3u);
  const CylinderFixture& F = FixtureOf(kFirst);
  EXPECT_EQ(Bits(Eleventh[0]), SidePoint(F, 10, 0.0f));
  EXPECT_EQ(Bits(Eleventh[1]), SidePoint(F, 10, 20.0f));
  EXPECT_EQ(Bits(Eleventh[2]), SidePoint(F, 11, 20.0f));
  // 6.283 falls short of a full turn: the start sits just below the centre
  // line, before the first triangle's start ...
  EXPECT_LT(Eleventh[0].Y, -14.0f);
  EXPECT_GT(Eleventh[0].Y, -14.01f);
  // ... and the end, 6.283 * 11 / 10, comes back past the first triangle's
  // start but stops short of its end: the two overlap.
  EXPECT_GT(Eleventh[2].Y, First[0].Y);
  EXPECT_LT(Eleventh[2].Y, First[2].Y);
  EXPECT_GT(Eleventh[2].X, First[2].X);
}

TEST(FirstCylinderOfPaint, SecondTrianglesFollowAllFirstOnesInReverseCornerOrder) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<VertexBits> Second = Bits(Prims[12].Vertices);
  const std::vector<VertexBits> Expected{SidePoint(FixtureOf(kFirst), 1, 20.0f),
                                         SidePoint(FixtureOf(kFirst), 1, 0.0f),
                                         Bits(132.0f, -14.0f, 0.0f)};
  EXPECT_EQ(Second, Expected);
}

TEST(FirstCylinderOfPaint, CapAtDepthZeroIsLastAndStaysOpen) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<gl_recorder::Vertex>& Cap = Prims[23].Vertices;
  ASSERT_EQ(Cap.size(), 11u);
  EXPECT_EQ(Bits(Cap.front()), Bits(132.0f, -14.0f, 0.0f));
  EXPECT_EQ(Bits(Cap.back()), SidePoint(FixtureOf(kFirst), 10, 0.0f));
  // It ends at 6.283, just before its first vertex, not on it.
  EXPECT_NE(Bits(Cap.back()), Bits(Cap.front()));
  EXPECT_LT(Cap.back().Y, -14.0f);
  EXPECT_GT(Cap.back().Y, -14.01f);
  // Counting up: counter-clockwise, the second vertex above the centre line.
  EXPECT_GT(Cap[1].Y, -14.0f);
}

// --- Whole streams against the fixture --------------------------------------

class CylinderStream : public testing::TestWithParam<CylinderArgs> {};

TEST_P(CylinderStream, EveryVertexIsTheExtendedPrecisionPointBitForBit) {
  const CylinderArgs A = GetParam();
  const std::vector<Primitive> Prims = Draw(A);
  ExpectRedSetOnceFirstAndKept();
  const std::vector<std::vector<VertexBits>> Expected = ExpectedStream(FixtureOf(A));
  ASSERT_EQ(Prims.size(), static_cast<std::size_t>(2 * A.Segments + 4));
  ASSERT_EQ(Prims.size(), Expected.size());
  std::size_t Vertices = 0;
  for (std::size_t P = 0; P < Prims.size(); ++P) {
    SCOPED_TRACE(testing::Message() << "primitive " << P);
    EXPECT_EQ(Prims[P].Mode, A.Mode);
    EXPECT_EQ(Bits(Prims[P].Vertices), Expected[P]);
    Vertices += Prims[P].Vertices.size();
  }
  EXPECT_EQ(Vertices, static_cast<std::size_t>(8 * (A.Segments + 1)));
}

INSTANTIATE_TEST_SUITE_P(
    Rows, CylinderStream,
    testing::Values(CylinderArgs{126, -14, 6, 20, 10, GL_POLYGON},
                    CylinderArgs{176, -91, 6, 20, 10, GL_POLYGON},
                    CylinderArgs{111, -138, 6, 20, 10, GL_POLYGON},
                    // Mode passed through unchanged, whatever it is.
                    CylinderArgs{50, -50, 9, 3, 7, GL_TRIANGLES},
                    CylinderArgs{-3, 4, 100, 1, 37, GL_LINE_LOOP},
                    // A negative radius reflects through the axis, a zero one
                    // collapses onto it; a negative thickness is used as is.
                    CylinderArgs{10, -10, -6, 20, 10, GL_POLYGON},
                    CylinderArgs{10, -10, 0, -20, 3, GL_POLYGON},
                    CylinderArgs{0, 0, 1, 0, 1, GL_POLYGON}));

// --- Every cut against glibc's sine and cosine of the whole angle ----------

// DrawCylinder takes a multiple of pi/2 out of each angle before its sine and
// cosine, which may move their last extended bit; the vertices, rounded to
// float, must not move. The oracle here is glibc's extended cosl and sinl of
// the whole angle (its general reduction), for every cut from 1 to 300 and a
// small and a large radius.
CylinderPointBits WholeAnglePoint(const CylinderArgs& A, long double Turn, long long I) {
  const long double Angle = static_cast<float>(static_cast<long double>(I) * Turn / A.Segments);
  return {std::bit_cast<std::uint32_t>(static_cast<float>(A.CenterX + A.Radius * cosl(Angle))),
          std::bit_cast<std::uint32_t>(static_cast<float>(A.CenterY + A.Radius * sinl(Angle)))};
}

TEST(CylinderCuts, EveryVertexMatchesGlibcOnTheWholeAngleForCutsUpTo300) {
  for (const std::int32_t Radius : {6, 1000}) {
    for (std::int32_t Segments = 1; Segments <= 300; ++Segments) {
      const CylinderArgs A{126, -14, Radius, 20, Segments, GL_POLYGON};
      CylinderFixture Oracle{{A.CenterX, A.CenterY, A.Radius, A.Thickness, A.Segments}, {}, {}};
      for (long long I = 0; I <= Segments; ++I) Oracle.Cap.push_back(WholeAnglePoint(A, -6.283185307179586477L, I));
      for (long long I = 0; I <= Segments + 1; ++I) Oracle.Side.push_back(WholeAnglePoint(A, 6.283L, I));
      const std::vector<std::vector<VertexBits>> Expected = ExpectedStream(Oracle);
      const std::vector<Primitive> Prims = Draw(A);
      ASSERT_EQ(Prims.size(), Expected.size()) << "radius " << Radius << ", " << Segments << " segments";
      for (std::size_t P = 0; P < Prims.size(); ++P)
        ASSERT_EQ(Bits(Prims[P].Vertices), Expected[P])
            << "radius " << Radius << ", " << Segments << " segments, primitive " << P;
    }
  }
}

// --- Degenerate segment counts ---------------------------------------------

struct EmptyCase {
  std::int32_t Segments;
  GLenum Mode;
};

class NegativeSegments : public testing::TestWithParam<EmptyCase> {};

TEST_P(NegativeSegments, SetRedAndSendTwoEmptyPrimitives) {
  const EmptyCase C = GetParam();
  Draw({126, -14, 6, 20, C.Segments, C.Mode});
  const double M = static_cast<double>(C.Mode);
  const std::vector<gl_recorder::Call> Expected{
      kRed, {"glBegin", {M}}, {"glEnd", {}}, {"glBegin", {M}}, {"glEnd", {}}};
  EXPECT_EQ(gl_recorder::Calls(), Expected);
  EXPECT_EQ(Bits(gl_recorder::CurrentColour()), Bits(1.0f, 0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Counts, NegativeSegments,
                         testing::Values(EmptyCase{-1, GL_POLYGON}, EmptyCase{-2, GL_TRIANGLES},
                                         EmptyCase{INT32_MIN, GL_POLYGON}));

TEST(ZeroSegments, SendFourPrimitivesOfOneThreeThreeOneVerticesWithoutTrapping) {
  // The program runs with every floating-point exception masked; so does
  // this test, whatever the test runner left behind.
  std::fenv_t Saved;
  std::feholdexcept(&Saved);
  const std::vector<Primitive> Prims = Draw({126, -14, 6, 20, 0, GL_POLYGON});
  std::fesetenv(&Saved);
  ExpectRedSetOnceFirstAndKept();
  std::vector<std::size_t> Sizes;
  for (const Primitive& P : Prims) {
    Sizes.push_back(P.Vertices.size());
    EXPECT_EQ(P.Mode, static_cast<GLenum>(GL_POLYGON));
  }
  EXPECT_EQ(Sizes, (std::vector<std::size_t>{1, 3, 3, 1}));
  // All vertices except the z are left to the NaN/infinite angles; the
  // depths are still the rule's.
  ASSERT_EQ(Sizes.size(), 4u);
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Prims[0].Vertices[0].Z), std::bit_cast<std::uint32_t>(20.0f));
  EXPECT_EQ(std::bit_cast<std::uint32_t>(Prims[3].Vertices[0].Z), std::bit_cast<std::uint32_t>(0.0f));
}

}  // namespace
