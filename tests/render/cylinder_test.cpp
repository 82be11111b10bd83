// Call-stream tests of DrawCylinder against the recorder. The expected
// vertices come from the angle and point rules written out again below, not
// from the code under test.
#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <vector>

#include "harness/gl_recorder.h"
#include "render/cylinder.h"
#include "vertex_bits.h"

namespace {

using gl_recorder::Primitive;

constexpr long double kMinusTwoPi = -6.283185307179586477L;
constexpr long double kSideTurn = 6.283L;

struct CylinderArgs {
  std::int32_t CenterX, CenterY, Radius, Thickness, Segments;
  GLenum Mode;
};

// a(i, C): i and N exact, i * C then / N in extended precision, the quotient
// rounded to single precision.
float RuleAngle(long long I, long long N, long double Turn) {
  long double Product = static_cast<long double>(I) * Turn;
  long double Quotient = Product / static_cast<long double>(N);
  return static_cast<float>(Quotient);
}

// V(i, C, z): sine and cosine of the single-precision angle, products and sums
// in extended precision, each coordinate rounded to single precision.
VertexBits RulePoint(const CylinderArgs& A, long long I, long double Turn, float Z) {
  const long double Angle = static_cast<long double>(RuleAngle(I, A.Segments, Turn));
  const long double X = static_cast<long double>(A.CenterX) +
                        static_cast<long double>(A.Radius) * std::cos(Angle);
  const long double Y = static_cast<long double>(A.CenterY) +
                        static_cast<long double>(A.Radius) * std::sin(Angle);
  return Bits(static_cast<float>(X), static_cast<float>(Y), Z);
}

// The whole primitive list the cylinder's five steps give, worked out here.
std::vector<std::vector<VertexBits>> RuleStream(const CylinderArgs& A) {
  const long long N = A.Segments;
  const float T = static_cast<float>(A.Thickness);
  std::vector<std::vector<VertexBits>> Out;
  Out.emplace_back();
  for (long long I = N; I >= 0; --I) Out.back().push_back(RulePoint(A, I, kMinusTwoPi, T));
  for (long long I = 0; I <= N; ++I) {
    Out.push_back({RulePoint(A, I, kSideTurn, 0.0f), RulePoint(A, I, kSideTurn, T),
                   RulePoint(A, I + 1, kSideTurn, T)});
  }
  for (long long I = 0; I <= N; ++I) {
    Out.push_back({RulePoint(A, I + 1, kSideTurn, T), RulePoint(A, I + 1, kSideTurn, 0.0f),
                   RulePoint(A, I, kSideTurn, 0.0f)});
  }
  Out.emplace_back();
  for (long long I = 0; I <= N; ++I) Out.back().push_back(RulePoint(A, I, kSideTurn, 0.0f));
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
  EXPECT_EQ(Bits(Cap[5]), RulePoint(kFirst, 5, kMinusTwoPi, 20.0f));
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
  EXPECT_EQ(RuleAngle(1, 10, kSideTurn), 0.6283f);
  EXPECT_EQ(First[2], RulePoint(kFirst, 1, kSideTurn, 20.0f));
}

TEST(FirstCylinderOfPaint, EleventhSideTriangleStartsAt6283AndLiesOverTheFirst) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<gl_recorder::Vertex>& First = Prims[1].Vertices;
  const std::vector<gl_recorder::Vertex>& Eleventh = Prims[11].Vertices;
  ASSERT_EQ(Eleventh.size(), 3u);
  EXPECT_EQ(RuleAngle(10, 10, kSideTurn), 6.283f);
  EXPECT_EQ(Bits(Eleventh[0]), RulePoint(kFirst, 10, kSideTurn, 0.0f));
  EXPECT_EQ(Bits(Eleventh[1]), RulePoint(kFirst, 10, kSideTurn, 20.0f));
  EXPECT_EQ(Bits(Eleventh[2]), RulePoint(kFirst, 11, kSideTurn, 20.0f));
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
  const std::vector<VertexBits> Expected{RulePoint(kFirst, 1, kSideTurn, 20.0f),
                                         RulePoint(kFirst, 1, kSideTurn, 0.0f),
                                         Bits(132.0f, -14.0f, 0.0f)};
  EXPECT_EQ(Second, Expected);
}

TEST(FirstCylinderOfPaint, CapAtDepthZeroIsLastAndStaysOpen) {
  const std::vector<Primitive> Prims = Draw(kFirst);
  ASSERT_EQ(Prims.size(), 24u);
  const std::vector<gl_recorder::Vertex>& Cap = Prims[23].Vertices;
  ASSERT_EQ(Cap.size(), 11u);
  EXPECT_EQ(Bits(Cap.front()), Bits(132.0f, -14.0f, 0.0f));
  EXPECT_EQ(Bits(Cap.back()), RulePoint(kFirst, 10, kSideTurn, 0.0f));
  // It ends at 6.283, just before its first vertex, not on it.
  EXPECT_NE(Bits(Cap.back()), Bits(Cap.front()));
  EXPECT_LT(Cap.back().Y, -14.0f);
  EXPECT_GT(Cap.back().Y, -14.01f);
  // Counting up: counter-clockwise, the second vertex above the centre line.
  EXPECT_GT(Cap[1].Y, -14.0f);
}

// --- Whole streams against the rules --------------------------------------

class CylinderStream : public testing::TestWithParam<CylinderArgs> {};

TEST_P(CylinderStream, EveryVertexFollowsTheRulesBitForBit) {
  const CylinderArgs A = GetParam();
  const std::vector<Primitive> Prims = Draw(A);
  ExpectRedSetOnceFirstAndKept();
  const std::vector<std::vector<VertexBits>> Expected = RuleStream(A);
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
