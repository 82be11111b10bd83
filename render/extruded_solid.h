// Extruded solids: flat outlines of whole-number points given depth along z,
// and the one rule by which every one of them is drawn.
//
// Needs from the caller: a current OpenGL context and the drawing colour set.
// Does not: set colour or any other state, check or report anything,
// allocate.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

struct Point {
  int X;
  int Y;
};

// The corners of one polygon, sent in this order; convex unless stated.
struct FacePiece {
  std::span<const Point> Points;
};

// A closed contour; the pair from the last point back to the first closes it.
struct WallPath {
  std::span<const Point> Points;
};

// Face pieces in drawing order, then wall paths: the outer contour first,
// then one path around each hole.
struct ExtrudedSolid {
  std::span<const FacePiece> Pieces;
  std::span<const WallPath> Paths;
};

// Face at z = 0, one quadrilateral wall per wall-path edge (closing edge last,
// paths in order), face again at z = Thickness.
void DrawExtrudedSolid(const ExtrudedSolid& Solid, std::int32_t Thickness, GLenum Mode);
