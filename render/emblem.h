// DrawEmblem: the ring of thirteen extruded segments around the central
// opening at (92.5, -92), drawn clockwise from the left.
//
// Needs from the caller: a current OpenGL context and the colour set. Sets no
// state of its own.
#pragma once

#include <GL/gl.h>

#include <cstdint>
#include <span>

#include "render/extruded_solid.h"

inline constexpr int kRingSegmentCount = 13;

// The ring segments in drawing order (segment 1 first), for inspection.
std::span<const ExtrudedSolid, kRingSegmentCount> RingSegments();

void DrawEmblem(std::int32_t Thickness, GLenum Mode);
