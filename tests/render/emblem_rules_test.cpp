// The emblem's tables (RingSegments()) against the rules the ring keeps: each
// segment's row (pieces, points, wall path, bounding box, angle span), the
// totals, the central opening, the outer reach, the gaps between neighbours,
// the three cylinders in their notches, convex pieces that tile each outline
// along chords from inward corners, and one wall path around each outline.
// Each rule is checked once over every segment it applies to; where the given
// segments or a table row force a rule to give way, the exception is written
// into that rule's table for that one segment or gap, with its measured value.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "given_segments.h"
#include "render/emblem.h"
#include "harness/plane_geometry.h"

namespace {

namespace geo = plane_geometry;
using geo::Vec;

constexpr Vec kCentre{92.5, -92.0};
constexpr double kOpening = 25.0;
constexpr double kInnerEndLimit = 27.2;
constexpr double kCylinderRadius = 6.0;

struct Row {
  int Segment;
  std::vector<int> PiecePoints;
  int PathPoints;
  int MinX, MaxX, MinY, MaxY;
  int AngleFrom, AngleTo;
};

const std::vector<Row> kRows = {
    {1, {5}, 5, 23, 68, -114, -95, 200, 182},
    {2, {6}, 6, 19, 67, -90, -64, 178, 159},
    {3, {6, 3}, 7, 21, 72, -81, -37, 156, 137},
    {4, {6, 3}, 7, 37, 81, -73, -16, 133, 114},
    {5, {6}, 6, 63, 90, -67, -8, 111, 92},
    {6, {6, 4}, 8, 96, 120, -68, -8, 88, 69},
    {7, {8, 4}, 10, 104, 149, -72, -19, 65, 46},
    {8, {6, 3}, 7, 112, 164, -80, -36, 43, 23},
    {9, {8, 4}, 10, 117, 172, -90, -65, 20, 2},
    {10, {7, 7}, 10, 112, 171, -128, -95, 358, 317},
    {11, {6, 5}, 9, 104, 127, -133, -112, 312, 296},
    {12, {10, 3, 3, 3}, 13, 55, 106, -142, -111, 290, 227},
    {13, {7}, 6, 35, 72, -131, -103, 224, 204},
};

const ExtrudedSolid& SegmentNo(int N) { return RingSegments()[static_cast<std::size_t>(N - 1)]; }

std::string Named(int N) { return "segment " + std::to_string(N); }

std::string Text(Point P) { return "(" + std::to_string(P.X) + ", " + std::to_string(P.Y) + ")"; }

bool Same(Point A, Point B) { return A.X == B.X && A.Y == B.Y; }

bool Same(std::span<const Point> A, std::span<const Point> B) {
  return std::equal(A.begin(), A.end(), B.begin(), B.end(), [](Point P, Point Q) { return Same(P, Q); });
}

std::size_t IndexOf(std::span<const Point> Points, Point P) {
  return static_cast<std::size_t>(
      std::find_if(Points.begin(), Points.end(), [&](Point Q) { return Same(P, Q); }) - Points.begin());
}

std::vector<Point> FacePoints(const ExtrudedSolid& Solid) {
  std::vector<Point> All;
  for (const FacePiece& Piece : Solid.Pieces) All.insert(All.end(), Piece.Points.begin(), Piece.Points.end());
  return All;
}

double RadiusOf(Point P) { return geo::Distance(kCentre, geo::ToVec(P)); }
double AngleOf(Point P) { return geo::AngleDegrees(kCentre, geo::ToVec(P)); }
int Rounded(double X) { return static_cast<int>(std::floor(X + 0.5)); }

bool Contains(std::span<const Point> Points, Point P) { return IndexOf(Points, P) < Points.size(); }

// The outline that the pieces cover; a failed expectation when there is none.
std::vector<Point> OutlineOf(int N) {
  const std::optional<std::vector<Point>> Outline = geo::FaceOutline(SegmentNo(N));
  EXPECT_TRUE(Outline.has_value()) << Named(N) << ": the pieces do not make one outline";
  return Outline.value_or(std::vector<Point>{});
}

// The run of outline corners that lie on the opening's circle, in outline
// order; empty unless they follow one another.
std::vector<std::size_t> InnerEnd(const std::vector<Point>& Outline) {
  const std::size_t N = Outline.size();
  auto Inner = [&](std::size_t I) { return RadiusOf(Outline[I % N]) <= kInnerEndLimit; };
  for (std::size_t Start = 0; Start < N; ++Start) {
    if (!Inner(Start) || Inner(Start + N - 1)) continue;
    std::vector<std::size_t> Run;
    for (std::size_t I = Start; Inner(I) && Run.size() < N; ++I) Run.push_back(I % N);
    std::size_t Count = 0;
    for (std::size_t I = 0; I < N; ++I) Count += Inner(I) ? 1 : 0;
    return Run.size() == Count ? Run : std::vector<std::size_t>{};
  }
  return {};
}

struct Edge {
  Point Inner;
  Point Outer;
};

// The two outline sides that leave the inner end outward: the one facing the
// previous segment (the larger directions) first, then the one facing the next.
std::optional<std::pair<Edge, Edge>> SideEdges(int N) {
  const std::vector<Point> Outline = OutlineOf(N);
  const std::vector<std::size_t> Run = InnerEnd(Outline);
  if (Run.empty()) return std::nullopt;
  const std::size_t Size = Outline.size();
  const Edge First{Outline[Run.front()], Outline[(Run.front() + Size - 1) % Size]};
  const Edge Last{Outline[Run.back()], Outline[(Run.back() + 1) % Size]};
  double Turn = AngleOf(First.Outer) - AngleOf(Last.Outer);
  if (Turn > 180) Turn -= 360;
  if (Turn <= -180) Turn += 360;
  return Turn > 0 ? std::pair{First, Last} : std::pair{Last, First};
}

// Where the outline of segment N comes closest to a point, less a radius.
double Clearance(int N, Vec Centre) { return geo::DistanceToOutline(Centre, OutlineOf(N)) - kCylinderRadius; }

// --- The table rows ------------------------------------------------------

TEST(EmblemRows, PiecesPointsAndWallPathOfEachSegment) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const ExtrudedSolid& S = SegmentNo(R.Segment);
    std::vector<int> Points;
    for (const FacePiece& Piece : S.Pieces) Points.push_back(static_cast<int>(Piece.Points.size()));
    EXPECT_EQ(Points, R.PiecePoints);
    ASSERT_EQ(S.Paths.size(), 1u) << "one wall path, the outer contour";
    EXPECT_EQ(static_cast<int>(S.Paths[0].Points.size()), R.PathPoints);
  }
}

