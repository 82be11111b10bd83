// A form's top-level X window: creation with every property a window manager
// reads, the frame-size negotiation that makes the outer size the form's
// Width by Height, recreation with another visual, showing and hiding, and
// the translation of its X events into the form's paint and close.
//
// Needs from the caller: ApplicationDisplay() open, the X error handler
// installed (both done by TApplication::Initialize), one thread. Does not:
// child windows, input, or painting beyond the background erase.
#include "platform/x11_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/form.h"
#include "platform/icon.h"
#include "platform/utf8.h"
#include "platform/x11_errors.h"

namespace {

constexpr long kEventMask = ExposureMask | StructureNotifyMask | PropertyChangeMask;
constexpr char kInstanceName[] = "quarvel";
constexpr char kClassName[] = "Quarvel";
// Openbox answers in about a millisecond; a manager that lists the request
// but never answers must not hold up the start for long.
constexpr std::chrono::milliseconds kFrameExtentsTimeout(500);
constexpr long kIconicState = 3;  // WM_STATE's state field (ICCCM 4.1.3.1)

Atom AtomNamed(Display* Dpy, const char* Name) { return XInternAtom(Dpy, Name, False); }

// The 32-bit items of a property, or nothing when it is unset or of
// another type.
std::vector<long> LongProperty(Display* Dpy, Window W, Atom Property, Atom Type) {
  Atom ActualType = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<long> Result;
  if (XGetWindowProperty(Dpy, W, Property, 0, 1024, False, Type, &ActualType, &Format, &Count,
                         &After, &Data) == Success &&
      Data != nullptr && ActualType == Type && Format == 32) {
    const long* Items = reinterpret_cast<const long*>(Data);
    Result.assign(Items, Items + Count);
  }
  if (Data != nullptr) XFree(Data);
  return Result;
}

void SetLongProperty(Display* Dpy, Window W, const char* Property, Atom Type,
                     const std::vector<long>& Items) {
  XChangeProperty(Dpy, W, AtomNamed(Dpy, Property), Type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Items.data()),
                  static_cast<int>(Items.size()));
}

void SetTextProperty(Display* Dpy, Window W, Atom Property, Atom Type, const std::string& Text) {
  XChangeProperty(Dpy, W, Property, Type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Text.data()),
                  static_cast<int>(Text.size()));
}

// WM_NAME is ISO Latin-1 (STRING); what it cannot hold shows as "?". Window
// managers that know _NET_WM_NAME show the UTF-8 caption instead.
std::string Latin1Of(const std::string& Utf8) {
  std::string Result;
  for (char32_t Code : DecodeUtf8(Utf8)) Result.push_back(Code <= 0xFF ? static_cast<char>(Code) : '?');
  return Result;
}

// The pixel value of Colour in the window's visual.
unsigned long PixelOf(Display* Dpy, Visual* Vis, Colormap Cmap, TColor Colour) {
  const unsigned long Red = Colour >> 16 & 0xFF, Green = Colour >> 8 & 0xFF, Blue = Colour & 0xFF;
  if (Vis->c_class == TrueColor) {
    auto Place = [](unsigned long Value, unsigned long Mask) -> unsigned long {
      if (Mask == 0) return 0;
      const int Shift = __builtin_ctzl(Mask);
      const unsigned long Max = Mask >> Shift;
      return (Value * Max + 127) / 255 << Shift;
    };
    return Place(Red, Vis->red_mask) | Place(Green, Vis->green_mask) | Place(Blue, Vis->blue_mask);
  }
  XColor Wanted{};
  Wanted.red = static_cast<unsigned short>(Red * 257);
  Wanted.green = static_cast<unsigned short>(Green * 257);
  Wanted.blue = static_cast<unsigned short>(Blue * 257);
  Wanted.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(Dpy, Cmap, &Wanted)) return Wanted.pixel;
  return WhitePixel(Dpy, DefaultScreen(Dpy));
}

struct TFrameExtents {
  long Left = 0, Right = 0, Top = 0, Bottom = 0;
};

// Whether a running EWMH window manager lists Feature in _NET_SUPPORTED. The
// check window must name itself, or _NET_SUPPORTED is a dead manager's.
bool WindowManagerSupports(Display* Dpy, Atom Feature) {
  const Window Root = DefaultRootWindow(Dpy);
  const Atom Check = AtomNamed(Dpy, "_NET_SUPPORTING_WM_CHECK");
  const auto Announced = LongProperty(Dpy, Root, Check, XA_WINDOW);
  if (Announced.empty()) return false;
  const auto Self = LongProperty(Dpy, static_cast<Window>(Announced[0]), Check, XA_WINDOW);
  // A stale check window is gone: that BadWindow is the answer, not a fault.
  TakeXError(Dpy);
  if (Self.empty() || Self[0] != Announced[0]) return false;
  const auto Supported = LongProperty(Dpy, Root, AtomNamed(Dpy, "_NET_SUPPORTED"), XA_ATOM);
  return std::find(Supported.begin(), Supported.end(), static_cast<long>(Feature)) !=
         Supported.end();
}

