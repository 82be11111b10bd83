// Plane geometry on the scene's whole-number outlines, for the tests that
// check the emblem's ring segments and the lettering's glyph tables against
// their rules: distances and directions, areas and winding, convexity, the
// face outline that a solid's pieces tile, the overlap of a polygon with a
// convex one, and the runs of material that a horizontal or vertical line
// crosses.
//
// Needs from the caller: outlines of whole-number points, y pointing up (as
// the scene's y does). Does not: know the emblem's or the lettering's rules
// or tables, or handle self-intersecting outlines.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "render/extruded_solid.h"

namespace plane_geometry {

struct Vec {
  double X;
  double Y;
};

inline Vec ToVec(Point P) { return {static_cast<double>(P.X), static_cast<double>(P.Y)}; }

double Distance(Vec A, Vec B);

// Direction of P seen from Centre, in degrees anticlockwise from +x, in [0, 360).
double AngleDegrees(Vec Centre, Vec P);

// Twice the signed area, exact: positive when the outline runs anticlockwise.
long long TwiceSignedArea(std::span<const Point> Outline);

// Distance from P to the closed segment AB, and to the whole line through A, B.
double DistanceToSegment(Vec P, Point A, Point B);
double DistanceToLine(Vec P, Point A, Point B);

// Smallest distance from P to any side of the closed outline.
double DistanceToOutline(Vec P, std::span<const Point> Outline);

// Even-odd inside test; points on a side may go either way.
bool Inside(Vec P, std::span<const Point> Outline);

// The points with repeats removed: a point equal to the one before it, and a
// last point equal to the first.
std::vector<Point> WithoutRepeats(std::span<const Point> Points);

// A convex polygon: every corner turns the same way or goes straight on, the
// area is not zero and the sides go round exactly once. Repeats are ignored.
bool IsConvex(std::span<const Point> Piece);

// The corners of a simple outline that turn against its winding, in order.
std::vector<Point> InwardCorners(std::span<const Point> Outline);

// The outline of the area that the face pieces cover, as one closed run of
// corners (starting anywhere, either direction): the sides that belong to one
// piece only, chained. Empty when those sides do not make exactly one loop,
// which is the case when pieces do not meet corner to corner.
std::optional<std::vector<Point>> FaceOutline(const ExtrudedSolid& Solid);

// Whether two closed outlines list the same corners in the same cyclic order,
// from any start and in either direction.
bool SameLoop(std::span<const Point> A, std::span<const Point> B);

// Signed area: positive for an anticlockwise outline (y up).
double SignedArea(std::span<const Point> Outline);

// Convex with every corner turning left (anticlockwise), straight corners
// allowed, going round exactly once, and of positive area.
bool IsConvexAnticlockwise(std::span<const Point> Outline);

// Area shared by any simple outline and a convex anticlockwise one.
double OverlapArea(std::span<const Point> Outline, std::span<const Point> Convex);

enum class SideKind { Horizontal, Vertical, Slanted };

// One side of an outline, from A to B.
struct Side {
  Point A;
  Point B;
  SideKind Kind() const;
};

// A stretch of material along a scan line, from Low to High, with the outline
// sides that bound it at either end.
struct Run {
  double Low;
  double High;
  Side LowSide;
  Side HighSide;
};

// The runs that the horizontal line at height Y (not a whole number) crosses
// inside the area bounded by Paths (even-odd), from left to right.
std::vector<Run> RowRuns(std::span<const WallPath> Paths, double Y);

// Likewise for the vertical line at X, from the bottom up.
std::vector<Run> ColumnRuns(std::span<const WallPath> Paths, double X);

// The sides of an outline in order, the closing side last.
std::vector<Side> Sides(std::span<const Point> Outline);

}  // namespace plane_geometry