TEST(EmblemRows, TotalsOfPiecesPointsAndWallPathPoints) {
  std::size_t Pieces = 0, Points = 0, PathPoints = 0;
  for (const ExtrudedSolid& S : RingSegments()) {
    Pieces += S.Pieces.size();
    Points += FacePoints(S).size();
    for (const WallPath& Path : S.Paths) PathPoints += Path.Points.size();
  }
  EXPECT_EQ(Pieces, 24u);
  EXPECT_EQ(Points, 129u);
  EXPECT_EQ(PathPoints, 104u);
}

TEST(EmblemRows, BoundingBoxOfEachSegment) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const std::vector<Point> All = FacePoints(SegmentNo(R.Segment));
    ASSERT_FALSE(All.empty());
    auto [MinX, MaxX] = std::minmax_element(All.begin(), All.end(), [](Point A, Point B) { return A.X < B.X; });
    auto [MinY, MaxY] = std::minmax_element(All.begin(), All.end(), [](Point A, Point B) { return A.Y < B.Y; });
    EXPECT_EQ(MinX->X, R.MinX);
    EXPECT_EQ(MaxX->X, R.MaxX);
    EXPECT_EQ(MinY->Y, R.MinY);
    EXPECT_EQ(MaxY->Y, R.MaxY);
  }
}

TEST(EmblemRows, AngleSpanOfEachSegmentSeenFromTheOpening) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    double From = -1, To = 361;
    for (Point P : FacePoints(SegmentNo(R.Segment))) {
      From = std::max(From, AngleOf(P));
      To = std::min(To, AngleOf(P));
    }
    EXPECT_EQ(Rounded(From), R.AngleFrom) << "largest direction " << From;
    EXPECT_EQ(Rounded(To), R.AngleTo) << "smallest direction " << To;
  }
}

TEST(EmblemRows, GivenSegmentsKeepTheirPointsAndOrder) {
  for (const GivenSegment& G : GivenSegments()) {
    SCOPED_TRACE(Named(G.Segment));
    const ExtrudedSolid& S = SegmentNo(G.Segment);
    ASSERT_EQ(S.Pieces.size(), G.Pieces.size());
    for (std::size_t I = 0; I < G.Pieces.size(); ++I) {
      EXPECT_TRUE(Same(S.Pieces[I].Points, G.Pieces[I])) << "piece " << I + 1;
    }
    ASSERT_EQ(S.Paths.size(), 1u);
    EXPECT_TRUE(Same(S.Paths[0].Points, G.Path)) << "wall path";
  }
}