struct TPropertyWanted {
  Window W;
  Atom Property;
};

Bool IsPropertyChange(Display*, XEvent* Event, XPointer Argument) {
  const auto* Wanted = reinterpret_cast<const TPropertyWanted*>(Argument);
  return Event->type == PropertyNotify && Event->xproperty.window == Wanted->W &&
         Event->xproperty.atom == Wanted->Property;
}

// Asks the window manager how large a frame it will put round W, as it is
// now hinted, before W is mapped. Nothing when there is no manager that
// offers this or it does not answer in time.
std::optional<TFrameExtents> AskFrameExtents(Display* Dpy, Window W) {
  const Atom Request = AtomNamed(Dpy, "_NET_REQUEST_FRAME_EXTENTS");
  const Atom Extents = AtomNamed(Dpy, "_NET_FRAME_EXTENTS");
  if (!WindowManagerSupports(Dpy, Request)) return std::nullopt;

  XEvent Message{};
  Message.xclient.type = ClientMessage;
  Message.xclient.window = W;
  Message.xclient.message_type = Request;
  Message.xclient.format = 32;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &Message);
  XFlush(Dpy);

  // Only the answer is taken from the queue; everything else stays for the
  // message loop.
  TPropertyWanted Wanted{W, Extents};
  const auto Deadline = std::chrono::steady_clock::now() + kFrameExtentsTimeout;
  XEvent Answer;
  while (!XCheckIfEvent(Dpy, &Answer, IsPropertyChange, reinterpret_cast<XPointer>(&Wanted))) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) break;
    pollfd Connection{ConnectionNumber(Dpy), POLLIN, 0};
    poll(&Connection, 1, static_cast<int>(Left.count()));
  }
  const auto Items = LongProperty(Dpy, W, Extents, XA_CARDINAL);
  if (Items.size() != 4) return std::nullopt;
  return TFrameExtents{Items[0], Items[1], Items[2], Items[3]};
}

// Placement and size as the window manager reads them: the frame's outer
// corner at the form's Left, Top (north-west gravity), the client size given.
void SetSizeHints(Display* Dpy, Window W, const TForm& Form, int ClientWidth, int ClientHeight) {
  std::unique_ptr<XSizeHints, int (*)(void*)> Hints(XAllocSizeHints(), XFree);
  if (!Hints) return;
  Hints->flags = USPosition | PPosition | USSize | PSize | PWinGravity;
  Hints->x = Form.Left;
  Hints->y = Form.Top;
  Hints->width = ClientWidth;
  Hints->height = ClientHeight;
  Hints->win_gravity = NorthWestGravity;
  XSetWMNormalHints(Dpy, W, Hints.get());
}

