// DrawLettering: QUARVEL in extruded block capitals, left to right, in the
// band x 21..180, y -175..-191.
//
// Needs from the caller: a current OpenGL context and the colour set. Sets no
// state of its own.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "render/extruded_solid.h"

inline constexpr int kLetterCount = 7;

struct Letter {
  char Name;            // 'Q', 'U', ...
  int LeftEdge;         // scene x of the glyph's x = 0
  ExtrudedSolid Glyph;  // letter-local x (smallest x is 0), scene y
  ExtrudedSolid Placed; // the glyph moved to LeftEdge, as it is drawn
};

// The letters from left to right, for inspection.
std::span<const Letter, kLetterCount> Letters();

void DrawLettering(std::int32_t Thickness, GLenum Mode);
