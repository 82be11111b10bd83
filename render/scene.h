// The paint sequence: everything one paint draws, in painter's order, through
// whatever OpenGL context is current. The window and the headless renderer
// both draw through it.
//
// Needs from the caller: a current context holding the scene transform.
// Does not: check GLReady, flush, swap, or turn an error into an exception;
// that is the caller's.
#pragma once

#include <GL/gl.h>

#include <cstdint>

// The primitive mode every face is drawn with; set by each paint.
extern GLenum PrimitiveMode;

struct CylinderRow {
  std::int32_t CenterX;
  std::int32_t CenterY;
  std::int32_t Radius;
  std::int32_t Thickness;
  std::int32_t Segments;
};

// The red dots on the emblem's rim, in drawing order.
inline constexpr CylinderRow kCylinders[] = {
    {126, -14, 6, 20, 10},
    {176, -91, 6, 20, 10},
    {111, -138, 6, 20, 10},
};

inline constexpr std::int32_t kSceneThickness = 20;

// Clears to white, draws the red cylinders, then in black the emblem and the
// lettering; returns the one code glGetError gives afterwards.
GLenum PaintScene();

// The scene transform, loaded once on a new context: the 200 by 200 scene
// square tilted 10 degrees about x.
void LoadSceneTransform();
