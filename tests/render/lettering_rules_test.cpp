// The lettering's tables (Letters()) against the rules its glyphs keep: the
// band, the line and its spacing, piece counts, winding, convexity and exact
// cover, stem, bar, stroke and cut sizes, and the U and A exactly as given.
// Each rule is checked once, over every letter it applies to.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <map>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "harness/plane_geometry.h"
#include "given_glyphs.h"
#include "render/lettering.h"

namespace {

namespace geo = plane_geometry;
using geo::SideKind;

constexpr int kTop = -175;
constexpr int kBottom = -191;
constexpr int kHeight = kTop - kBottom;

// U and A are given; the other five are ours and keep the stricter rules on
// face pieces.
bool IsOurs(const Letter& L) { return L.Name != 'U' && L.Name != 'A'; }

std::string Named(const Letter& L) { return std::string("letter ") + L.Name; }

std::vector<Point> AllPoints(const ExtrudedSolid& Solid) {
  std::vector<Point> All;
  for (const FacePiece& Piece : Solid.Pieces) All.insert(All.end(), Piece.Points.begin(), Piece.Points.end());
  for (const WallPath& Path : Solid.Paths) All.insert(All.end(), Path.Points.begin(), Path.Points.end());
  return All;
}

struct Extent {
  int MinX = INT_MAX, MaxX = INT_MIN, MinY = INT_MAX, MaxY = INT_MIN;
};

Extent ExtentOf(std::span<const Point> Points) {
  Extent E;
  for (Point P : Points) {
    E.MinX = std::min(E.MinX, P.X);
    E.MaxX = std::max(E.MaxX, P.X);
    E.MinY = std::min(E.MinY, P.Y);
    E.MaxY = std::max(E.MaxY, P.Y);
  }
  return E;
}

int Width(const Letter& L) { return ExtentOf(AllPoints(L.Glyph)).MaxX; }

TEST(LetteringTables, SpellQuarvelFromLeftToRight) {
  std::string Word;
  for (const Letter& L : Letters()) Word += L.Name;
  EXPECT_EQ(Word, "QUARVEL");
}

TEST(LetteringTables, EveryLetterFillsTheBandAndNothingLeavesIt) {
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    for (const ExtrudedSolid* Solid : {&L.Glyph, &L.Placed}) {
      for (Point P : AllPoints(*Solid)) {
        EXPECT_GE(P.Y, kBottom) << P.X << "," << P.Y;
        EXPECT_LE(P.Y, kTop) << P.X << "," << P.Y;
      }
    }
    // Both the face and the walls reach the top and the bottom of the band.
    std::vector<Point> Face, Walls;
    for (const FacePiece& Piece : L.Glyph.Pieces) Face.insert(Face.end(), Piece.Points.begin(), Piece.Points.end());
    for (const WallPath& Path : L.Glyph.Paths) Walls.insert(Walls.end(), Path.Points.begin(), Path.Points.end());
    for (const std::vector<Point>* Part : {&Face, &Walls}) {
      const Extent E = ExtentOf(*Part);
      EXPECT_EQ(E.MaxY, kTop);
      EXPECT_EQ(E.MinY, kBottom);
    }
    EXPECT_EQ(ExtentOf(AllPoints(L.Glyph)).MinX, 0) << "a glyph starts at its own left edge";
  }
}

TEST(LetteringTables, PlacedLetterIsItsGlyphMovedToItsLeftEdge) {
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    ASSERT_EQ(L.Placed.Pieces.size(), L.Glyph.Pieces.size());
    ASSERT_EQ(L.Placed.Paths.size(), L.Glyph.Paths.size());
    auto ExpectMoved = [&](std::span<const Point> Glyph, std::span<const Point> Placed) {
      ASSERT_EQ(Placed.size(), Glyph.size());
      for (std::size_t I = 0; I < Glyph.size(); ++I) {
        EXPECT_EQ(Placed[I].X, Glyph[I].X + L.LeftEdge) << "point " << I;
        EXPECT_EQ(Placed[I].Y, Glyph[I].Y) << "point " << I;
      }
    };
    for (std::size_t I = 0; I < L.Glyph.Pieces.size(); ++I) {
      ExpectMoved(L.Glyph.Pieces[I].Points, L.Placed.Pieces[I].Points);
    }
    for (std::size_t I = 0; I < L.Glyph.Paths.size(); ++I) {
      ExpectMoved(L.Glyph.Paths[I].Points, L.Placed.Paths[I].Points);
    }
  }
}