void SetWindowProperties(Display* Dpy, Window W, const TForm& Form, int ClientWidth,
                         int ClientHeight) {
  const Atom Utf8 = AtomNamed(Dpy, "UTF8_STRING");
  const std::string Latin1Caption = Latin1Of(Form.Caption);
  SetTextProperty(Dpy, W, XA_WM_NAME, XA_STRING, Latin1Caption);
  SetTextProperty(Dpy, W, XA_WM_ICON_NAME, XA_STRING, Latin1Caption);
  SetTextProperty(Dpy, W, AtomNamed(Dpy, "_NET_WM_NAME"), Utf8, Form.Caption);
  SetTextProperty(Dpy, W, AtomNamed(Dpy, "_NET_WM_ICON_NAME"), Utf8, Form.Caption);

  XClassHint Class{const_cast<char*>(kInstanceName), const_cast<char*>(kClassName)};
  XSetClassHint(Dpy, W, &Class);

  SetSizeHints(Dpy, W, Form, ClientWidth, ClientHeight);

  std::unique_ptr<XWMHints, int (*)(void*)> Hints(XAllocWMHints(), XFree);
  if (Hints) {
    Hints->flags = InputHint | StateHint;
    Hints->input = True;
    Hints->initial_state = NormalState;
    XSetWMHints(Dpy, W, Hints.get());
  }

  std::array<Atom, 2> Protocols = {AtomNamed(Dpy, "WM_DELETE_WINDOW"), AtomNamed(Dpy, "_NET_WM_PING")};
  XSetWMProtocols(Dpy, W, Protocols.data(), static_cast<int>(Protocols.size()));

  // _NET_WM_PID is only meaningful with the machine it belongs to.
  char Host[256] = {};
  if (gethostname(Host, sizeof Host - 1) == 0) {
    SetTextProperty(Dpy, W, XA_WM_CLIENT_MACHINE, XA_STRING, Host);
    SetLongProperty(Dpy, W, "_NET_WM_PID", XA_CARDINAL, {static_cast<long>(getpid())});
  }
  SetLongProperty(Dpy, W, "_NET_WM_WINDOW_TYPE", XA_ATOM,
                  {static_cast<long>(AtomNamed(Dpy, "_NET_WM_WINDOW_TYPE_NORMAL"))});

  const std::vector<unsigned long> Icon = MainIconProperty();
  XChangeProperty(Dpy, W, AtomNamed(Dpy, "_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Icon.data()), static_cast<int>(Icon.size()));
}

// A new hidden top-level window of the form with every property set; 0 (or
// an X error pending) when the server refuses.
Window MakeWindow(Display* Dpy, Visual* Vis, int Depth, Colormap Cmap, const TForm& Form,
                  int ClientWidth, int ClientHeight) {
  XSetWindowAttributes Attributes{};
  Attributes.background_pixel = PixelOf(Dpy, Vis, Cmap, Form.Color);
  Attributes.border_pixel = 0;  // needed whenever the visual differs from the root's
  Attributes.colormap = Cmap;
  // A window grown by the user keeps what it shows and is exposed only where
  // it grew, as a window class without redraw-on-resize behaves.
  Attributes.bit_gravity = NorthWestGravity;
  Attributes.event_mask = kEventMask;
  const Window W = XCreateWindow(
      Dpy, DefaultRootWindow(Dpy), Form.Left, Form.Top, static_cast<unsigned>(ClientWidth),
      static_cast<unsigned>(ClientHeight), 0, Depth, InputOutput, Vis,
      CWBackPixel | CWBorderPixel | CWColormap | CWBitGravity | CWEventMask, &Attributes);
  if (W != 0) SetWindowProperties(Dpy, W, Form, ClientWidth, ClientHeight);
  return W;
}

}  // namespace

HWND CreateFormWindow(TForm& Form) {
  Display* Dpy = ApplicationDisplay();
  if (Dpy == nullptr) return nullptr;
  const int Screen = DefaultScreen(Dpy);
  auto Record = std::make_unique<HWND__>();
  Record->Dpy = Dpy;
  Record->Vis = DefaultVisual(Dpy, Screen);
  Record->Depth = DefaultDepth(Dpy, Screen);
  Record->Cmap = DefaultColormap(Dpy, Screen);
  Record->Owner = &Form;
  // Without a window manager there is no frame: the outer size is the
  // client's.
  Record->ClientWidth = std::max(1, Form.Width);
  Record->ClientHeight = std::max(1, Form.Height);

  TakeXError(Dpy);  // an earlier failure is not ours
  Record->Id = MakeWindow(Dpy, Record->Vis, Record->Depth, Record->Cmap, Form,
                          Record->ClientWidth, Record->ClientHeight);
  if (Record->Id == 0 || TakeXError(Dpy) != 0) {
    if (Record->Id != 0) XDestroyWindow(Dpy, Record->Id);
    TakeXError(Dpy);
    return nullptr;
  }
  // The hints are all set now, so the manager reports the frame it will
  // really use.
  if (const auto Frame = AskFrameExtents(Dpy, Record->Id)) {
    Record->ClientWidth = static_cast<int>(std::max(1L, Form.Width - Frame->Left - Frame->Right));
    Record->ClientHeight = static_cast<int>(std::max(1L, Form.Height - Frame->Top - Frame->Bottom));
    XResizeWindow(Dpy, Record->Id, static_cast<unsigned>(Record->ClientWidth),
                  static_cast<unsigned>(Record->ClientHeight));
    SetSizeHints(Dpy, Record->Id, Form, Record->ClientWidth, Record->ClientHeight);
  }
  XFlush(Dpy);
  return Record.release();
}

bool RecreateFormWindow(HWND Window, Visual* Vis, int Depth) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0 || Window->Owner == nullptr ||
      Vis == nullptr)
    return false;
  Display* Dpy = Window->Dpy;
  const int Screen = DefaultScreen(Dpy);
  const bool Shared = Vis == DefaultVisual(Dpy, Screen);
  // A window of another visual needs a colormap of that visual.
  const Colormap Cmap =
      Shared ? DefaultColormap(Dpy, Screen) : XCreateColormap(Dpy, DefaultRootWindow(Dpy), Vis, AllocNone);
  const ::Window New = MakeWindow(Dpy, Vis, Depth, Cmap, *Window->Owner, Window->ClientWidth,
                                  Window->ClientHeight);
  // The error, if any, stays recorded for the caller to report.
  if (New == 0 || PeekXError(Dpy) != 0) {
    if (New != 0) XDestroyWindow(Dpy, New);
    if (!Shared) XFreeColormap(Dpy, Cmap);
    XSync(Dpy, False);
    return false;
  }
  const bool WasMapped = Window->Mapped;
  XDestroyWindow(Dpy, Window->Id);
  if (Window->OwnsColormap) XFreeColormap(Dpy, Window->Cmap);
  Window->Id = New;
  Window->Vis = Vis;
  Window->Depth = Depth;
  Window->Cmap = Cmap;
  Window->OwnsColormap = !Shared;
  Window->Mapped = false;
  Window->Iconic = false;
  if (WasMapped) ShowFormWindow(Window);
  XFlush(Dpy);
  return true;
}

