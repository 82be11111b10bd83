// Ring segments 3, 12 and 13 as the Quarvel emblem has them, point for
// point, kept apart from the program's tables so that tests can compare.
//
// Needs nothing. Does not: hold the segments drawn up for this program.
#pragma once

#include <vector>

#include "render/extruded_solid.h"

struct GivenSegment {
  int Segment;
  std::vector<std::vector<Point>> Pieces;
  std::vector<Point> Path;
};

inline const std::vector<GivenSegment>& GivenSegments() {
  static const std::vector<GivenSegment> Given = {
      {3,
       {{{68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {70, -77}},
        {{70, -77}, {72, -75}, {34, -37}}},
       {{68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {72, -75}, {70, -77}}},
      {12,
       {{{100, -117}, {106, -130}, {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140},
         {65, -137}, {55, -133}, {93, -118}},
        {{93, -118}, {86, -117}, {55, -133}},
        {{86, -117}, {80, -115}, {55, -133}},
        {{75, -111}, {80, -115}, {55, -133}}},
       {{55, -133}, {75, -111}, {80, -115}, {86, -117}, {93, -118}, {100, -117}, {106, -130},
        {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140}, {65, -137}}},
      {13,
       {{{52, -131}, {46, -128}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}}},
       {{52, -131}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}}},
  };
  return Given;
}

inline const GivenSegment& Given(int Segment) {
  for (const GivenSegment& G : GivenSegments()) {
    if (G.Segment == Segment) return G;
  }
  return GivenSegments().front();
}
