// DrawCylinder: a solid red cylinder along z, its circle cut into Segments.
//
// Needs from the caller: a current OpenGL context. Sets the colour to red and
// leaves it so; checks no argument.
#pragma once

#include <GL/gl.h>

#include <cstdint>

void DrawCylinder(std::int32_t CenterX, std::int32_t CenterY, std::int32_t Radius,
                  std::int32_t Thickness, std::int32_t Segments, GLenum Mode);