// --- The central opening ---------------------------------------------------

TEST(EmblemOpening, NoPointAndNoPieceSideWithin25Units) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    for (const FacePiece& Piece : SegmentNo(R.Segment).Pieces) {
      const std::span<const Point> P = Piece.Points;
      for (std::size_t I = 0; I < P.size(); ++I) {
        const Point A = P[I], B = P[(I + 1) % P.size()];
        EXPECT_GE(geo::DistanceToSegment(kCentre, A, B), kOpening) << "side " << Text(A) << " " << Text(B);
      }
    }
  }
}

TEST(EmblemOpening, EachInnerEndIsTwoToFivePointsOnTheCircle) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const std::vector<Point> Outline = OutlineOf(R.Segment);
    const std::vector<std::size_t> Run = InnerEnd(Outline);
    ASSERT_FALSE(Run.empty()) << "the corners within 27.2 units do not follow one another";
    EXPECT_GE(Run.size(), 2u);
    EXPECT_LE(Run.size(), 5u);
    for (std::size_t I : Run) {
      EXPECT_GE(RadiusOf(Outline[I]), kOpening) << Text(Outline[I]);
      EXPECT_LE(RadiusOf(Outline[I]), kInnerEndLimit) << Text(Outline[I]);
    }
  }
}

// --- The outer reach -------------------------------------------------------

struct ReachRule {
  int Segment;
  double Low, High;
  // Where given points overreach: the measured reach, kept exactly.
  std::optional<double> Measured;
};

const std::vector<ReachRule> kReach = {
    {1, 70, 85, {}},  {2, 70, 85, {}},  {3, 70, 85, {}},  {4, 70, 85, {}},  {5, 70, 85, {}},
    {6, 70, 85, {}},  {7, 70, 85, {}},  {8, 70, 85, {}},  {9, 70, 85, {}},  {10, 70, 85, {}},
    {11, 51, 63, {}}, {12, 51, 63, {}},
    // The given corner (35, -118) lies 63.11 units out.
    {13, 51, 63, 63.11},
};

TEST(EmblemReach, EachSegmentReachesOutAsFarAsItsPartOfTheRing) {
  for (const ReachRule& Rule : kReach) {
    SCOPED_TRACE(Named(Rule.Segment));
    double Reach = 0;
    for (Point P : FacePoints(SegmentNo(Rule.Segment))) Reach = std::max(Reach, RadiusOf(P));
    if (Rule.Measured) {
      EXPECT_NEAR(Reach, *Rule.Measured, 0.005);
    } else {
      EXPECT_GE(Reach, Rule.Low);
      EXPECT_LE(Reach, Rule.High);
    }
  }
}

// --- The gaps between neighbours -------------------------------------------

constexpr double kNearlyConstant = 0.5;

struct GapRule {
  int Before, After;  // After follows Before clockwise
  double Low, High;
  // Gaps on a level or upright line: the fixed x (Axis 'x') or y (Axis 'y')
  // of each facing side.
  char Axis;
  int AtBefore, AtAfter;
  // Where the given segments or a row force the gap out of its range: the
  // narrowest and widest measured, kept exactly.
  std::optional<std::pair<double, double>> Measured;
};

const std::vector<GapRule> kGaps = {
    {1, 2, 5, 5, 'y', -95, -90, {}},
    {2, 3, 2.8, 4.5, 0, 0, 0, {}},
    // Segment 3's given side lies on x + y = -3; segment 4's row puts its
    // inner corner at y = -73 (4.24 away) and keeps its outer corner below
    // 133.5 degrees, which needs x + y >= 4 there (4.95 away).
    {3, 4, 2.8, 4.5, 0, 0, 0, std::pair{4.24, 4.95}},
    {4, 5, 2.8, 4.5, 0, 0, 0, {}},
    {5, 6, 6, 6, 'x', 90, 96, {}},
    {6, 7, 2.8, 4.5, 0, 0, 0, {}},
    {7, 8, 2.8, 4.5, 0, 0, 0, {}},
    {8, 9, 2.8, 4.5, 0, 0, 0, {}},
    {9, 10, 5, 5, 'y', -90, -95, {}},
    {10, 11, 2.8, 4.5, 0, 0, 0, {}},
    {11, 12, 2.8, 4.5, 0, 0, 0, {}},
    {12, 13, 2.8, 4.5, 0, 0, 0, {}},
    // Segment 1's row: x reaches 68 only at (68, -98) outside the opening,
    // 4.55 from segment 13's given side; y reaches -114 within 200 degrees
    // only at x <= 33, 4.47 or more from it.
    {13, 1, 2.8, 4.5, 0, 0, 0, std::pair{4.47, 4.55}},
};

