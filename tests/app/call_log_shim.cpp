// A preloaded library for the window tests: it logs the calls that mark the
// end of the program's window and rendering context, and each clear with
// the colour it clears to, in the order made, to the file named by
// QUARVEL_CALL_LOG, and then makes the real call.
//
// Needs from the caller: LD_PRELOAD of this library and QUARVEL_CALL_LOG set.
// Does not: change what any call does. The program reaches these functions
// through libX11 and libGLX, so preloading puts this library first.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace {

void Log(const char* Format, ...) {
  const char* Path = std::getenv("QUARVEL_CALL_LOG");
  if (Path == nullptr) return;
  char Line[256];
  va_list Arguments;
  va_start(Arguments, Format);
  const int Length = std::vsnprintf(Line, sizeof Line - 1, Format, Arguments);
  va_end(Arguments);
  if (Length <= 0) return;
  const size_t Size = static_cast<size_t>(Length) < sizeof Line - 1 ? Length : sizeof Line - 2;
  Line[Size] = '\n';
  // One write per line with O_APPEND: lines never interleave or tear.
  const int File = open(Path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (File < 0) return;
  (void)!write(File, Line, Size + 1);
  close(File);
}

template <class Function>
Function Next(const char* Name) {
  return reinterpret_cast<Function>(dlsym(RTLD_NEXT, Name));
}

}  // namespace

extern "C" {

int XUnmapWindow(Display* Dpy, Window W) {
  static const auto Real = Next<int (*)(Display*, Window)>("XUnmapWindow");
  Log("XUnmapWindow 0x%lx", W);
  return Real(Dpy, W);
}

int XDestroyWindow(Display* Dpy, Window W) {
  static const auto Real = Next<int (*)(Display*, Window)>("XDestroyWindow");
  Log("XDestroyWindow 0x%lx", W);
  return Real(Dpy, W);
}

Bool glXMakeCurrent(Display* Dpy, GLXDrawable Drawable, GLXContext Context) {
  static const auto Real = Next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
  Log("glXMakeCurrent 0x%lx %s", Drawable, Context != nullptr ? "context" : "none");
  return Real(Dpy, Drawable, Context);
}

Bool glXMakeContextCurrent(Display* Dpy, GLXDrawable Draw, GLXDrawable Read, GLXContext Context) {
  static const auto Real =
      Next<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent");
  Log("glXMakeContextCurrent 0x%lx %s", Draw, Context != nullptr ? "context" : "none");
  return Real(Dpy, Draw, Read, Context);
}

void glXDestroyWindow(Display* Dpy, GLXWindow Drawable) {
  static const auto Real = Next<void (*)(Display*, GLXWindow)>("glXDestroyWindow");
  Log("glXDestroyWindow 0x%lx", Drawable);
  Real(Dpy, Drawable);
}

void glXDestroyContext(Display* Dpy, GLXContext Context) {
  static const auto Real = Next<void (*)(Display*, GLXContext)>("glXDestroyContext");
  Log("glXDestroyContext");
  Real(Dpy, Context);
}

// "glClear RRGGBB": the clear colour the call fills with, read from the
// context itself.
void glClear(GLbitfield Mask) {
  static const auto Real = Next<void (*)(GLbitfield)>("glClear");
  static const auto GetFloat = Next<void (*)(GLenum, GLfloat*)>("glGetFloatv");
  GLfloat Colour[4] = {};
  GetFloat(GL_COLOR_CLEAR_VALUE, Colour);
  auto Byte = [](GLfloat Channel) { return static_cast<unsigned>(std::lround(Channel * 255)); };
  Log("glClear %02x%02x%02x", Byte(Colour[0]), Byte(Colour[1]), Byte(Colour[2]));
  Real(Mask);
}

}  // extern "C"