void DestroyFormWindow(HWND Window) {
  if (Window == nullptr) return;
  if (Window->Dpy != nullptr) {
    if (Window->Id != 0) XDestroyWindow(Window->Dpy, Window->Id);
    if (Window->OwnsColormap) XFreeColormap(Window->Dpy, Window->Cmap);
    XFlush(Window->Dpy);
  }
  delete Window;
}

void ShowFormWindow(HWND Window) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return;
  XMapRaised(Window->Dpy, Window->Id);
  XFlush(Window->Dpy);
}

void HideFormWindow(HWND Window) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return;
  Display* Dpy = Window->Dpy;
  XUnmapWindow(Dpy, Window->Id);
  // Withdrawing a top-level window also tells the manager through the root
  // (ICCCM 4.1.4), in case the window never got as far as being mapped.
  XEvent Unmap{};
  Unmap.xunmap.type = UnmapNotify;
  Unmap.xunmap.event = DefaultRootWindow(Dpy);
  Unmap.xunmap.window = Window->Id;
  Unmap.xunmap.from_configure = False;
  XSendEvent(Dpy, DefaultRootWindow(Dpy), False, SubstructureRedirectMask | SubstructureNotifyMask,
             &Unmap);
  XSync(Dpy, False);
  Window->Mapped = false;
}

TFormWindowEvent TranslateFormEvent(HWND Window, const XEvent& Event) {
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) return TFormWindowEvent::Nothing;
  Display* Dpy = Window->Dpy;
  switch (Event.type) {
    case Expose: {
      const XExposeEvent& Area = Event.xexpose;
      XClearArea(Dpy, Window->Id, Area.x, Area.y, static_cast<unsigned>(Area.width),
                 static_cast<unsigned>(Area.height), False);
      // One paint for the whole series; none for an iconified window.
      if (Area.count == 0 && Window->Mapped && !Window->Iconic) return TFormWindowEvent::Paint;
      return TFormWindowEvent::Nothing;
    }
    case MapNotify:
      Window->Mapped = true;
      return TFormWindowEvent::Nothing;
    case UnmapNotify:
      Window->Mapped = false;
      return TFormWindowEvent::Nothing;
    case PropertyNotify:
      if (Event.xproperty.atom == AtomNamed(Dpy, "WM_STATE")) {
        const Atom State = AtomNamed(Dpy, "WM_STATE");
        const auto Items = LongProperty(Dpy, Window->Id, State, State);
        Window->Iconic = !Items.empty() && Items[0] == kIconicState;
      }
      return TFormWindowEvent::Nothing;
    case ClientMessage: {
      const XClientMessageEvent& Message = Event.xclient;
      if (Message.message_type != AtomNamed(Dpy, "WM_PROTOCOLS") || Message.format != 32)
        return TFormWindowEvent::Nothing;
      const Atom Protocol = static_cast<Atom>(Message.data.l[0]);
      if (Protocol == AtomNamed(Dpy, "WM_DELETE_WINDOW")) return TFormWindowEvent::Close;
      if (Protocol == AtomNamed(Dpy, "_NET_WM_PING")) {
        // Answered to the root, which shows the manager we are alive.
        XEvent Pong = Event;
        Pong.xclient.window = DefaultRootWindow(Dpy);
        XSendEvent(Dpy, DefaultRootWindow(Dpy), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &Pong);
        XFlush(Dpy);
      }
      return TFormWindowEvent::Nothing;
    }
    case DestroyNotify:
      if (Event.xdestroywindow.window != Window->Id) return TFormWindowEvent::Nothing;
      // Gone from under us: nothing is left to show, so the form closes.
      Window->Id = 0;
      Window->Mapped = false;
      return TFormWindowEvent::Close;
    default:
      return TFormWindowEvent::Nothing;
  }
}