std::string PairName(const GapRule& G) {
  return "gap between segments " + std::to_string(G.Before) + " and " + std::to_string(G.After);
}

TEST(EmblemGaps, NeighboursFaceEachOtherAcrossAStraightGapOfNearlyConstantWidth) {
  for (const GapRule& G : kGaps) {
    SCOPED_TRACE(PairName(G));
    const std::optional<std::pair<Edge, Edge>> A = SideEdges(G.Before), B = SideEdges(G.After);
    ASSERT_TRUE(A && B) << "no inner end to start the gap from";
    const Edge EA = A->second, EB = B->first;
    const std::vector<double> Widths = {
        geo::DistanceToLine(geo::ToVec(EA.Inner), EB.Inner, EB.Outer),
        geo::DistanceToLine(geo::ToVec(EA.Outer), EB.Inner, EB.Outer),
        geo::DistanceToLine(geo::ToVec(EB.Inner), EA.Inner, EA.Outer),
        geo::DistanceToLine(geo::ToVec(EB.Outer), EA.Inner, EA.Outer),
    };
    const auto [Narrowest, Widest] = std::minmax_element(Widths.begin(), Widths.end());
    const std::string Sides = Text(EA.Inner) + "-" + Text(EA.Outer) + " and " + Text(EB.Inner) + "-" + Text(EB.Outer);
    if (G.Measured) {
      EXPECT_NEAR(*Narrowest, G.Measured->first, 0.005) << Sides;
      EXPECT_NEAR(*Widest, G.Measured->second, 0.005) << Sides;
    } else {
      EXPECT_GE(*Narrowest, G.Low - 1e-9) << Sides;
      EXPECT_LE(*Widest, G.High + 1e-9) << Sides;
      EXPECT_LE(*Widest - *Narrowest, kNearlyConstant) << Sides;
    }
    // Both sides run out together along the whole gap.
    const double DX = EA.Outer.X - EA.Inner.X, DY = EA.Outer.Y - EA.Inner.Y, L = std::hypot(DX, DY);
    auto Along = [&](Point P) { return ((P.X - EA.Inner.X) * DX + (P.Y - EA.Inner.Y) * DY) / L; };
    const double BLow = std::min(Along(EB.Inner), Along(EB.Outer)), BHigh = std::max(Along(EB.Inner), Along(EB.Outer));
    const double Shared = std::min(L, BHigh) - std::max(0.0, BLow);
    EXPECT_GE(Shared, 0.9 * std::min(L, BHigh - BLow)) << Sides;
    if (G.Axis == 'x') {
      EXPECT_TRUE(EA.Inner.X == G.AtBefore && EA.Outer.X == G.AtBefore) << Sides;
      EXPECT_TRUE(EB.Inner.X == G.AtAfter && EB.Outer.X == G.AtAfter) << Sides;
    } else if (G.Axis == 'y') {
      EXPECT_TRUE(EA.Inner.Y == G.AtBefore && EA.Outer.Y == G.AtBefore) << Sides;
      EXPECT_TRUE(EB.Inner.Y == G.AtAfter && EB.Outer.Y == G.AtAfter) << Sides;
    }
  }
}

// --- The cylinders ---------------------------------------------------------

struct CylinderRule {
  Vec Centre;
  int Before, After;  // the segments either side of its gap
};

const std::vector<CylinderRule> kCylinders = {
    {{126, -14}, 6, 7},
    {{176, -91}, 9, 10},
    {{111, -138}, 11, 12},
};

std::string CylinderName(const CylinderRule& C) {
  return "cylinder at (" + std::to_string(static_cast<int>(C.Centre.X)) + ", " +
         std::to_string(static_cast<int>(C.Centre.Y)) + ")";
}

// Which side of the line through A and B the point lies: +1, -1 or 0.
int SideOf(Vec P, Point A, Point B) {
  const double C = (B.X - A.X) * (P.Y - A.Y) - (B.Y - A.Y) * (P.X - A.X);
  return (C > 0) - (C < 0);
}

