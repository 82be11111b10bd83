// A small program around ShowErrorBox for the end-to-end tests: opens the
// box on $DISPLAY and reports on stdout what a test cannot see from outside.
//
//   errorbox_demo CAPTION MESSAGE [--owner X Y WIDTH HEIGHT]
//
// Before the box: "layout ..." (the box's size, its button's centre and
// size, the icon's and the text block's places, the number of lines) and,
// with an owner, "owner 0x..." once the owner window is on screen; then
// "text LINE" for each line of the message as the box shows it. While the
// box is open, every event handed back to the program is written as
// "dispatched TYPE WINDOW". After the box: "returned", the number of X
// errors the program saw, "DESKTOP_STARTUP_ID" and the variable as the
// environment holds it now ("unset" without it), then a window named "errorbox demo done" appears
// and every later event of the owner is written as "after TYPE WINDOW" until
// that window is closed (WM_DELETE_WINDOW); then it exits 0.
//
// Needs: an X display. Does not: use anything of the application object
// (the connection is the platform's, as the application object opens it).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/framework/error_box.h"
#include "platform/x11/display.h"

namespace {

int ErrorCount = 0;

int CountError(Display* Dpy, XErrorEvent* Error) {
  char Text[128];
  XGetErrorText(Dpy, Error->error_code, Text, sizeof Text);
  std::fprintf(stderr, "X error: %s (request %d, resource 0x%lx)\n", Text, Error->request_code,
               Error->resourceid);
  ++ErrorCount;
  return 0;
}

const char* EventName(int Type) {
  switch (Type) {
    case KeyPress: return "KeyPress";
    case KeyRelease: return "KeyRelease";
    case ButtonPress: return "ButtonPress";
    case ButtonRelease: return "ButtonRelease";
    case MotionNotify: return "MotionNotify";
    case EnterNotify: return "EnterNotify";
    case LeaveNotify: return "LeaveNotify";
    case FocusIn: return "FocusIn";
    case FocusOut: return "FocusOut";
    case Expose: return "Expose";
    case MapNotify: return "MapNotify";
    case UnmapNotify: return "UnmapNotify";
    case ConfigureNotify: return "ConfigureNotify";
    case ReparentNotify: return "ReparentNotify";
    case PropertyNotify: return "PropertyNotify";
    case ClientMessage: return "ClientMessage";
    case DestroyNotify: return "DestroyNotify";
    case KeymapNotify: return "KeymapNotify";
    default: return "Other";
  }
}

void Report(Display* Dpy, const char* Prefix, const XEvent& Event) {
  std::string Detail;
  if (Event.type == ClientMessage && Event.xclient.format == 32) {
    char* Name = XGetAtomName(Dpy, static_cast<Atom>(Event.xclient.data.l[0]));
    if (Name) {
      Detail = std::string(" ") + Name;
      XFree(Name);
    }
  }
  std::printf("%s %s 0x%lx%s\n", Prefix, EventName(Event.type), Event.xany.window,
              Detail.c_str());
  std::fflush(stdout);
}

Window CreateNamedWindow(Display* Dpy, const char* Name, int X, int Y, int Width, int Height,
                         long Events) {
  const int Screen = DefaultScreen(Dpy);
  const Window W = XCreateSimpleWindow(Dpy, RootWindow(Dpy, Screen), X, Y,
                                       static_cast<unsigned>(Width),
                                       static_cast<unsigned>(Height), 0, BlackPixel(Dpy, Screen),
                                       WhitePixel(Dpy, Screen));
  XStoreName(Dpy, W, Name);
  XSizeHints Hints{};
  Hints.flags = USPosition | USSize;
  Hints.x = X;
  Hints.y = Y;
  Hints.width = Width;
  Hints.height = Height;
  XSetWMNormalHints(Dpy, W, &Hints);
  Atom Delete = XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
  XSetWMProtocols(Dpy, W, &Delete, 1);
  XSelectInput(Dpy, W, Events);
  return W;
}

bool IsDeleteFor(Display* Dpy, const XEvent& Event, Window W) {
  return Event.type == ClientMessage && Event.xclient.window == W &&
         static_cast<Atom>(Event.xclient.data.l[0]) == XInternAtom(Dpy, "WM_DELETE_WINDOW", False);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3 && !(argc == 8 && std::strcmp(argv[3], "--owner") == 0)) {
    std::fprintf(stderr, "usage: %s CAPTION MESSAGE [--owner X Y WIDTH HEIGHT]\n", argv[0]);
    return 2;
  }
  // The program's own handler, set before the platform's: errors that no
  // scope of the platform takes come to it, to be counted.
  XSetErrorHandler(CountError);
  Display* Dpy = OpenApplicationDisplay();
  if (!Dpy) {
    std::fprintf(stderr, "cannot open display\n");
    return 1;
  }
  const std::string Caption = argv[1];
  const std::string Message = argv[2];

  constexpr long OwnerEvents = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                               ButtonReleaseMask | PointerMotionMask | StructureNotifyMask;
  Window Owner = None;
  if (argc == 8) {
    Owner = CreateNamedWindow(Dpy, "errorbox demo owner", std::atoi(argv[4]), std::atoi(argv[5]),
                              std::atoi(argv[6]), std::atoi(argv[7]), OwnerEvents);
    XMapWindow(Dpy, Owner);
    XEvent Event;
    XWindowEvent(Dpy, Owner, ExposureMask, &Event);
  }

  // Laid out for the owner's monitor, as the box will be.
  const TErrorBoxLayout Layout = ErrorBoxLayoutOn(Dpy, Message, Owner);
  std::printf("layout %d %d button %d %d %d %d icon %d %d %d text %d %d %d %d lines %zu\n",
              Layout.Width, Layout.Height, Layout.Button.X + Layout.Button.Width / 2,
              Layout.Button.Y + Layout.Button.Height / 2, Layout.Button.Width,
              Layout.Button.Height, Layout.Icon.X, Layout.Icon.Y,
              Layout.Icon.Width, Layout.Text.X, Layout.Text.Y, Layout.Text.Width,
              Layout.Text.Height, Layout.Lines.size());

  if (Owner != None) std::printf("owner 0x%lx\n", Owner);
  for (const std::string& Line : Layout.Lines) std::printf("text %s\n", Line.c_str());
  std::fflush(stdout);

  ShowErrorBox(Dpy, Owner, Caption, Message,
               [&](XEvent& Event) { Report(Dpy, "dispatched", Event); });

  // The connection must still serve: a round trip, then a new window.
  XSync(Dpy, False);
  const char* StartupId = std::getenv("DESKTOP_STARTUP_ID");
  std::printf("returned\nerrors %d\nDESKTOP_STARTUP_ID %s\n", ErrorCount,
              StartupId != nullptr ? StartupId : "unset");
  std::fflush(stdout);

  const Window Done = CreateNamedWindow(Dpy, "errorbox demo done", 0, 0, 10, 10, NoEventMask);
  XSync(Dpy, False);
  for (;;) {
    XEvent Event;
    XNextEvent(Dpy, &Event);
    if (IsDeleteFor(Dpy, Event, Done)) break;
    if (Event.xany.window != Owner || Owner == None) {
      // Nothing of the box may be left in the queue for the program.
      Report(Dpy, "stray", Event);
    } else {
      Report(Dpy, "after", Event);
    }
  }
  XDestroyWindow(Dpy, Done);
  if (Owner != None) XDestroyWindow(Dpy, Owner);
  CloseApplicationDisplay();
  return 0;
}
