// Needs outlines of at least three points; does no checking of its own.
#include "outline_geometry.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <numbers>

namespace outline_geometry {

namespace {

struct Vec {
  double X, Y;
};

// With y up, the result is positive when B turns left from A, negative when it turns right and
// zero when they are parallel: (1,0) with (0,1) gives 1.
double Cross(Vec A, Vec B) { return A.X * B.Y - A.Y * B.X; }

Vec Between(Vec From, Vec To) { return {To.X - From.X, To.Y - From.Y}; }

Vec ToVec(Point P) { return {static_cast<double>(P.X), static_cast<double>(P.Y)}; }

// Shoelace sum over the corners, the modulo joining the last back to the first. Clockwise outlines
// come out negative, and an empty one gives 0.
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
  // Positive left of A->B, zero on the line. The value scales with the length of A->B, which
  // cancels out in T below.
  auto Side = [&](Vec P) { return Cross(Dir, Between(A, P)); };
  for (std::size_t I = 0; I < Subject.size(); ++I) {
    const Vec P = Subject[I];
    const Vec Q = Subject[(I + 1) % Subject.size()];
    const double SP = Side(P), SQ = Side(Q);
    if (SP >= 0) Kept.push_back(P);
    // P and Q fall on different sides here, so SP - SQ cannot be zero. With SP = 3 and SQ = -1, T
    // is 0.75, three quarters of the way to Q.
    if ((SP >= 0) != (SQ >= 0)) {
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
      const double A0 = Horizontal ? S.A.Y : S.A.X, A1 = Horizontal ? S.B.Y : S.B.X;
      const double B0 = Horizontal ? S.A.X : S.A.Y, B1 = Horizontal ? S.B.X : S.B.Y;
      // A corner exactly at Fixed counts as above it, so a line through a corner still meets a
      // closed outline an even number of times. Parallel sides are skipped too, which keeps the
      // division below from being by zero.
      if ((A0 < Fixed) == (A1 < Fixed)) continue;
      const double T = (Fixed - A0) / (A1 - A0);
      Crossings.push_back({B0 + T * (B1 - B0), S});
    }
  }
  std::sort(Crossings.begin(), Crossings.end(),
            [](const Crossing& L, const Crossing& R) { return L.At < R.At; });
  std::vector<Run> Result;
  // Even-odd pairing: crossings at 0, 4, 6 and 10 give the runs 0 to 4 and 6 to 10, leaving the
  // hole between them out.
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

bool IsConvexAnticlockwise(std::span<const Point> Outline) {
  const std::size_t N = Outline.size();
  double Turning = 0.0;
  for (std::size_t I = 0; I < N; ++I) {
    const Vec In = Between(ToVec(Outline[I]), ToVec(Outline[(I + 1) % N]));
    const Vec Out = Between(ToVec(Outline[(I + 1) % N]), ToVec(Outline[(I + 2) % N]));
    if (Cross(In, Out) < 0) return false;
    // Adds the signed angle turned at this corner; a straight corner adds 0, and one full round
    // comes to 2 pi.
    Turning += std::atan2(Cross(In, Out), In.X * Out.X + In.Y * Out.Y);
  }
  // A pentagram turns left at every corner too, but goes round twice.
  return SignedArea(Outline) > 0 && std::abs(Turning - 2 * std::numbers::pi) < 1e-9;
}

double OverlapArea(std::span<const Point> Outline, std::span<const Point> Convex) {
  std::vector<Vec> Clipped;
  for (Point P : Outline) Clipped.push_back(ToVec(P));
  for (std::size_t I = 0; I < Convex.size() && !Clipped.empty(); ++I) {
    // Keeping the left side keeps the inside only because Convex runs anticlockwise.
    Clipped = KeepLeftOf(Clipped, ToVec(Convex[I]), ToVec(Convex[(I + 1) % Convex.size()]));
  }
  // The absolute value lets Outline wind either way.
  return Clipped.empty() ? 0.0 : std::abs(SignedAreaOf(Clipped));
}

SideKind Side::Kind() const {
  // Tested first, so a side of zero length counts as Horizontal.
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

}  // namespace outline_geometry
