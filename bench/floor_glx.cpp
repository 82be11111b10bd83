// quarvel-floor [--size=WIDTHxHEIGHT]: the least a program can do to show the same
// picture: one Xlib window with a single-buffered GLX context, the scene
// drawn and flushed at each complete expose, and nothing else. It is the
// floor the program's start-up, memory and idle cost are measured against,
// and exists only for that.
//
// Needs: DISPLAY with GLX. Does not: handle a window manager's close request
// beyond leaving, report errors in a window, or anything the program's
// framework does (error box, frame extents, pixel-format choice).
#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <string_view>

#include "harness/options.h"
#include "render/scene.h"

int main(int argc, char** argv) {
  OptionSize Size{200, 224};
  if (!TakeOptions(argc, argv, {SizeOption("--size", Size, 32767)})) {
    std::fprintf(stderr, "usage: quarvel-floor [--size=WIDTHxHEIGHT]\n");
    return 2;
  }
  const unsigned Width = static_cast<unsigned>(Size.Width), Height = static_cast<unsigned>(Size.Height);
  Display* Dpy = XOpenDisplay(nullptr);
  if (Dpy == nullptr) {
    std::fprintf(stderr, "quarvel-floor: cannot open the display\n");
    return 1;
  }
  // What the program's pixel format asks for: RGBA, 8 bits a colour, a
  // 32-bit depth buffer, one buffer.
  int Attributes[] = {GLX_RGBA, GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 32, None};
  XVisualInfo* Chosen = glXChooseVisual(Dpy, DefaultScreen(Dpy), Attributes);
  if (Chosen == nullptr) {
    std::fprintf(stderr, "quarvel-floor: no single-buffered RGBA visual with a depth buffer\n");
    return 1;
  }
  const Window Root = RootWindow(Dpy, Chosen->screen);
  XSetWindowAttributes Set{};
  Set.colormap = XCreateColormap(Dpy, Root, Chosen->visual, AllocNone);
  Set.event_mask = ExposureMask | StructureNotifyMask;
  const Window Win = XCreateWindow(Dpy, Root, 0, 0, Width, Height, 0, Chosen->depth, InputOutput,
                                   Chosen->visual, CWColormap | CWEventMask, &Set);
  XStoreName(Dpy, Win, "Quarvel floor");
  Atom DeleteWindow = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(Dpy, Win, &DeleteWindow, 1);
  GLXContext Context = glXCreateContext(Dpy, Chosen, nullptr, True);
  if (Context == nullptr || !glXMakeCurrent(Dpy, Win, Context)) {
    std::fprintf(stderr, "quarvel-floor: cannot make a GLX context current\n");
    return 1;
  }
  LoadSceneTransform();
  XMapWindow(Dpy, Win);

  for (;;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (Event.type == Expose && Event.xexpose.count == 0) {
      PaintScene();
      glFlush();
    } else if (Event.type == ClientMessage && static_cast<Atom>(Event.xclient.data.l[0]) == DeleteWindow) {
      break;
    }
  }
  glXMakeCurrent(Dpy, None, nullptr);
  glXDestroyContext(Dpy, Context);
  XDestroyWindow(Dpy, Win);
  XFree(Chosen);
  XCloseDisplay(Dpy);
  return 0;
}