TEST(LetteringTables, LineRunsFrom21To180WithGapsOf4Or5) {
  const auto All = Letters();
  EXPECT_EQ(All.front().LeftEdge, 21);
  EXPECT_EQ(ExtentOf(AllPoints(All.front().Placed)).MinX, 21);
  EXPECT_EQ(ExtentOf(AllPoints(All.back().Placed)).MaxX, 180);
  int Widths = 0, Gaps = 0;
  for (std::size_t I = 0; I < All.size(); ++I) {
    Widths += Width(All[I]);
    if (I == 0) continue;
    const int Gap = All[I].LeftEdge - ExtentOf(AllPoints(All[I - 1].Placed)).MaxX;
    EXPECT_TRUE(Gap == 4 || Gap == 5) << All[I - 1].Name << All[I].Name << " stand " << Gap << " apart";
    Gaps += Gap;
  }
  EXPECT_EQ(Widths + Gaps, 159);
}

TEST(LetteringTables, OneToFivePiecesAndAWallPathPerContour) {
  const std::map<char, std::size_t> kHoles = {{'Q', 1}, {'U', 0}, {'A', 1}, {'R', 1}, {'V', 0}, {'E', 0}, {'L', 0}};
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    EXPECT_GE(L.Glyph.Pieces.size(), 1u);
    EXPECT_LE(L.Glyph.Pieces.size(), 5u);
    EXPECT_EQ(L.Glyph.Paths.size(), 1 + kHoles.at(L.Name));
    for (const FacePiece& Piece : L.Glyph.Pieces) EXPECT_GE(Piece.Points.size(), 3u);
    for (const WallPath& Path : L.Glyph.Paths) EXPECT_GE(Path.Points.size(), 3u);
  }
}

TEST(LetteringTables, PiecesRunAnticlockwiseOuterPathClockwiseHolesAnticlockwise) {
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    for (std::size_t I = 0; I < L.Glyph.Pieces.size(); ++I) {
      EXPECT_GT(geo::SignedArea(L.Glyph.Pieces[I].Points), 0) << "piece " << I + 1;
    }
    for (std::size_t I = 0; I < L.Glyph.Paths.size(); ++I) {
      const double Area = geo::SignedArea(L.Glyph.Paths[I].Points);
      if (I == 0) {
        EXPECT_LT(Area, 0) << "outer path";
      } else {
        EXPECT_GT(Area, 0) << "hole path " << I;
      }
    }
  }
}

TEST(LetteringTables, OurPiecesAreConvex) {
  for (const Letter& L : Letters()) {
    if (!IsOurs(L)) continue;
    SCOPED_TRACE(Named(L));
    for (std::size_t I = 0; I < L.Glyph.Pieces.size(); ++I) {
      EXPECT_TRUE(geo::IsConvexAnticlockwise(L.Glyph.Pieces[I].Points)) << "piece " << I + 1;
    }
  }
}

// Together: the pieces add up to the area inside the wall paths, no two of
// them share any area, and each lies inside the outer path and outside every
// hole. So they cover that area exactly once and leave the holes open.
TEST(LetteringTables, OurPiecesCoverExactlyTheAreaInsideTheWallPaths) {
  constexpr double kTolerance = 1e-9;
  for (const Letter& L : Letters()) {
    if (!IsOurs(L)) continue;
    SCOPED_TRACE(Named(L));
    const auto Pieces = L.Glyph.Pieces;
    const auto Paths = L.Glyph.Paths;
    double Inside = std::abs(geo::SignedArea(Paths[0].Points));
    for (std::size_t H = 1; H < Paths.size(); ++H) Inside -= std::abs(geo::SignedArea(Paths[H].Points));

    double Covered = 0;
    for (std::size_t I = 0; I < Pieces.size(); ++I) {
      const double Area = geo::SignedArea(Pieces[I].Points);
      Covered += Area;
      EXPECT_NEAR(geo::OverlapArea(Paths[0].Points, Pieces[I].Points), Area, kTolerance)
          << "piece " << I + 1 << " reaches outside the outer path";
      for (std::size_t H = 1; H < Paths.size(); ++H) {
        EXPECT_NEAR(geo::OverlapArea(Paths[H].Points, Pieces[I].Points), 0, kTolerance)
            << "piece " << I + 1 << " covers part of hole " << H;
      }
      for (std::size_t J = I + 1; J < Pieces.size(); ++J) {
        EXPECT_NEAR(geo::OverlapArea(Pieces[J].Points, Pieces[I].Points), 0, kTolerance)
            << "pieces " << I + 1 << " and " << J + 1 << " overlap";
      }
    }
    EXPECT_NEAR(Covered, Inside, kTolerance);
  }
}

// A run that keeps the same two sides over at least this many unit lines is
// a stroke, not the end of a bar or a corner.
constexpr int kStrokeLength = 5;

