// Call-stream tests of the extruded-solid rule on small hand-made solids.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/gl_recorder.h"
#include "render/extruded_solid.h"
#include "vertex_bits.h"

namespace {

using gl_recorder::Primitive;

// A 4 by 4 square, its wall path running the other way round from its face.
constexpr Point kSquareFace[] = {{0, 0}, {0, -4}, {4, -4}, {4, 0}};
constexpr Point kSquarePath[] = {{0, 0}, {4, 0}, {4, -4}, {0, -4}};
constexpr FacePiece kSquarePieces[] = {{kSquareFace}};
constexpr WallPath kSquarePaths[] = {{kSquarePath}};
constexpr ExtrudedSolid kSquare{kSquarePieces, kSquarePaths};

// A face with a corner at (5, 1) that its wall path leaves out.
constexpr Point kPeakFace[] = {{0, 0}, {0, -6}, {10, -6}, {10, 0}, {5, 1}};
constexpr Point kPeakPath[] = {{0, 0}, {0, -6}, {10, -6}, {10, 0}};
constexpr FacePiece kPeakPieces[] = {{kPeakFace}};
constexpr WallPath kPeakPaths[] = {{kPeakPath}};
constexpr ExtrudedSolid kPeak{kPeakPieces, kPeakPaths};

// A 9 by 9 frame of four pieces around a 3 by 3 hole: outer path, then hole.
constexpr Point kFrameTop[] = {{0, 0}, {0, -3}, {9, -3}, {9, 0}};
constexpr Point kFrameBottom[] = {{0, -6}, {0, -9}, {9, -9}, {9, -6}};
constexpr Point kFrameLeft[] = {{0, -3}, {0, -6}, {3, -6}, {3, -3}};
constexpr Point kFrameRight[] = {{6, -3}, {6, -6}, {9, -6}, {9, -3}};
constexpr Point kFrameOuter[] = {{0, 0}, {9, 0}, {9, -9}, {0, -9}};
constexpr Point kFrameHole[] = {{3, -3}, {3, -6}, {6, -6}, {6, -3}};
constexpr FacePiece kFramePieces[] = {{kFrameTop}, {kFrameBottom}, {kFrameLeft}, {kFrameRight}};
constexpr WallPath kFramePaths[] = {{kFrameOuter}, {kFrameHole}};
constexpr ExtrudedSolid kFrame{kFramePieces, kFramePaths};

// A triangle whose face lists its first point again at the end, and a second
// piece of the other winding.
constexpr Point kLoopFace[] = {{0, 0}, {4, 0}, {2, 3}, {0, 0}};
constexpr Point kLoopOther[] = {{4, 0}, {6, 3}, {2, 3}};
constexpr Point kLoopPath[] = {{0, 0}, {2, 3}, {6, 3}, {4, 0}};
constexpr FacePiece kLoopPieces[] = {{kLoopFace}, {kLoopOther}};
constexpr WallPath kLoopPaths[] = {{kLoopPath}};
constexpr ExtrudedSolid kLoop{kLoopPieces, kLoopPaths};

std::vector<Primitive> Draw(const ExtrudedSolid& Solid, std::int32_t Thickness,
                            GLenum Mode = GL_POLYGON) {
  gl_recorder::Reset();
  DrawExtrudedSolid(Solid, Thickness, Mode);
  return gl_recorder::Primitives();
}

VertexBits At(Point P, float Z) {
  return Bits(static_cast<float>(P.X), static_cast<float>(P.Y), Z);
}

std::vector<VertexBits> Wall(Point A, Point B, float T) {
  return {At(A, 0.0f), At(B, 0.0f), At(B, T), At(A, T)};
}

std::vector<std::vector<VertexBits>> Shapes(const std::vector<Primitive>& Prims) {
  std::vector<std::vector<VertexBits>> Out;
  for (const Primitive& P : Prims) Out.push_back(Bits(P.Vertices));
  return Out;
}

struct Counted {
  std::size_t Pieces = 0, PiecePoints = 0, PathPoints = 0;
};

Counted Count(const ExtrudedSolid& Solid) {
  Counted C;
  for (const FacePiece& P : Solid.Pieces) {
    ++C.Pieces;
    C.PiecePoints += P.Points.size();
  }
  for (const WallPath& W : Solid.Paths) C.PathPoints += W.Points.size();
  return C;
}

struct SolidCase {
  const char* Name;
  const ExtrudedSolid* Solid;
  std::int32_t Thickness;
  GLenum Mode;
};

class ExtrudedSolidRule : public testing::TestWithParam<SolidCase> {};

TEST_P(ExtrudedSolidRule, SendsTwoFPlusNPrimitivesWithTwoPPlusFourNVertices) {
  const SolidCase C = GetParam();
  const std::vector<Primitive> Prims = Draw(*C.Solid, C.Thickness, C.Mode);
  const Counted N = Count(*C.Solid);
  EXPECT_EQ(Prims.size(), 2 * N.Pieces + N.PathPoints);
  std::size_t Vertices = 0;
  for (const Primitive& P : Prims) {
    Vertices += P.Vertices.size();
    EXPECT_EQ(P.Mode, C.Mode);
  }
  EXPECT_EQ(Vertices, 2 * N.PiecePoints + 4 * N.PathPoints);
  // Nothing but primitives: no colour or other state.
  for (const std::string& Name : gl_recorder::CallNames()) {
    EXPECT_TRUE(Name == "glBegin" || Name == "glVertex3f" || Name == "glEnd") << Name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ExtrudedSolidRule,
    testing::Values(SolidCase{"Square", &kSquare, 20, GL_POLYGON},
                    SolidCase{"PeakLeftOut", &kPeak, 20, GL_POLYGON},
                    SolidCase{"FrameWithHole", &kFrame, 20, GL_TRIANGLE_FAN},
                    SolidCase{"RepeatedPoint", &kLoop, 7, GL_LINE_LOOP},
                    SolidCase{"ZeroThickness", &kFrame, 0, GL_POLYGON},
                    SolidCase{"NegativeThickness", &kLoop, -20, GL_POLYGON}),
    [](const testing::TestParamInfo<SolidCase>& Info) { return std::string(Info.param.Name); });

// Whole streams, written out by hand: faces at 0, walls path by path with
// the closing wall last, the same faces at the thickness. Each solid shows
// one thing of the walls or faces:
// - Square: a path of n points gives n walls, the closing one last, and the
//   walls follow the path's direction, not the face's;
// - PeakLeftOut: a face corner the path leaves out gets no wall; the closing
//   wall runs straight across under it, and the face keeps it at both depths;
// - RepeatedPoint: a face that repeats its first point sends it twice at both
//   depths, and a second piece follows in table order;
// - FrameWithHole: the hole's walls come after the outer path's, and a
//   negative thickness puts the far copy behind, its points otherwise those
//   of the near one.
struct StreamCase {
  const char* Name;
  const ExtrudedSolid* Solid;
  std::int32_t Thickness;
  std::vector<std::vector<VertexBits>> Expected;
};

class ExtrudedSolidStream : public testing::TestWithParam<StreamCase> {};

TEST_P(ExtrudedSolidStream, IsTheHandWrittenStream) {
  const StreamCase& C = GetParam();
  EXPECT_EQ(Shapes(Draw(*C.Solid, C.Thickness)), C.Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Solids, ExtrudedSolidStream,
    testing::Values(
        StreamCase{"Square", &kSquare, 20,
                   {{At({0, 0}, 0), At({0, -4}, 0), At({4, -4}, 0), At({4, 0}, 0)},
                    Wall({0, 0}, {4, 0}, 20), Wall({4, 0}, {4, -4}, 20),
                    Wall({4, -4}, {0, -4}, 20), Wall({0, -4}, {0, 0}, 20),
                    {At({0, 0}, 20), At({0, -4}, 20), At({4, -4}, 20), At({4, 0}, 20)}}},
        StreamCase{"PeakLeftOut", &kPeak, 20,
                   {{At({0, 0}, 0), At({0, -6}, 0), At({10, -6}, 0), At({10, 0}, 0), At({5, 1}, 0)},
                    Wall({0, 0}, {0, -6}, 20), Wall({0, -6}, {10, -6}, 20),
                    Wall({10, -6}, {10, 0}, 20), Wall({10, 0}, {0, 0}, 20),
                    {At({0, 0}, 20), At({0, -6}, 20), At({10, -6}, 20), At({10, 0}, 20),
                     At({5, 1}, 20)}}},
        StreamCase{"RepeatedPoint", &kLoop, 7,
                   {{At({0, 0}, 0), At({4, 0}, 0), At({2, 3}, 0), At({0, 0}, 0)},
                    {At({4, 0}, 0), At({6, 3}, 0), At({2, 3}, 0)},
                    Wall({0, 0}, {2, 3}, 7), Wall({2, 3}, {6, 3}, 7), Wall({6, 3}, {4, 0}, 7),
                    Wall({4, 0}, {0, 0}, 7),
                    {At({0, 0}, 7), At({4, 0}, 7), At({2, 3}, 7), At({0, 0}, 7)},
                    {At({4, 0}, 7), At({6, 3}, 7), At({2, 3}, 7)}}},
        StreamCase{"FrameWithHole", &kFrame, -20,
                   {{At({0, 0}, 0), At({0, -3}, 0), At({9, -3}, 0), At({9, 0}, 0)},
                    {At({0, -6}, 0), At({0, -9}, 0), At({9, -9}, 0), At({9, -6}, 0)},
                    {At({0, -3}, 0), At({0, -6}, 0), At({3, -6}, 0), At({3, -3}, 0)},
                    {At({6, -3}, 0), At({6, -6}, 0), At({9, -6}, 0), At({9, -3}, 0)},
                    Wall({0, 0}, {9, 0}, -20), Wall({9, 0}, {9, -9}, -20),
                    Wall({9, -9}, {0, -9}, -20), Wall({0, -9}, {0, 0}, -20),
                    Wall({3, -3}, {3, -6}, -20), Wall({3, -6}, {6, -6}, -20),
                    Wall({6, -6}, {6, -3}, -20), Wall({6, -3}, {3, -3}, -20),
                    {At({0, 0}, -20), At({0, -3}, -20), At({9, -3}, -20), At({9, 0}, -20)},
                    {At({0, -6}, -20), At({0, -9}, -20), At({9, -9}, -20), At({9, -6}, -20)},
                    {At({0, -3}, -20), At({0, -6}, -20), At({3, -6}, -20), At({3, -3}, -20)},
                    {At({6, -3}, -20), At({6, -6}, -20), At({9, -6}, -20), At({9, -3}, -20)}}}),
    [](const testing::TestParamInfo<StreamCase>& Info) { return std::string(Info.param.Name); });

TEST(ExtrudedSolidFaces, ZeroThicknessGivesCoincidingCopiesAndFlatWalls) {
  const std::vector<std::vector<VertexBits>> S = Shapes(Draw(kFrame, 0));
  ASSERT_EQ(S.size(), 16u);
  for (std::size_t P = 0; P < 4; ++P) EXPECT_EQ(S[P], S[12 + P]) << "piece " << P;
  for (std::size_t W = 4; W < 12; ++W) {
    ASSERT_EQ(S[W].size(), 4u);
    EXPECT_EQ(S[W][0], S[W][3]) << "wall " << W;
    EXPECT_EQ(S[W][1], S[W][2]) << "wall " << W;
  }
}

struct ThicknessCase {
  std::int32_t Thickness;
  float Expected;
};

class ExtrudedSolidThickness : public testing::TestWithParam<ThicknessCase> {};

TEST_P(ExtrudedSolidThickness, FarCopyLiesAtTheThicknessInSinglePrecision) {
  const ThicknessCase C = GetParam();
  const std::vector<Primitive> Prims = Draw(kSquare, C.Thickness);
  ASSERT_EQ(Prims.size(), 6u);
  EXPECT_EQ(Bits(Prims[5].Vertices[0]), Bits(0.0f, 0.0f, C.Expected));
  EXPECT_EQ(Bits(Prims[1].Vertices[2]), Bits(4.0f, 0.0f, C.Expected));
  EXPECT_EQ(Bits(Prims[1].Vertices[0]), Bits(0.0f, 0.0f, 0.0f));
}

INSTANTIATE_TEST_SUITE_P(Values, ExtrudedSolidThickness,
                         testing::Values(ThicknessCase{20, 20.0f}, ThicknessCase{-7, -7.0f},
                                         // Past 2^24 the float rounds, to even.
                                         ThicknessCase{16777217, 16777216.0f},
                                         ThicknessCase{16777219, 16777220.0f},
                                         ThicknessCase{INT32_MIN, -2147483648.0f}));

}  // namespace
