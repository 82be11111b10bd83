/*
 * Defines GL and GLU entry points that draw nothing and hand their name and arguments to Record(),
 * which appends them to one static log or, while counting only, just raises a counter.
 * Primitives() replays that log afterwards to rebuild the shapes sent, starting from the colour
 * saved at the last Reset(). The current colour and the pending error are kept beside the log, so
 * they work in both modes. Nothing here locks the state, so the calls must come from one thread at
 * a time.
 */
#include "harness/gl_recorder.h"

#include <GL/glu.h>

#include <initializer_list>
#include <stdexcept>

namespace gl_recorder {
namespace {

struct State {
  std::vector<Call> Calls;
  GLenum PendingError = GL_NO_ERROR;
  // A new context's current colour; glColor3f moves it, Reset keeps it.
  Vertex Colour{1.0f, 1.0f, 1.0f};
  // The colour in force where the log begins; the glColor3f that set it may have been forgotten by
  // Reset().
  Vertex ColourAtReset{1.0f, 1.0f, 1.0f};
  bool CountOnly = false;
  long Counted = 0;
};

State& S() {
  static State state;
  return state;
}

// Callers build the argument list inside the call, so while counting only
// the braced lists must not allocate: they are std::initializer_list, which
// lives on the stack.
void Record(const char* Name, std::initializer_list<double> Args) {
  // Leaves before a Call is built, since its string and vector could allocate.
  if (S().CountOnly) {
    ++S().Counted;
    return;
  }
  S().Calls.push_back(Call{Name, std::vector<double>(Args)});
}

}  // namespace

void Reset() {
  S().Calls.clear();
  S().PendingError = GL_NO_ERROR;
  // Without this, a replay would not know the starting colour: after glColor3f(1, 0, 0) and
  // Reset(), a glBegin with no new colour must still come out red. CountOnly is left as it is, so
  // a test has to switch it off itself.
  S().ColourAtReset = S().Colour;
  S().Counted = 0;
}

const std::vector<Call>& Calls() { return S().Calls; }

std::vector<std::string> CallNames() {
  std::vector<std::string> names;
  for (const Call& c : S().Calls) names.push_back(c.Name);
  return names;
}

// Walks the log with a running colour and an open flag, and throws std::logic_error when glBegin,
// glVertex3f and glEnd do not nest properly. Calls made while counting only are not in the log and
// so give no primitives.
std::vector<Primitive> Primitives() {
  std::vector<Primitive> out;
  Vertex colour = S().ColourAtReset;
  bool open = false;
  for (const Call& c : S().Calls) {
    if (c.Name == "glColor3f") {
      colour = {static_cast<float>(c.Args[0]), static_cast<float>(c.Args[1]),
                static_cast<float>(c.Args[2])};
    } else if (c.Name == "glBegin") {
      if (open) throw std::logic_error("glBegin inside glBegin/glEnd");
      open = true;
      // The colour is copied here, so a glColor3f before the matching glEnd shows only in the next
      // primitive.
      out.push_back(Primitive{static_cast<GLenum>(c.Args[0]), {}, colour.X, colour.Y, colour.Z});
    } else if (c.Name == "glVertex3f") {
      if (!open) throw std::logic_error("glVertex3f outside glBegin/glEnd");
      out.back().Vertices.push_back({static_cast<float>(c.Args[0]), static_cast<float>(c.Args[1]),
                                     static_cast<float>(c.Args[2])});
    } else if (c.Name == "glEnd") {
      if (!open) throw std::logic_error("glEnd without glBegin");
      open = false;
    }
  }
  if (open) throw std::logic_error("glBegin without glEnd");
  return out;
}

Vertex CurrentColour() { return S().Colour; }

void SetPendingError(GLenum Code) { S().PendingError = Code; }

void SetCountOnly(bool On) { S().CountOnly = On; }

long CountedCalls() { return S().Counted; }

}  // namespace gl_recorder

using gl_recorder::Record;

// The entry points, with the signatures <GL/gl.h> and <GL/glu.h> declare.
extern "C" {

void glBegin(GLenum mode) { Record("glBegin", {static_cast<double>(mode)}); }
void glEnd() { Record("glEnd", {}); }
void glVertex3f(GLfloat x, GLfloat y, GLfloat z) { Record("glVertex3f", {x, y, z}); }
void glColor3f(GLfloat r, GLfloat g, GLfloat b) {
  // Set outside Record(), which drops the arguments while counting only; CurrentColour() stays
  // right in both modes.
  gl_recorder::S().Colour = {r, g, b};
  Record("glColor3f", {r, g, b});
}
void glClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  Record("glClearColor", {r, g, b, a});
}
void glClear(GLbitfield mask) { Record("glClear", {static_cast<double>(mask)}); }
void glOrtho(GLdouble l, GLdouble r, GLdouble b, GLdouble t, GLdouble n, GLdouble f) {
  Record("glOrtho", {l, r, b, t, n, f});
}
void glRotatef(GLfloat angle, GLfloat x, GLfloat y, GLfloat z) {
  Record("glRotatef", {angle, x, y, z});
}
void glFlush() { Record("glFlush", {}); }
void glViewport(GLint x, GLint y, GLsizei w, GLsizei h) {
  Record("glViewport", {static_cast<double>(x), static_cast<double>(y), static_cast<double>(w),
                        static_cast<double>(h)});
}
void glMatrixMode(GLenum mode) { Record("glMatrixMode", {static_cast<double>(mode)}); }
void glLoadIdentity() { Record("glLoadIdentity", {}); }
void glPushMatrix() { Record("glPushMatrix", {}); }
void glPopMatrix() { Record("glPopMatrix", {}); }
void glEnable(GLenum cap) { Record("glEnable", {static_cast<double>(cap)}); }
void glDisable(GLenum cap) { Record("glDisable", {static_cast<double>(cap)}); }
void glFinish() { Record("glFinish", {}); }
GLenum glGetError() {
  Record("glGetError", {});
  // Taken and then cleared, so a loop that calls glGetError() until it returns GL_NO_ERROR ends:
  // with GL_INVALID_ENUM pending, the first call gives that and the second GL_NO_ERROR.
  GLenum code = gl_recorder::S().PendingError;
  gl_recorder::S().PendingError = GL_NO_ERROR;
  return code;
}

const GLubyte* gluErrorString(GLenum code) {
  Record("gluErrorString", {static_cast<double>(code)});
  // Stays null for a code the switch does not list, so callers must be ready for a null text.
  const char* text = nullptr;
  switch (code) {
    case GL_NO_ERROR: text = "no error"; break;
    case GL_INVALID_ENUM: text = "invalid enumerant"; break;
    case GL_INVALID_VALUE: text = "invalid value"; break;
    case GL_INVALID_OPERATION: text = "invalid operation"; break;
    case GL_STACK_OVERFLOW: text = "stack overflow"; break;
    case GL_STACK_UNDERFLOW: text = "stack underflow"; break;
    case GL_OUT_OF_MEMORY: text = "out of memory"; break;
    default: break;
  }
  return reinterpret_cast<const GLubyte*>(text);
}

}  // extern "C"
