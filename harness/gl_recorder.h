// A recording OpenGL for tests. Linked into a test executable in place of
// libGL and libGLU, it defines the entry points the program calls
// (glBegin, glVertex3f, ..., gluErrorString) and records every call with its
// arguments; floats are widened to double, which keeps them bit for bit.
//
// glGetError answers with the code a test has set (once, then 0), and
// gluErrorString with GLU's text for the standard codes and nullptr for any
// other, as the real library does. Entry points the program must never call
// during a paint (glViewport, matrix and enable calls, glFlush) are recorded
// too, so a test can see them instead of failing to link.
//
// Recording allocates; a test that checks that drawing allocates nothing
// switches to counting only (SetCountOnly), where no entry point allocates.
#pragma once

#include <GL/gl.h>

#include <string>
#include <vector>

namespace gl_recorder {

struct Call {
  std::string Name;          // "glBegin", "glVertex3f", ...
  std::vector<double> Args;  // in the order of the C signature

  bool operator==(const Call&) const = default;
};

struct Vertex {
  float X, Y, Z;
};

// One glBegin ... glEnd with what it sent, and the colour current at glBegin.
struct Primitive {
  GLenum Mode;
  std::vector<Vertex> Vertices;
  float Red, Green, Blue;
};

// Forgets every call so far and the pending error. The current colour is
// kept, as the GL keeps it.
void Reset();

const std::vector<Call>& Calls();

// Names of the calls in order, handy for checking a sequence.
std::vector<std::string> CallNames();

// The glBegin/glEnd pairs among the recorded calls.
std::vector<Primitive> Primitives();

// The primitives Draw sends, recorded afresh.
template <class Drawing>
std::vector<Primitive> RecordDrawing(Drawing&& Draw) {
  Reset();
  Draw();
  return Primitives();
}

// The colour set by the latest glColor3f.
Vertex CurrentColour();

// The next glGetError returns Code, later ones 0.
void SetPendingError(GLenum Code);

// While on, entry points only count their calls and record nothing (the
// current colour and the pending error still behave as usual).
void SetCountOnly(bool On);

// Calls made while counting only, since the last Reset.
long CountedCalls();

}  // namespace gl_recorder
