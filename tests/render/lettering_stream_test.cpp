// The call stream of DrawLettering, recorded by the GL recorder: the letters
// from left to right, each drawn whole before the next, the U and A exactly
// as given, every face piece at both depths, the A's hole
// walled, and the line in its band at both depths. Thickness, mode and
// colour: see solid_sequence_stream_test.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "given_glyphs.h"
#include "harness/gl_recorder.h"
#include "render/lettering.h"

namespace {

using gl_recorder::Primitive;
using gl_recorder::Vertex;

std::vector<Primitive> Draw(std::int32_t Thickness, GLenum Mode) {
  return gl_recorder::RecordDrawing([&] { DrawLettering(Thickness, Mode); });
}

// The left and right x of a placed letter, from its tables.
struct Span {
  int Left, Right;
};

Span SpanOf(const Letter& L) {
  Span S{L.Placed.Paths[0].Points[0].X, L.Placed.Paths[0].Points[0].X};
  auto Widen = [&](std::span<const Point> Points) {
    for (Point P : Points) {
      S.Left = std::min(S.Left, P.X);
      S.Right = std::max(S.Right, P.X);
    }
  };
  for (const FacePiece& Piece : L.Placed.Pieces) Widen(Piece.Points);
  for (const WallPath& Path : L.Placed.Paths) Widen(Path.Points);
  return S;
}

// The letter whose x range holds every vertex of the primitive, or -1.
int LetterOf(const Primitive& P) {
  const auto All = Letters();
  for (std::size_t I = 0; I < All.size(); ++I) {
    const Span S = SpanOf(All[I]);
    const bool Inside = std::all_of(P.Vertices.begin(), P.Vertices.end(),
                                    [&](const Vertex& V) { return V.X >= S.Left && V.X <= S.Right; });
    if (Inside) return static_cast<int>(I);
  }
  return -1;
}

// The primitives of each letter, in the order sent; fails the test unless
// each letter's primitives come as one unbroken block, left to right.
std::vector<std::vector<Primitive>> SplitByLetter(const std::vector<Primitive>& Sent) {
  std::vector<std::vector<Primitive>> Blocks(kLetterCount);
  int Current = 0;
  for (std::size_t I = 0; I < Sent.size(); ++I) {
    const int Owner = LetterOf(Sent[I]);
    EXPECT_GE(Owner, 0) << "primitive " << I << " lies outside every letter";
    EXPECT_GE(Owner, Current) << "primitive " << I << " goes back to an earlier letter";
    if (Owner < 0) continue;
    Current = std::max(Current, Owner);
    Blocks[Owner].push_back(Sent[I]);
  }
  return Blocks;
}

bool Holds(const Primitive& P, std::span<const Point> Points, float Z) {
  if (P.Vertices.size() != Points.size()) return false;
  for (std::size_t I = 0; I < Points.size(); ++I) {
    const Vertex& V = P.Vertices[I];
    if (V.X != static_cast<float>(Points[I].X) || V.Y != static_cast<float>(Points[I].Y) || V.Z != Z) return false;
  }
  return true;
}

TEST(LetteringStream, LettersComeLeftToRightEachInOneBlock) {
  const auto Blocks = SplitByLetter(Draw(20, GL_POLYGON));
  for (std::size_t I = 0; I < Blocks.size(); ++I) {
    EXPECT_FALSE(Blocks[I].empty()) << "nothing drawn for " << Letters()[I].Name;
  }
}

// The U and A as the lettering gives them, drawn by the extrusion rule at
// whatever left edge the line puts them: their faces at depth 0, a wall for
// each step of each path (closing step last), the faces again at depth 20.
// The expected stream is spelt out from the given glyphs alone, so the given
// counts (18 primitives with 80 vertices, 19 with 82) hold it too.
std::vector<std::vector<Vertex>> GivenStream(const GivenGlyph& G, float Dx) {
  auto At = [Dx](Point P, float Z) { return Vertex{P.X + Dx, static_cast<float>(P.Y), Z}; };
  std::vector<std::vector<Vertex>> Out;
  auto Faces = [&](float Z) {
    for (const auto& Piece : G.Pieces) {
      Out.emplace_back();
      for (Point P : Piece) Out.back().push_back(At(P, Z));
    }
  };
  Faces(0);
  for (const auto& Path : G.Paths) {
    for (std::size_t I = 0; I < Path.size(); ++I) {
      const Point A = Path[I], B = Path[(I + 1) % Path.size()];
      Out.push_back({At(A, 0), At(B, 0), At(B, 20), At(A, 20)});
    }
  }
  Faces(20);
  return Out;
}

bool SameVertices(const Primitive& P, const std::vector<Vertex>& Expected) {
  return std::equal(P.Vertices.begin(), P.Vertices.end(), Expected.begin(), Expected.end(),
                    [](const Vertex& A, const Vertex& B) { return A.X == B.X && A.Y == B.Y && A.Z == B.Z; });
}

TEST(LetteringStream, UAndASendTheirGivenGlyphsByTheRule) {
  struct Case {
    const GivenGlyph& Glyph;
    std::size_t Primitives, Vertices;
  };
  const std::vector<Primitive> Sent = Draw(20, GL_POLYGON);
  const auto Blocks = SplitByLetter(Sent);
  for (const Case& C : {Case{GivenU(), 18, 80}, Case{GivenA(), 19, 82}}) {
    SCOPED_TRACE(std::string("letter ") + C.Glyph.Name);
    // The letter's block is the one whose first primitive is its first face
    // piece at depth 0, moved along x by whole units.
    const auto Block = std::find_if(Blocks.begin(), Blocks.end(), [&](const std::vector<Primitive>& B) {
      if (B.empty()) return false;
      const float Dx = B.front().Vertices.front().X - static_cast<float>(C.Glyph.Pieces[0][0].X);
      return SameVertices(B.front(), GivenStream(C.Glyph, Dx).front());
    });
    ASSERT_NE(Block, Blocks.end()) << "no letter starts with the given first face piece";
    const float Dx = Block->front().Vertices.front().X - static_cast<float>(C.Glyph.Pieces[0][0].X);
    const auto Expected = GivenStream(C.Glyph, Dx);
    ASSERT_EQ(Expected.size(), C.Primitives);
    ASSERT_EQ(Block->size(), C.Primitives);
    std::size_t Vertices = 0;
    for (std::size_t I = 0; I < C.Primitives; ++I) {
      Vertices += (*Block)[I].Vertices.size();
      EXPECT_TRUE(SameVertices((*Block)[I], Expected[I])) << "primitive " << I + 1 << " of the letter";
    }
    EXPECT_EQ(Vertices, C.Vertices);
  }
}

TEST(LetteringStream, EveryFacePieceComesFirstAtDepth0AndLastAtTheThickness) {
  const auto Blocks = SplitByLetter(Draw(20, GL_POLYGON));
  for (std::size_t I = 0; I < Blocks.size(); ++I) {
    const Letter& L = Letters()[I];
    SCOPED_TRACE(std::string("letter ") + L.Name);
    const auto& Block = Blocks[I];
    const std::size_t F = L.Placed.Pieces.size();
    ASSERT_GE(Block.size(), 2 * F);
    for (std::size_t K = 0; K < F; ++K) {
      EXPECT_TRUE(Holds(Block[K], L.Placed.Pieces[K].Points, 0.0f)) << "piece " << K + 1 << " at z = 0";
      EXPECT_TRUE(Holds(Block[Block.size() - F + K], L.Placed.Pieces[K].Points, 20.0f))
          << "piece " << K + 1 << " at z = 20";
    }
  }
}

// Located by the A's own left edge, in letter-local coordinates.
Point InA(int X, int Y) {
  for (const Letter& L : Letters()) {
    if (L.Name == 'A') return {L.LeftEdge + X, Y};
  }
  ADD_FAILURE() << "no A";
  return {X, Y};
}

TEST(LetteringStream, TheAsCrossbarIsDrawnAtBothDepthsAndItsHoleIsWalled) {
  const auto Sent = Draw(20, GL_POLYGON);
  auto Sends = [&](std::vector<Point> Points, float Z) {
    return std::any_of(Sent.begin(), Sent.end(), [&](const Primitive& P) { return Holds(P, Points, Z); });
  };
  const std::vector<Point> Crossbar{InA(5, -185), InA(5, -188), InA(15, -188), InA(15, -185)};
  EXPECT_TRUE(Sends(Crossbar, 0.0f));
  EXPECT_TRUE(Sends(Crossbar, 20.0f));

  const std::vector<Point> Hole{InA(10, -178), InA(7, -185), InA(13, -185)};
  for (std::size_t I = 0; I < Hole.size(); ++I) {
    const Point A = Hole[I], B = Hole[(I + 1) % Hole.size()];
    const auto Wall = std::find_if(Sent.begin(), Sent.end(), [&](const Primitive& P) {
      return P.Vertices.size() == 4 &&
             P.Vertices[0].X == A.X && P.Vertices[0].Y == A.Y && P.Vertices[0].Z == 0.0f &&
             P.Vertices[1].X == B.X && P.Vertices[1].Y == B.Y && P.Vertices[1].Z == 0.0f &&
             P.Vertices[2].X == B.X && P.Vertices[2].Y == B.Y && P.Vertices[2].Z == 20.0f &&
             P.Vertices[3].X == A.X && P.Vertices[3].Y == A.Y && P.Vertices[3].Z == 20.0f;
    });
    EXPECT_NE(Wall, Sent.end()) << "no wall from " << A.X << "," << A.Y << " to " << B.X << "," << B.Y;
  }
}

TEST(LetteringStream, LineFillsItsBandAndLettersStandApartAtBothDepths) {
  const auto Blocks = SplitByLetter(Draw(20, GL_POLYGON));
  for (float Z : {0.0f, 20.0f}) {
    SCOPED_TRACE("z = " + std::to_string(Z));
    std::vector<Span> Spans;
    for (std::size_t I = 0; I < Blocks.size(); ++I) {
      SCOPED_TRACE(std::string("letter ") + Letters()[I].Name);
      float Left = 1e9f, Right = -1e9f, Top = -1e9f, Bottom = 1e9f;
      for (const Primitive& P : Blocks[I]) {
        for (const Vertex& V : P.Vertices) {
          if (V.Z != Z) continue;
          Left = std::min(Left, V.X);
          Right = std::max(Right, V.X);
          Top = std::max(Top, V.Y);
          Bottom = std::min(Bottom, V.Y);
        }
      }
      EXPECT_EQ(Top, -175.0f);
      EXPECT_EQ(Bottom, -191.0f);
      Spans.push_back({static_cast<int>(Left), static_cast<int>(Right)});
    }
    EXPECT_EQ(Spans.front().Left, 21);
    EXPECT_EQ(Spans.back().Right, 180);
    for (std::size_t I = 1; I < Spans.size(); ++I) {
      const int Gap = Spans[I].Left - Spans[I - 1].Right;
      EXPECT_TRUE(Gap == 4 || Gap == 5) << Letters()[I - 1].Name << Letters()[I].Name << " stand " << Gap << " apart";
    }
  }
}

}  // namespace
