// The call stream of DrawEmblem against the GL recorder and the emblem's
// given rows: how many primitives and vertices one call sends, where they
// lie, the first and last of them, and the given segment 12 in full. That it
// draws its table in order by the rule, passing thickness and mode on and
// setting no colour, solid_sequence_stream_test checks for it and the
// lettering alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <vector>

#include "harness/gl_recorder.h"
#include "given_segments.h"
#include "render/emblem.h"

namespace {

using gl_recorder::Primitive;
using gl_recorder::Vertex;

std::vector<Primitive> Draw(std::int32_t Thickness, GLenum Mode) {
  return gl_recorder::RecordDrawing([&] { DrawEmblem(Thickness, Mode); });
}

bool SameVertex(const Vertex& A, const Vertex& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; }

std::string Text(const Vertex& V) {
  return "(" + std::to_string(V.X) + ", " + std::to_string(V.Y) + ", " + std::to_string(V.Z) + ")";
}

Vertex At(Point P, float Z) { return {static_cast<float>(P.X), static_cast<float>(P.Y), Z}; }

// The vertices of a face piece at depth Z.
std::vector<Vertex> Face(const std::vector<Point>& Piece, float Z) {
  std::vector<Vertex> Out;
  for (Point P : Piece) Out.push_back(At(P, Z));
  return Out;
}

// The quadrilateral wall from A to B, thickness T.
std::vector<Vertex> Wall(Point A, Point B, float T) { return {At(A, 0), At(B, 0), At(B, T), At(A, T)}; }

void ExpectVertices(const Primitive& P, const std::vector<Vertex>& Expected, const std::string& What) {
  ASSERT_EQ(P.Vertices.size(), Expected.size()) << What;
  for (std::size_t I = 0; I < Expected.size(); ++I) {
    EXPECT_TRUE(SameVertex(P.Vertices[I], Expected[I]))
        << What << " vertex " << I << ": " << Text(P.Vertices[I]) << " wanted " << Text(Expected[I]);
  }
}

// Face pieces and wall-path points of each segment, as the emblem's rows
// give them (not read from the program's tables).
struct Counts {
  int Pieces;
  int PathPoints;
};

const std::vector<Counts> kRowCounts = {
    {1, 5}, {1, 6}, {2, 7}, {2, 7}, {1, 6}, {2, 8}, {2, 10}, {2, 7}, {2, 10}, {2, 10}, {2, 9}, {4, 13}, {1, 6},
};

TEST(EmblemStream, OneCallSends152PolygonsWith674WholeNumberVerticesAtTheTwoDepths) {
  const std::vector<Primitive> Sent = Draw(20, GL_POLYGON);
  ASSERT_EQ(Sent.size(), 152u);
  std::size_t Vertices = 0;
  for (const Primitive& P : Sent) {
    EXPECT_EQ(P.Mode, static_cast<GLenum>(GL_POLYGON));
    for (const Vertex& V : P.Vertices) {
      ++Vertices;
      EXPECT_EQ(V.X, std::round(V.X)) << Text(V);
      EXPECT_EQ(V.Y, std::round(V.Y)) << Text(V);
      EXPECT_TRUE(V.Z == 0.0f || V.Z == 20.0f) << Text(V);
      EXPECT_GE(std::hypot(V.X - 92.5, V.Y + 92.0), 25.0) << Text(V) << " inside the opening";
    }
  }
  EXPECT_EQ(Vertices, 674u);
}

// Segment 1's points are the program's own, so its first primitive is held
// to its row: five corners, all within the row's box and angle span, and the
// same corners again as the five walls of its one-piece outline, then lifted
// to depth 20.
TEST(EmblemStream, StartsWithSegment1FaceAtDepth0AndEndsWithSegment13FaceAtDepth20) {
  const std::vector<Primitive> Sent = Draw(20, GL_POLYGON);
  ASSERT_EQ(Sent.size(), 152u);
  const Primitive& First = Sent.front();
  ASSERT_EQ(First.Vertices.size(), 5u);
  for (std::size_t I = 0; I < 5; ++I) {
    const Vertex V = First.Vertices[I];
    SCOPED_TRACE("first primitive vertex " + std::to_string(I) + " " + Text(V));
    EXPECT_EQ(V.Z, 0.0f);
    EXPECT_TRUE(V.X >= 23 && V.X <= 68 && V.Y >= -114 && V.Y <= -95);
    double Degrees = std::atan2(V.Y + 92.0, V.X - 92.5) * 180.0 / std::numbers::pi;
    if (Degrees < 0) Degrees += 360.0;
    EXPECT_TRUE(Degrees >= 182.0 - 0.5 && Degrees <= 200.0 + 0.5) << Degrees;
    // Each corner starts one of the five walls that follow, and the face
    // comes again at depth 20 after them.
    bool StartsAWall = false;
    for (std::size_t W = 1; W <= 5; ++W) StartsAWall |= SameVertex(Sent[W].Vertices.front(), V);
    EXPECT_TRUE(StartsAWall);
    EXPECT_TRUE(SameVertex(Sent[6].Vertices[I], {V.X, V.Y, 20.0f})) << Text(Sent[6].Vertices[I]);
  }
  ExpectVertices(Sent.back(), Face(Given(13).Pieces[0], 20), "last primitive");
}

TEST(EmblemStream, Segment12SendsItsFourPiecesThirteenWallsAndTheFourAgain) {
  const std::vector<Primitive> Sent = Draw(20, GL_POLYGON);
  std::size_t Start = 0;
  for (std::size_t I = 0; I + 1 < 12; ++I) Start += 2 * kRowCounts[I].Pieces + kRowCounts[I].PathPoints;
  const GivenSegment& G = Given(12);
  ASSERT_GE(Sent.size(), Start + 2 * G.Pieces.size() + G.Path.size());
  std::size_t At = Start;
  for (std::size_t K = 0; K < G.Pieces.size(); ++K) {
    ExpectVertices(Sent[At++], Face(G.Pieces[K], 0), "piece " + std::to_string(K + 1) + " at depth 0");
  }
  for (std::size_t I = 0; I < G.Path.size(); ++I) {
    ExpectVertices(Sent[At++], Wall(G.Path[I], G.Path[(I + 1) % G.Path.size()], 20), "wall " + std::to_string(I + 1));
  }
  for (std::size_t K = 0; K < G.Pieces.size(); ++K) {
    ExpectVertices(Sent[At++], Face(G.Pieces[K], 20), "piece " + std::to_string(K + 1) + " at depth 20");
  }
}

}  // namespace
