// A preloaded library for the window tests: it logs the calls that mark the
// end of the program's window and rendering context, and each clear with
// the colour it clears to, in the order made, to the file named by
// QUARVEL_CALL_LOG, and then makes the real call. With
// QUARVEL_DESTROY_BEFORE naming glXCreateWindow, glXCreateContext or
// glXMakeContextCurrent, another client destroys the program's window just
// before that call, as xkill or a hostile client could at that moment;
// nothing else can put the window's end at one exact point of the set-up.
//
// Needs from the caller: LD_PRELOAD of this library and QUARVEL_CALL_LOG or
// QUARVEL_DESTROY_BEFORE set. Does not: change what any call does. The
// program reaches these functions through libX11 and libGLX, so preloading
// puts this library first.
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// The X window the program made its GLX window for.
Window ProgramWindow = None;

// Destroys the program's window from a connection of its own when Call is
// the one named, and waits until the server has done it.
void DestroyBefore(const char* Call) {
  const char* Named = std::getenv("QUARVEL_DESTROY_BEFORE");
  if (Named == nullptr || std::strcmp(Named, Call) != 0 || ProgramWindow == None) return;
  // Once: a second destroy would be refused, and Xlib's default handler
  // for that refusal ends the process.
  const Window Target = ProgramWindow;
  ProgramWindow = None;
  Display* Other = XOpenDisplay(nullptr);
  if (Other == nullptr) return;
  XDestroyWindow(Other, Target);
  XSync(Other, False);
  XCloseDisplay(Other);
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

Bool glXMakeCurrent(Display* Dpy, GLXDrawable Target, GLXContext Context) {
  static const auto Real = Next<Bool (*)(Display*, GLXDrawable, GLXContext)>("glXMakeCurrent");
  Log("glXMakeCurrent 0x%lx %s", Target, Context != nullptr ? "context" : "none");
  return Real(Dpy, Target, Context);
}

GLXWindow glXCreateWindow(Display* Dpy, GLXFBConfig Config, Window W, const int* Attributes) {
  static const auto Real = Next<GLXWindow (*)(Display*, GLXFBConfig, Window, const int*)>("glXCreateWindow");
  ProgramWindow = W;
  DestroyBefore("glXCreateWindow");
  return Real(Dpy, Config, W, Attributes);
}

GLXContext glXCreateContext(Display* Dpy, XVisualInfo* Info, GLXContext Share, Bool Direct) {
  static const auto Real = Next<GLXContext (*)(Display*, XVisualInfo*, GLXContext, Bool)>("glXCreateContext");
  DestroyBefore("glXCreateContext");
  return Real(Dpy, Info, Share, Direct);
}

Bool glXMakeContextCurrent(Display* Dpy, GLXDrawable Draw, GLXDrawable Read, GLXContext Context) {
  static const auto Real =
      Next<Bool (*)(Display*, GLXDrawable, GLXDrawable, GLXContext)>("glXMakeContextCurrent");
  DestroyBefore("glXMakeContextCurrent");
  Log("glXMakeContextCurrent 0x%lx %s", Draw, Context != nullptr ? "context" : "none");
  return Real(Dpy, Draw, Read, Context);
}

void glXDestroyWindow(Display* Dpy, GLXWindow Target) {
  static const auto Real = Next<void (*)(Display*, GLXWindow)>("glXDestroyWindow");
  Log("glXDestroyWindow 0x%lx", Target);
  Real(Dpy, Target);
}

void glXDestroyContext(Display* Dpy, GLXContext Context) {
  static const auto Real = Next<void (*)(Display*, GLXContext)>("glXDestroyContext");
  Log("glXDestroyContext");
  Real(Dpy, Context);
}

// "glClear RRGGBB": the clear colour the call fills with, read from the
// context itself.
void glClear(GLbitfield Buffers) {
  static const auto Real = Next<void (*)(GLbitfield)>("glClear");
  static const auto GetFloat = Next<void (*)(GLenum, GLfloat*)>("glGetFloatv");
  GLfloat Colour[4] = {};
  GetFloat(GL_COLOR_CLEAR_VALUE, Colour);
  auto Byte = [](GLfloat Channel) { return static_cast<unsigned>(std::lround(Channel * 255)); };
  Log("glClear %02x%02x%02x", Byte(Colour[0]), Byte(Colour[1]), Byte(Colour[2]));
  Real(Buffers);
}

}  // extern "C"
