// The paint sequence and the scene transform. Needs a current context; the
// GLReady guard, the flush and turning an error code into an exception are
// the caller's.
#include "render/scene.h"

#include "render/cylinder.h"
#include "render/emblem.h"
#include "render/lettering.h"

GLenum PrimitiveMode = 0;

GLenum PaintScene() {
  glClearColor(1.0f, 1.0f, 1.0f, 0.0f);
  glClear(GL_COLOR_BUFFER_BIT);
  // Set on every paint, whatever it held before; each drawing call reads it
  // again.
  PrimitiveMode = GL_POLYGON;
  for (const CylinderRow& Row : kCylinders) {
    DrawCylinder(Row.CenterX, Row.CenterY, Row.Radius, Row.Thickness, Row.Segments, PrimitiveMode);
  }
  glColor3f(0.0f, 0.0f, 0.0f);
  DrawEmblem(kSceneThickness, PrimitiveMode);
  DrawLettering(kSceneThickness, PrimitiveMode);
  return glGetError();
}

void LoadSceneTransform() {
  // No matrix mode and no identity: a new context's current matrix is the
  // identity modelview, and the rotation acts on a vertex before the box.
  glOrtho(0.0, 200.0, -200.0, 0.0, -7000.0, 7000.0);
  glRotatef(10.0f, 1.0f, 0.0f, 0.0f);
}
