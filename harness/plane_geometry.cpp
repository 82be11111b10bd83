// Needs outlines of at least three points where it says so; does no
// checking of its own.
#include "harness/plane_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <map>
#include <numbers>
#include <utility>

namespace plane_geometry {

namespace {

// Positive when the way from O over A to B turns left, negative when it turns right, 0 when
// straight. Widened before multiplying, so that the products do not overflow an int.
long long Cross(Point O, Point A, Point B) {
  return static_cast<long long>(A.X - O.X) * (B.Y - O.Y) -
         static_cast<long long>(A.Y - O.Y) * (B.X - O.X);
}

bool Same(Point A, Point B) { return A.X == B.X && A.Y == B.Y; }

using Key = std::pair<int, int>;
Key KeyOf(Point P) { return {P.X, P.Y}; }

}  // namespace

double Distance(Vec A, Vec B) { return std::hypot(A.X - B.X, A.Y - B.Y); }

double AngleDegrees(Vec Centre, Vec P) {
  // atan2 gives -180 to 180, so straight down comes out as -90 and becomes 270.
  double A = std::atan2(P.Y - Centre.Y, P.X - Centre.X) * 180.0 / std::numbers::pi;
  if (A < 0) A += 360.0;
  return A;
}

// The shoelace sum. The square (0,0), (2,0), (2,2), (0,2) adds 0 + 4 + 4 + 0 = 8 for an area of 4.
// It stays doubled because half of an odd sum would not be whole.
long long TwiceSignedArea(std::span<const Point> Outline) {
  long long Sum = 0;
  for (std::size_t I = 0; I < Outline.size(); ++I) {
    const Point A = Outline[I];
    const Point B = Outline[(I + 1) % Outline.size()];
    Sum += static_cast<long long>(A.X) * B.Y - static_cast<long long>(B.X) * A.Y;
  }
  return Sum;
}

double DistanceToSegment(Vec P, Point A, Point B) {
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  const double L = DX * DX + DY * DY;
  // T is where the perpendicular from P meets the line, as a fraction of AB. For P (5,1) and AB
  // from (0,0) to (2,0) it is 10 / 4 = 2.5, clamped to 1, so the distance is taken to B. A side of
  // no length uses A instead of dividing by zero.
  double T = L == 0 ? 0 : ((P.X - A.X) * DX + (P.Y - A.Y) * DY) / L;
  T = std::clamp(T, 0.0, 1.0);
  return Distance(P, {A.X + T * DX, A.Y + T * DY});
}

// The cross product is the area of a parallelogram on AB; divided by the length of AB it gives the
// height. A and B must differ.
double DistanceToLine(Vec P, Point A, Point B) {
  const double DX = B.X - A.X, DY = B.Y - A.Y;
  return std::abs(DX * (P.Y - A.Y) - DY * (P.X - A.X)) / std::hypot(DX, DY);
}

double DistanceToOutline(Vec P, std::span<const Point> Outline) {
  double Best = INFINITY;
  for (std::size_t I = 0; I < Outline.size(); ++I) {
    Best = std::min(Best, DistanceToSegment(P, Outline[I], Outline[(I + 1) % Outline.size()]));
  }
  return Best;
}

bool Inside(Vec P, std::span<const Point> Outline) {
  bool In = false;
  for (std::size_t I = 0; I < Outline.size(); ++I) {
    const Point A = Outline[I];
    const Point B = Outline[(I + 1) % Outline.size()];
    // Counts crossings to the right of P. A corner exactly at P's height counts as below it, so a
    // ray through a corner between two rising sides crosses once, not twice. Level sides never
    // pass this test, which keeps the division below from a zero divisor.
    if ((A.Y > P.Y) != (B.Y > P.Y)) {
      const double X = A.X + (P.Y - A.Y) * (B.X - A.X) / static_cast<double>(B.Y - A.Y);
      if (X > P.X) In = !In;
    }
  }
  return In;
}

// Only neighbours are compared, so a point the outline comes back to later is kept. A, A, B, A
// becomes A, B; points that are all equal leave one.
std::vector<Point> WithoutRepeats(std::span<const Point> Points) {
  std::vector<Point> Out;
  for (Point P : Points) {
    if (Out.empty() || !Same(Out.back(), P)) Out.push_back(P);
  }
  while (Out.size() > 1 && Same(Out.front(), Out.back())) Out.pop_back();
  return Out;
}

bool IsConvex(std::span<const Point> Piece) {
  // Repeats must go first: a side of no length has a cross and a dot product of 0, and the turn at
  // its corner would be lost from the sum.
  const std::vector<Point> P = WithoutRepeats(Piece);
  const std::size_t N = P.size();
  if (N < 3 || TwiceSignedArea(P) == 0) return false;
  bool Left = false, Right = false;
  double Turning = 0;
  for (std::size_t I = 0; I < N; ++I) {
    const Point A = P[I], B = P[(I + 1) % N], C = P[(I + 2) % N];
    const long long Turn = Cross(A, B, C);
    Left = Left || Turn > 0;
    Right = Right || Turn < 0;
    const double Dot = static_cast<double>(B.X - A.X) * (C.X - B.X) +
                       static_cast<double>(B.Y - A.Y) * (C.Y - B.Y);
    // The signed angle turned at B. A square adds four times 90 degrees, one full round; a
    // pentagram adds five times 144, two rounds, and is refused although it always turns the same
    // way.
    Turning += std::atan2(static_cast<double>(Turn), Dot);
  }
  return !(Left && Right) && std::abs(std::abs(Turning) - 2 * std::numbers::pi) < 1e-6;
}

std::vector<Point> InwardCorners(std::span<const Point> Outline) {
  // Multiplying by the winding makes one test serve both directions. In the L (0,0), (2,0), (2,1),
  // (1,1), (1,2), (0,2) only (1,1) gives a negative product, and it still does when the list is
  // reversed. Straight corners give 0 and are left out.
  const long long Winding = TwiceSignedArea(Outline) > 0 ? 1 : -1;
  std::vector<Point> Out;
  const std::size_t N = Outline.size();
  for (std::size_t I = 0; I < N; ++I) {
    const Point A = Outline[(I + N - 1) % N], B = Outline[I], C = Outline[(I + 1) % N];
    if (Cross(A, B, C) * Winding < 0) Out.push_back(B);
  }
  return Out;
}

std::optional<std::vector<Point>> FaceOutline(const ExtrudedSolid& Solid) {
  // Each side counted once per piece that has it, either way round.
  std::map<std::pair<Key, Key>, int> Sides;
  std::map<Key, Point> Points;
  for (const FacePiece& Piece : Solid.Pieces) {
    const std::vector<Point> P = WithoutRepeats(Piece.Points);
    for (std::size_t I = 0; I < P.size(); ++I) {
      Key A = KeyOf(P[I]), B = KeyOf(P[(I + 1) % P.size()]);
      Points[A] = P[I];
      // Neighbouring pieces may run their common side in opposite directions; putting the smaller
      // end first gives both the same key, so the side counts 2 and drops out as interior.
      ++Sides[std::minmax(A, B)];
    }
  }
  std::map<Key, std::vector<Key>> Next;
  std::size_t Boundary = 0;
  for (const auto& [Side, Count] : Sides) {
    if (Count != 1) continue;
    Next[Side.first].push_back(Side.second);
    Next[Side.second].push_back(Side.first);
    ++Boundary;
  }
  if (Boundary < 3) return std::nullopt;
  for (const auto& [P, Ns] : Next) {
    // With four neighbours, two loops touch at this corner and the way on would be ambiguous.
    if (Ns.size() != 2) return std::nullopt;
  }
  std::vector<Point> Loop;
  // Starts at the corner with the smallest X, then Y, and leaves each corner by the neighbour it
  // did not come from.
  const Key Start = Next.begin()->first;
  Key Previous = Start, Current = Next.begin()->second.front();
  Loop.push_back(Points[Start]);
  while (Current != Start) {
    if (Loop.size() > Boundary) return std::nullopt;
    Loop.push_back(Points[Current]);
    const std::vector<Key>& Ns = Next[Current];
    const Key Following = Ns[0] == Previous ? Ns[1] : Ns[0];
    Previous = Current;
    Current = Following;
  }
  // A square with a square hole has 8 boundary sides, but the walk closes after 4, so more than
  // one loop shows up here.
  if (Loop.size() != Boundary) return std::nullopt;
  return Loop;
}

bool SameLoop(std::span<const Point> A, std::span<const Point> B) {
  const std::size_t N = A.size();
  if (N != B.size()) return false;
  if (N == 0) return true;
  for (std::size_t Shift = 0; Shift < N; ++Shift) {
    bool Forward = true, Backward = true;
    for (std::size_t I = 0; I < N && (Forward || Backward); ++I) {
      Forward = Forward && Same(A[I], B[(Shift + I) % N]);
      Backward = Backward && Same(A[I], B[(Shift + N - I) % N]);
    }
    if (Forward || Backward) return true;
  }
  return false;
}

namespace {

double Cross(Vec A, Vec B) { return A.X * B.Y - A.Y * B.X; }

Vec Between(Vec From, Vec To) { return {To.X - From.X, To.Y - From.Y}; }

double SignedAreaOf(const std::vector<Vec>& Outline) {
  double Twice = 0.0;
  for (std::size_t I = 0; I < Outline.size(); ++I) {
    const Vec& A = Outline[I];
    const Vec& B = Outline[(I + 1) % Outline.size()];
    Twice += A.X * B.Y - B.X * A.Y;
  }
  return Twice / 2.0;
}

// Sutherland-Hodgman: what of Subject lies left of the directed line A->B.
std::vector<Vec> KeepLeftOf(const std::vector<Vec>& Subject, Vec A, Vec B) {
  std::vector<Vec> Kept;
  const Vec Dir = Between(A, B);
  auto Side = [&](Vec P) { return Cross(Dir, Between(A, P)); };
  for (std::size_t I = 0; I < Subject.size(); ++I) {
    const Vec P = Subject[I];
    const Vec Q = Subject[(I + 1) % Subject.size()];
    const double SP = Side(P), SQ = Side(Q);
    if (SP >= 0) Kept.push_back(P);
    if ((SP >= 0) != (SQ >= 0)) {
      // P and Q lie on different sides here, so the divisor is not 0: SP 3 and SQ -1 put the cut
      // at 0.75 of the way to Q. A P exactly on the line may be added twice, which does not change
      // the area.
      const double T = SP / (SP - SQ);
      Kept.push_back({P.X + T * (Q.X - P.X), P.Y + T * (Q.Y - P.Y)});
    }
  }
  return Kept;
}

// Where the line crosses each non-parallel side; Along picks the coordinate
// that runs along the line, Across the one that is fixed.
std::vector<Run> Runs(std::span<const WallPath> Paths, double Fixed, bool Horizontal) {
  struct Crossing {
    double At;
    Side By;
  };
  std::vector<Crossing> Crossings;
  for (const WallPath& Path : Paths) {
    for (const Side& S : Sides(Path.Points)) {
      // A0 and A1 are compared with Fixed; B0 and B1 run along the line.
      const double A0 = Horizontal ? S.A.Y : S.A.X, A1 = Horizontal ? S.B.Y : S.B.X;
      const double B0 = Horizontal ? S.A.X : S.A.Y, B1 = Horizontal ? S.B.X : S.B.Y;
      // An end exactly at Fixed counts as above it, so a corner shared by two sides is not counted
      // twice where the outline passes through. Parallel sides are skipped, so A1 - A0 is never 0
      // below.
      if ((A0 < Fixed) == (A1 < Fixed)) continue;
      const double T = (Fixed - A0) / (A1 - A0);
      Crossings.push_back({B0 + T * (B1 - B0), S});
    }
  }
  std::sort(Crossings.begin(), Crossings.end(),
            [](const Crossing& L, const Crossing& R) { return L.At < R.At; });
  std::vector<Run> Result;
  // Even-odd: material lies between the first and second crossing, the third and fourth, and so
  // on. Since all paths share one list, a hole splits a run: crossings at 0, 2, 8, 10 give 0 to 2
  // and 8 to 10.
  for (std::size_t I = 0; I + 1 < Crossings.size(); I += 2) {
    Result.push_back({Crossings[I].At, Crossings[I + 1].At, Crossings[I].By, Crossings[I + 1].By});
  }
  return Result;
}

}  // namespace

double SignedArea(std::span<const Point> Outline) {
  std::vector<Vec> V;
  for (Point P : Outline) V.push_back(ToVec(P));
  return SignedAreaOf(V);
}

// Unlike IsConvex it does not drop repeats: a doubled corner loses its turn from the sum, and the
// outline is refused.
bool IsConvexAnticlockwise(std::span<const Point> Outline) {
  const std::size_t N = Outline.size();
  double Turning = 0.0;
  for (std::size_t I = 0; I < N; ++I) {
    const Vec In = Between(ToVec(Outline[I]), ToVec(Outline[(I + 1) % N]));
    const Vec Out = Between(ToVec(Outline[(I + 1) % N]), ToVec(Outline[(I + 2) % N]));
    if (Cross(In, Out) < 0) return false;
    Turning += std::atan2(Cross(In, Out), In.X * Out.X + In.Y * Out.Y);
  }
  // A pentagram turns left at every corner too, but goes round twice.
  return SignedArea(Outline) > 0 && std::abs(Turning - 2 * std::numbers::pi) < 1e-9;
}

// Cuts Outline by each side of Convex in turn, keeping what is left of it, which is why Convex
// must run anticlockwise. Outline may run either way, as the sign is dropped. A concave Outline
// cut into parts stays one list, joined by edges along the cut whose areas cancel.
double OverlapArea(std::span<const Point> Outline, std::span<const Point> Convex) {
  std::vector<Vec> Clipped;
  for (Point P : Outline) Clipped.push_back(ToVec(P));
  for (std::size_t I = 0; I < Convex.size() && !Clipped.empty(); ++I) {
    Clipped = KeepLeftOf(Clipped, ToVec(Convex[I]), ToVec(Convex[(I + 1) % Convex.size()]));
  }
  return Clipped.empty() ? 0.0 : std::abs(SignedAreaOf(Clipped));
}

// A side of no length counts as horizontal.
SideKind Side::Kind() const {
  if (A.Y == B.Y) return SideKind::Horizontal;
  if (A.X == B.X) return SideKind::Vertical;
  return SideKind::Slanted;
}

std::vector<Side> Sides(std::span<const Point> Outline) {
  std::vector<Side> Result;
  for (std::size_t I = 0; I < Outline.size(); ++I) {
    Result.push_back({Outline[I], Outline[(I + 1) % Outline.size()]});
  }
  return Result;
}

std::vector<Run> RowRuns(std::span<const WallPath> Paths, double Y) { return Runs(Paths, Y, true); }

std::vector<Run> ColumnRuns(std::span<const WallPath> Paths, double X) { return Runs(Paths, X, false); }

}  // namespace plane_geometry