// Runs of material bounded at both ends by sides of Kind, on the unit lines
// 0.5 in from whole numbers (rows from the top down, or columns from the left),
// that keep the same two ends over kStrokeLength lines or more. Each is given
// once, by its first line.
std::vector<geo::Run> StrokeRuns(const Letter& L, bool Rows, SideKind Kind) {
  const int Lines = Rows ? kHeight : Width(L);
  std::vector<std::vector<geo::Run>> Found(Lines);
  for (int K = 0; K < Lines; ++K) {
    const double At = Rows ? kTop - 0.5 - K : 0.5 + K;
    for (const geo::Run& R : Rows ? geo::RowRuns(L.Glyph.Paths, At) : geo::ColumnRuns(L.Glyph.Paths, At)) {
      if (R.LowSide.Kind() == Kind && R.HighSide.Kind() == Kind) Found[K].push_back(R);
    }
  }
  auto Same = [](const geo::Run& A, const geo::Run& B) { return A.Low == B.Low && A.High == B.High; };
  auto Holds = [&](int K, const geo::Run& R) {
    return K >= 0 && K < Lines &&
           std::any_of(Found[K].begin(), Found[K].end(), [&](const geo::Run& O) { return Same(O, R); });
  };
  std::vector<geo::Run> Strokes;
  for (int K = 0; K < Lines; ++K) {
    for (const geo::Run& R : Found[K]) {
      if (Holds(K - 1, R)) continue;
      int Length = 0;
      while (Holds(K + Length, R)) ++Length;
      if (Length >= kStrokeLength) Strokes.push_back(R);
    }
  }
  return Strokes;
}

TEST(LetteringTables, StemsAre4Or5Wide) {
  std::set<char> WithStems;
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    for (const geo::Run& R : StrokeRuns(L, true, SideKind::Vertical)) {
      WithStems.insert(L.Name);
      const double Wide = R.High - R.Low;
      EXPECT_TRUE(Wide == 4 || Wide == 5) << "stem from x " << R.Low << " to " << R.High;
    }
  }
  EXPECT_EQ(WithStems, (std::set<char>{'Q', 'U', 'R', 'E', 'L'}));
}

TEST(LetteringTables, BarsAre3Or4High) {
  // The E's bars are 2 high: under the 10-degree tilt each bar's depth shows
  // as a band 3.47 units deep beneath it, which fills a counter of 3 or 4 and
  // leaves the E a black block at the window's size. Counters of 5 keep a
  // white line under each bar.
  const std::map<char, std::set<double>> kExceptions = {{'E', {2}}};
  std::set<char> WithBars;
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    const auto Exception = kExceptions.find(L.Name);
    const std::set<double> Allowed = Exception != kExceptions.end() ? Exception->second : std::set<double>{3, 4};
    for (const geo::Run& R : StrokeRuns(L, false, SideKind::Horizontal)) {
      const double High = R.High - R.Low;
      if (High == kHeight) continue;  // a stem seen end on
      WithBars.insert(L.Name);
      EXPECT_TRUE(Allowed.count(High)) << "bar from y " << R.Low << " to " << R.High;
    }
  }
  EXPECT_EQ(WithBars, (std::set<char>{'Q', 'U', 'A', 'R', 'E', 'L'}));
}

// Which way a side leans: +1 when it runs up to the right, -1 up to the left.
int Lean(const geo::Side& S) { return (S.B.X - S.A.X) * (S.B.Y - S.A.Y) > 0 ? 1 : -1; }

TEST(LetteringTables, SlantedStrokesAre4To7AndAHalfWideAlongX) {
  std::set<char> WithSlants;
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    // Across a stroke both sides lean the same way; sides no taller than a
    // corner cut are left out.
    auto Long = [](const geo::Side& S) { return std::abs(S.B.Y - S.A.Y) > 3; };
    for (int K = 0; K < kHeight; ++K) {
      const double Y = kTop - 0.5 - K;
      for (const geo::Run& R : geo::RowRuns(L.Glyph.Paths, Y)) {
        if (R.LowSide.Kind() != SideKind::Slanted || R.HighSide.Kind() != SideKind::Slanted) continue;
        if (!Long(R.LowSide) || !Long(R.HighSide) || Lean(R.LowSide) != Lean(R.HighSide)) continue;
        WithSlants.insert(L.Name);
        EXPECT_GE(R.High - R.Low, 4) << "at y " << Y;
        EXPECT_LE(R.High - R.Low, 7.5) << "at y " << Y;
      }
    }
    // A stroke held as one parallelogram with horizontal ends, such as a tail
    // too short in the wall paths to show up in the rows above.
    for (const FacePiece& Piece : L.Glyph.Pieces) {
      const auto P = Piece.Points;
      if (!IsOurs(L) || P.size() != 4) continue;
      const auto S = geo::Sides(P);
      const bool Parallelogram = S[0].B.X - S[0].A.X == S[2].A.X - S[2].B.X &&
                                 S[0].B.Y - S[0].A.Y == S[2].A.Y - S[2].B.Y;
      if (!Parallelogram || S[0].Kind() != SideKind::Slanted || S[1].Kind() != SideKind::Horizontal) continue;
      WithSlants.insert(L.Name);
      const int Wide = std::abs(S[1].B.X - S[1].A.X);
      EXPECT_GE(Wide, 4);
      EXPECT_LE(Wide, 7.5);
    }
  }
  EXPECT_EQ(WithSlants, (std::set<char>{'Q', 'A', 'R', 'V'}));
}