TEST(EmblemCylinders, EachStandsAtTheOuterEndOfItsGap) {
  for (const CylinderRule& C : kCylinders) {
    SCOPED_TRACE(CylinderName(C));
    const std::optional<std::pair<Edge, Edge>> A = SideEdges(C.Before), B = SideEdges(C.After);
    ASSERT_TRUE(A && B);
    const Edge EA = A->second, EB = B->first;
    // Between the lines of the two facing sides ...
    EXPECT_EQ(SideOf(C.Centre, EA.Inner, EA.Outer), SideOf(geo::ToVec(EB.Outer), EA.Inner, EA.Outer));
    EXPECT_EQ(SideOf(C.Centre, EB.Inner, EB.Outer), SideOf(geo::ToVec(EA.Outer), EB.Inner, EB.Outer));
    // ... and beyond where they end.
    const double Out = geo::Distance(kCentre, C.Centre);
    for (Point P : {EA.Inner, EA.Outer, EB.Inner, EB.Outer}) EXPECT_GT(Out, RadiusOf(P)) << Text(P);
  }
}

TEST(EmblemCylinders, BothNeighboursBendAroundItClearBy2Point9To3Point9) {
  for (const CylinderRule& C : kCylinders) {
    for (int N : {C.Before, C.After}) {
      SCOPED_TRACE(CylinderName(C) + ", " + Named(N));
      const double Clear = Clearance(N, C.Centre);
      EXPECT_GE(Clear, 2.9);
      EXPECT_LE(Clear, 3.9);
    }
  }
}

TEST(EmblemCylinders, NoPieceCoversAnyPartOfAnyCylinder) {
  for (const CylinderRule& C : kCylinders) {
    for (const Row& R : kRows) {
      SCOPED_TRACE(CylinderName(C) + ", " + Named(R.Segment));
      for (const FacePiece& Piece : SegmentNo(R.Segment).Pieces) {
        EXPECT_FALSE(geo::Inside(C.Centre, Piece.Points));
        EXPECT_GE(geo::DistanceToOutline(C.Centre, Piece.Points), kCylinderRadius);
      }
    }
  }
}

// --- Face pieces -------------------------------------------------------------

struct BentPiece {
  int Segment;
  int Piece;  // from 1
  std::vector<Point> InwardCorners;
};

// Only the given segment 12 keeps a piece that bends, where it wraps the
// third cylinder; every other piece is convex.
const std::vector<BentPiece> kBentPieces = {
    {12, 1, {{101, -135}, {103, -132}}},
};

TEST(EmblemPieces, EveryPieceIsConvexButTheGivenBentOne) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const ExtrudedSolid& S = SegmentNo(R.Segment);
    for (std::size_t I = 0; I < S.Pieces.size(); ++I) {
      const auto Bent = std::find_if(kBentPieces.begin(), kBentPieces.end(), [&](const BentPiece& B) {
        return B.Segment == R.Segment && B.Piece == static_cast<int>(I + 1);
      });
      const std::span<const Point> P = S.Pieces[I].Points;
      if (Bent == kBentPieces.end()) {
        EXPECT_TRUE(geo::IsConvex(P)) << "piece " << I + 1;
        continue;
      }
      // The bent piece turns inward just at its two corners, slightly.
      const std::vector<Point> Corners = geo::WithoutRepeats(P);
      std::vector<Point> Inward = geo::InwardCorners(Corners);
      std::sort(Inward.begin(), Inward.end(), [](Point A, Point B) { return A.X < B.X; });
      EXPECT_TRUE(Same(Inward, Bent->InwardCorners)) << "piece " << I + 1;
      for (std::size_t K = 0; K < Corners.size(); ++K) {
        if (!Contains(Inward, Corners[K])) continue;
        const Point Before = Corners[(K + Corners.size() - 1) % Corners.size()];
        const Point After = Corners[(K + 1) % Corners.size()];
        EXPECT_LT(geo::DistanceToLine(geo::ToVec(Corners[K]), Before, After), 1.5) << Text(Corners[K]);
      }
    }
  }
}

// Sample points off the whole-number grid, so none lies on a side.
template <typename F>
void ForEachSample(int MinX, int MaxX, int MinY, int MaxY, F&& Visit) {
  const double OffX = std::sqrt(2.0) / 10, OffY = std::sqrt(3.0) / 10;
  for (double X = MinX + OffX; X < MaxX; X += 0.25) {
    for (double Y = MinY + OffY; Y < MaxY; Y += 0.25) Visit(Vec{X, Y});
  }
}

