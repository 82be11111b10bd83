// The U and A as the Quarvel lettering has them, point for point in
// letter-local coordinates, kept apart from the program's tables so that
// tests can compare.
//
// Needs nothing. Does not: hold the letters drawn up for this program.
#pragma once

#include <vector>

#include "render/extruded_solid.h"

struct GivenGlyph {
  char Name;
  std::vector<std::vector<Point>> Pieces;
  std::vector<std::vector<Point>> Paths;  // the outer path first, then the hole's
};

inline const GivenGlyph& GivenU() {
  static const GivenGlyph U{
      'U',
      {{{0, -175}, {0, -189}, {2, -191}, {4, -191}, {4, -175}},
       {{4, -185}, {4, -191}, {17, -191}, {17, -185}, {14, -188}, {7, -188}},
       {{17, -175}, {17, -191}, {19, -191}, {21, -189}, {21, -175}}},
      {{{0, -175}, {4, -175}, {4, -185}, {7, -188}, {14, -188}, {17, -185},
        {17, -175}, {21, -175}, {21, -189}, {19, -191}, {2, -191}, {0, -189}}}};
  return U;
}

inline const GivenGlyph& GivenA() {
  static const GivenGlyph A{
      'A',
      {{{11, -175}, {7, -175}, {0, -190}, {0, -191}, {4, -191}},
       {{13, -175}, {9, -175}, {16, -191}, {20, -191}, {20, -190}, {13, -175}},
       {{5, -185}, {5, -188}, {15, -188}, {15, -185}}},
      {{{7, -175}, {13, -175}, {20, -190}, {20, -191}, {16, -191},
        {14, -188}, {6, -188}, {4, -191}, {0, -191}, {0, -190}},
       {{10, -178}, {7, -185}, {13, -185}}}};
  return A;
}
