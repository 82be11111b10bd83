// A program for the probe test to preload the probe into. It makes the calls
// the probe wraps, in a known pattern, and checks that each still does what
// the real library does: exit status 0 when it does, a number naming the
// first check that failed otherwise. It starts by flushing a clear, with
// nothing drawn. With --context-only it stops there, so the test can tell
// those calls from the rest.
//
// Needs: DISPLAY (an X server with nothing special) and Mesa's surfaceless
// EGL. Does not: read the probe's counters; the test does that.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>

#include <cstdio>

#include "offscreen/egl_context.h"

namespace {

int Seen = 0;
unsigned char SeenCode = 0;
unsigned char SeenRequest = 0;

int OwnHandler(Display*, XErrorEvent* Event) {
  ++Seen;
  SeenCode = Event->error_code;
  SeenRequest = Event->request_code;
  return 0;
}

int Fail(int Check, const char* What) {
  std::fprintf(stderr, "probe subject: check %d failed: %s\n", Check, What);
  return Check;
}

}  // namespace

int main(int argc, char**) {
  OffscreenContext Context;
  if (!Context.Create(4, 4)) return Fail(1, Context.Error().c_str());
  // A flushed clear with nothing drawn, as the program makes at its first
  // make-current: a flush, but not the end of a paint.
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  if (argc > 1) return 0;
  // An invalid primitive mode sets GL_INVALID_ENUM; the wrapped glGetError
  // must still hand it over once and then report a clear flag.
  glBegin(0x1234);
  if (glGetError() != GL_INVALID_ENUM) return Fail(2, "glGetError lost the error");
  if (glGetError() != GL_NO_ERROR) return Fail(3, "glGetError did not clear the flag");
  glFlush();
  glFlush();
  glFlush();

  Display* Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) return Fail(4, "no display");
  const XErrorHandler Default = XSetErrorHandler(OwnHandler);
  if (Default == nullptr) return Fail(5, "the first XSetErrorHandler must hand back Xlib's default");
  // A window id no client has: BadWindow, to our handler, not the default.
  XMapWindow(Dpy, 0x3fffff);
  XSync(Dpy, False);
  XMapWindow(Dpy, 0x3ffffe);
  XSync(Dpy, False);
  if (Seen != 2 || SeenCode != BadWindow || SeenRequest != X_MapWindow)
    return Fail(6, "the program's own handler did not get both errors");
  if (XSetErrorHandler(Default) != OwnHandler) return Fail(7, "XSetErrorHandler did not hand back ours");
  if (XSetErrorHandler(nullptr) != Default) return Fail(8, "XSetErrorHandler did not hand back the default");
  XCloseDisplay(Dpy);
  return 0;
}