// A corner cut: a short slanted side between a horizontal and a vertical one,
// turning the same way at both of its ends.
bool IsCornerCut(const geo::Side& Before, const geo::Side& Cut, const geo::Side& After) {
  auto Turn = [](const geo::Side& In, const geo::Side& Out) {
    const long Cross = static_cast<long>(In.B.X - In.A.X) * (Out.B.Y - Out.A.Y) -
                       static_cast<long>(In.B.Y - In.A.Y) * (Out.B.X - Out.A.X);
    return Cross > 0 ? 1 : -1;
  };
  const bool Square = (Before.Kind() == SideKind::Horizontal && After.Kind() == SideKind::Vertical) ||
                      (Before.Kind() == SideKind::Vertical && After.Kind() == SideKind::Horizontal);
  const bool Short = std::abs(Cut.B.X - Cut.A.X) <= 4 && std::abs(Cut.B.Y - Cut.A.Y) <= 4;
  return Cut.Kind() == SideKind::Slanted && Square && Short && Turn(Before, Cut) == Turn(Cut, After);
}

TEST(LetteringTables, CornersAreCutAt45DegreesBy2Or3AndHolesKeepSharpCorners) {
  std::set<char> WithCuts;
  for (const Letter& L : Letters()) {
    SCOPED_TRACE(Named(L));
    for (std::size_t P = 0; P < L.Glyph.Paths.size(); ++P) {
      const auto S = geo::Sides(L.Glyph.Paths[P].Points);
      for (std::size_t I = 0; I < S.size(); ++I) {
        const geo::Side& Cut = S[I];
        if (!IsCornerCut(S[(I + S.size() - 1) % S.size()], Cut, S[(I + 1) % S.size()])) continue;
        WithCuts.insert(L.Name);
        const int Dx = std::abs(Cut.B.X - Cut.A.X), Dy = std::abs(Cut.B.Y - Cut.A.Y);
        EXPECT_EQ(P, 0u) << "a hole's corner is cut at " << Cut.A.X << "," << Cut.A.Y;
        EXPECT_EQ(Dx, Dy) << "cut at " << Cut.A.X << "," << Cut.A.Y << " is not 45 degrees";
        EXPECT_TRUE(Dx == 2 || Dx == 3) << "cut at " << Cut.A.X << "," << Cut.A.Y << " has legs of " << Dx;
      }
    }
  }
  EXPECT_EQ(WithCuts, (std::set<char>{'Q', 'U', 'R'}));
}

bool SamePoints(std::span<const Point> Found, const std::vector<Point>& Given) {
  return std::equal(Found.begin(), Found.end(), Given.begin(), Given.end(),
                    [](Point A, Point B) { return A.X == B.X && A.Y == B.Y; });
}

TEST(LetteringTables, UAndAAreExactlyAsGiven) {
  for (const GivenGlyph* Given : {&GivenU(), &GivenA()}) {
    SCOPED_TRACE(std::string("letter ") + Given->Name);
    const auto All = Letters();
    const auto Found = std::find_if(All.begin(), All.end(), [&](const Letter& L) { return L.Name == Given->Name; });
    ASSERT_NE(Found, All.end());
    ASSERT_EQ(Found->Glyph.Pieces.size(), Given->Pieces.size());
    for (std::size_t I = 0; I < Given->Pieces.size(); ++I) {
      EXPECT_TRUE(SamePoints(Found->Glyph.Pieces[I].Points, Given->Pieces[I])) << "piece " << I + 1;
    }
    ASSERT_EQ(Found->Glyph.Paths.size(), Given->Paths.size());
    for (std::size_t I = 0; I < Given->Paths.size(); ++I) {
      EXPECT_TRUE(SamePoints(Found->Glyph.Paths[I].Points, Given->Paths[I])) << "path " << I + 1;
    }
  }
}

}  // namespace
