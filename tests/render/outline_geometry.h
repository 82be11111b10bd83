// Plane geometry on the lettering's whole-number outlines, for the tests that
// check the glyph tables against the lettering's style rules: areas and
// winding, convexity, overlap of a polygon with a convex one, and the runs of
// material that a horizontal or vertical line crosses.
//
// Needs from the caller: outlines of at least three points, y pointing up.
// Does not: handle self-intersecting outlines, or know anything about letters.
#pragma once

#include <span>
#include <vector>

#include "render/extruded_solid.h"

namespace outline_geometry {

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

}  // namespace outline_geometry