TEST(EmblemPieces, PiecesTileTheOutlineWithoutOverlap) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const ExtrudedSolid& S = SegmentNo(R.Segment);
    const std::vector<Point> Outline = OutlineOf(R.Segment);
    ASSERT_GE(Outline.size(), 3u);
    long long Pieces = 0;
    for (const FacePiece& Piece : S.Pieces) Pieces += std::llabs(geo::TwiceSignedArea(Piece.Points));
    EXPECT_EQ(Pieces, std::llabs(geo::TwiceSignedArea(Outline))) << "twice the areas";
    int Uncovered = 0, Overlapped = 0, Outside = 0;
    ForEachSample(R.MinX - 1, R.MaxX + 1, R.MinY - 1, R.MaxY + 1, [&](Vec P) {
      int Covers = 0;
      for (const FacePiece& Piece : S.Pieces) Covers += geo::Inside(P, Piece.Points) ? 1 : 0;
      if (geo::Inside(P, Outline)) {
        Uncovered += Covers == 0 ? 1 : 0;
        Overlapped += Covers > 1 ? 1 : 0;
      } else {
        Outside += Covers > 0 ? 1 : 0;
      }
    });
    EXPECT_EQ(Uncovered, 0) << "sample points inside the outline that no piece covers";
    EXPECT_EQ(Overlapped, 0) << "sample points that two pieces cover";
    EXPECT_EQ(Outside, 0) << "sample points outside the outline that a piece covers";
  }
}

TEST(EmblemPieces, PiecesMeetAlongChordsFromInwardCorners) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const ExtrudedSolid& S = SegmentNo(R.Segment);
    const std::vector<Point> Outline = OutlineOf(R.Segment);
    const std::vector<Point> Inward = geo::InwardCorners(Outline);
    if (S.Pieces.size() == 1) {
      EXPECT_TRUE(Inward.empty()) << "a single piece has no inward corner";
    }
    auto OnOutline = [&](Point A, Point B) {
      for (std::size_t I = 0; I < Outline.size(); ++I) {
        const Point C = Outline[I], D = Outline[(I + 1) % Outline.size()];
        if ((Same(A, C) && Same(B, D)) || (Same(A, D) && Same(B, C))) return true;
      }
      return false;
    };
    for (std::size_t K = 0; K < S.Pieces.size(); ++K) {
      const std::vector<Point> P = geo::WithoutRepeats(S.Pieces[K].Points);
      for (std::size_t I = 0; I < P.size(); ++I) {
        const Point A = P[I], B = P[(I + 1) % P.size()];
        EXPECT_TRUE(Contains(Outline, A)) << "piece " << K + 1 << " corner " << Text(A) << " is no outline corner";
        if (OnOutline(A, B)) continue;
        EXPECT_TRUE(Contains(Inward, A) || Contains(Inward, B))
            << "piece " << K + 1 << " chord " << Text(A) << "-" << Text(B) << " starts at no inward corner";
      }
    }
  }
}

// --- Wall paths -------------------------------------------------------------

// Segments whose wall path runs straight past one corner of the face.
const std::set<int> kLeavesOutACorner = {10, 13};

TEST(EmblemWallPaths, OnePathAroundEachOutlineInOrder) {
  for (const Row& R : kRows) {
    SCOPED_TRACE(Named(R.Segment));
    const ExtrudedSolid& S = SegmentNo(R.Segment);
    ASSERT_EQ(S.Paths.size(), 1u);
    const std::span<const Point> Path = S.Paths[0].Points;
    const std::vector<Point> Outline = OutlineOf(R.Segment);
    for (Point P : Path) EXPECT_TRUE(Contains(Outline, P)) << Text(P) << " is no corner of the face";
    std::vector<Point> Kept, Left;
    for (Point P : Outline) (Contains(Path, P) ? Kept : Left).push_back(P);
    EXPECT_TRUE(geo::SameLoop(Kept, Path)) << "the path does not follow the outline";
    EXPECT_EQ(Left.size(), kLeavesOutACorner.count(R.Segment)) << "corners left out";
    for (Point P : Left) {
      // It sits between two corners that follow each other on the path.
      const std::size_t I = IndexOf(Outline, P);
      const Point Before = Outline[(I + Outline.size() - 1) % Outline.size()];
      const Point After = Outline[(I + 1) % Outline.size()];
      EXPECT_LT(geo::DistanceToLine(geo::ToVec(P), Before, After), 0.5) << Text(P) << " left out";
    }
  }
}

}  // namespace
