// The error box on X11; see error_box.h. Text goes through the box's font
// (error_box_font.h) and every window-manager property through the x11
// layer; the picture is drawn into a pixmap and copied to the
// window, so an expose never shows a half-drawn box.
#include "platform/framework/error_box.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <string_view>
#include <vector>

#include "platform/framework/error_box_font.h"
#include "platform/framework/stop_icon.h"
#include "platform/x11/errors.h"
#include "platform/x11/placement.h"
#include "platform/x11/properties.h"

namespace {

constexpr const char* ButtonText = "OK";

// The classic desktop's dialog colours, 0xRRGGBB.
constexpr std::uint32_t BoxFace = 0xF0F0F0;  // the form's clBtnFace
constexpr std::uint32_t TextColour = 0x000000;
constexpr std::uint32_t ButtonFace = 0xE1E1E1;
constexpr std::uint32_t FocusBorder = 0x0078D7;
constexpr std::uint32_t PressedFace = 0xCCE4F7;
constexpr std::uint32_t PressedBorder = 0x005499;

// ---------------------------------------------------------------------------
// Errors: the box's own requests can fail without any fault of the program
// (the window vanishing under us, focus on a window being unmapped); such
// errors are taken and dropped. Errors of the program's other requests are
// not the box's and reach whoever claims them.

class TOwnRequests {
 public:
  explicit TOwnRequests(Display* Dpy) : Errors_(Dpy) {}
  ~TOwnRequests() { Errors_.Take(); }
  TOwnRequests(const TOwnRequests&) = delete;
  TOwnRequests& operator=(const TOwnRequests&) = delete;

 private:
  TXErrorScope Errors_;
};

// ---------------------------------------------------------------------------
// Colours: the x11 layer's pixel rule, each colour asked for once; what it
// allocated is freed with the box.

class TColours {
 public:
  TColours(Display* Dpy, Visual* Vis, Colormap Cmap) : Dpy_(Dpy), Vis_(Vis), Cmap_(Cmap) {}
  ~TColours() {
    if (!Allocated_.empty()) {
      XFreeColors(Dpy_, Cmap_, Allocated_.data(), static_cast<int>(Allocated_.size()), 0);
    }
  }
  TColours(const TColours&) = delete;
  TColours& operator=(const TColours&) = delete;

  unsigned long Pixel(std::uint32_t Rgb) {
    if (const auto Known = Cache_.find(Rgb); Known != Cache_.end()) return Known->second;
    bool Allocated = false;
    const unsigned long Result = PixelOf(Dpy_, Vis_, Cmap_, Rgb, &Allocated);
    if (Allocated) Allocated_.push_back(Result);
    Cache_.emplace(Rgb, Result);
    return Result;
  }

 private:
  Display* Dpy_;
  Visual* Vis_;
  Colormap Cmap_;
  std::map<std::uint32_t, unsigned long> Cache_;
  std::vector<unsigned long> Allocated_;
};

// The metrics for this screen: long lines wrap well inside it, and the box
// never grows past its height.
TErrorBoxMetrics MetricsFor(Display* Dpy, int Screen) {
  TErrorBoxMetrics Metrics;
  const int ScreenWidth = DisplayWidth(Dpy, Screen);
  const int ScreenHeight = DisplayHeight(Dpy, Screen);
  const int Around = 2 * Metrics.Margin + Metrics.IconSize + Metrics.IconTextGap;
  Metrics.MaxTextWidth = std::clamp(ScreenWidth * 5 / 8 - Around, 100, Metrics.MaxTextWidth);
  // Room for a title bar and frame.
  Metrics.MaxBoxHeight = std::max(ScreenHeight - 48, 120);
  return Metrics;
}

TErrorBoxLayout LayoutWith(const TBoxFont& Font, Display* Dpy, int Screen,
                           const std::string& Message) {
  return LayOutErrorBox(
      Message, [&](std::string_view Text) { return Font.Measure(Text); }, Font.LineHeight(),
      MetricsFor(Dpy, Screen));
}

// ---------------------------------------------------------------------------

class TErrorBox {
 public:
  TErrorBox(Display* Dpy, Window Owner, Window Leader, const std::string& Caption,
            const std::string& Message)
      : Dpy_(Dpy),
        Screen_(DefaultScreen(Dpy)),
        Vis_(DefaultVisual(Dpy, Screen_)),
        Cmap_(DefaultColormap(Dpy, Screen_)),
        Depth_(DefaultDepth(Dpy, Screen_)),
        Owner_(Owner),
        Leader_(Leader),
        Colours_(Dpy, Vis_, Cmap_),
        Font_(Dpy, Screen_),
        Layout_(LayoutWith(Font_, Dpy, Screen_, Message)),
        Placement_(Dpy, {true, 0, 0, Layout_.Width, Layout_.Height}),
        WmProtocols_(AtomNamed(Dpy, "WM_PROTOCOLS")),
        WmDeleteWindow_(AtomNamed(Dpy, "WM_DELETE_WINDOW")) {
    TOwnRequests Own(Dpy_);
    CreateWindow(Caption);
    CreatePicture();
  }

  ~TErrorBox() {
    TOwnRequests Own(Dpy_);
    if (Draw_) XftDrawDestroy(Draw_);
    if (XftColourAllocated_) XftColorFree(Dpy_, Vis_, Cmap_, &XftText_);
    if (Gc_) XFreeGC(Dpy_, Gc_);
    if (Picture_) XFreePixmap(Dpy_, Picture_);
    if (Icon_) XFreePixmap(Dpy_, Icon_);
    if (Window_ && !Destroyed_) XDestroyWindow(Dpy_, Window_);
    RestoreFocus();
    // What is still queued for the box would reach the program's own loop,
    // which has never heard of this window.
    XSync(Dpy_, False);
    XEvent Stale;
    while (XCheckIfEvent(Dpy_, &Stale, IsFor, reinterpret_cast<XPointer>(&Window_))) {
    }
  }
  TErrorBox(const TErrorBox&) = delete;
  TErrorBox& operator=(const TErrorBox&) = delete;

  void Run(const std::function<void(XEvent&)>& DispatchOther) {
    {
      TOwnRequests Own(Dpy_);
      int Revert = 0;
      XGetInputFocus(Dpy_, &PreviousFocus_, &Revert);
      XMapRaised(Dpy_, Window_);
    }
    while (!Dismissed_) {
      XEvent Event;
      NextEvent(Dpy_, Event);
      if (Event.xany.window == Window_) {
        TOwnRequests Own(Dpy_);
        Placement_.Note(Event);
        HandleOwn(Event);
      } else if (!IsInput(Event)) {
        // A close request for another window goes on too: the program keeps
        // it until the box is dismissed.
        DispatchOther(Event);
      }
    }
  }

 private:
  static Bool IsFor(Display*, XEvent* Event, XPointer Target) {
    return Event->xany.window == *reinterpret_cast<Window*>(Target) ? True : False;
  }

  // Events the other windows would act on as the user's input; a modal box
  // keeps them from those windows.
  static bool IsInput(const XEvent& Event) {
    switch (Event.type) {
      case KeyPress:
      case KeyRelease:
      case ButtonPress:
      case ButtonRelease:
      case MotionNotify:
      case EnterNotify:
      case LeaveNotify:
        return true;
      default:
        return false;
    }
  }

  bool IsCloseRequest(const XEvent& Event) const {
    return Event.type == ClientMessage && Event.xclient.message_type == WmProtocols_ &&
           Event.xclient.format == 32 &&
           static_cast<Atom>(Event.xclient.data.l[0]) == WmDeleteWindow_;
  }

  void CreateWindow(const std::string& Caption) {
    const Window Root = RootWindow(Dpy_, Screen_);
    // Created where it goes: some managers ignore a move made before mapping.
    const TRootRect Place = Placement_.CreateAt();

    XSetWindowAttributes Attributes{};
    Attributes.background_pixel = Colours_.Pixel(BoxFace);
    Attributes.border_pixel = 0;
    Attributes.colormap = Cmap_;
    Attributes.event_mask = ExposureMask | KeyPressMask | KeyReleaseMask | ButtonPressMask |
                            ButtonReleaseMask | ButtonMotionMask | FocusChangeMask |
                            StructureNotifyMask | PropertyChangeMask;
    Window_ = XCreateWindow(Dpy_, Root, Place.X, Place.Y, static_cast<unsigned>(Place.Width),
                            static_cast<unsigned>(Place.Height), 0, Depth_, InputOutput, Vis_,
                            CWBackPixel | CWBorderPixel | CWColormap | CWEventMask, &Attributes);

    SetTitle(Dpy_, Window_, Caption);
    SetWMHints(Dpy_, Window_, Leader_);
    SetClassHint(Dpy_, Window_, "error_box", "ErrorBox");
    Atom Protocols[] = {WmDeleteWindow_};
    XSetWMProtocols(Dpy_, Window_, Protocols, 1);
    // Title and close only: no maximise, minimise or resize handles.
    SetModalDialog(Dpy_, Window_, Owner_);
    Placement_.Prepare(Window_);
  }

  void CreatePicture() {
    const auto Width = static_cast<unsigned>(Layout_.Width);
    const auto Height = static_cast<unsigned>(Layout_.Height);
    Picture_ = XCreatePixmap(Dpy_, Window_, Width, Height, static_cast<unsigned>(Depth_));
    // Copies between our own drawables never need exposures reported.
    XGCValues Values{};
    Values.graphics_exposures = False;
    Gc_ = XCreateGC(Dpy_, Picture_, GCGraphicsExposures, &Values);
    if (Font_.UsesXft()) {
      Draw_ = XftDrawCreate(Dpy_, Picture_, Vis_, Cmap_);
      XRenderColor Text{};
      Text.red = static_cast<unsigned short>(((TextColour >> 16) & 0xFF) * 0x101);
      Text.green = static_cast<unsigned short>(((TextColour >> 8) & 0xFF) * 0x101);
      Text.blue = static_cast<unsigned short>((TextColour & 0xFF) * 0x101);
      Text.alpha = 0xFFFF;
      XftColourAllocated_ = XftColorAllocValue(Dpy_, Vis_, Cmap_, &Text, &XftText_);
    }
    // The icon is fixed: build it once.
    const int Size = Layout_.Icon.Width;
    const std::vector<std::uint32_t> Pixels = RenderStopIcon(Size, BoxFace);
    XImage* Image = XCreateImage(Dpy_, Vis_, static_cast<unsigned>(Depth_), ZPixmap, 0, nullptr,
                                 static_cast<unsigned>(Size), static_cast<unsigned>(Size), 32, 0);
    if (Image) {
      Image->data = static_cast<char*>(std::calloc(static_cast<std::size_t>(Image->bytes_per_line),
                                                   static_cast<std::size_t>(Size)));
      if (Image->data) {
        for (int Y = 0; Y < Size; ++Y) {
          for (int X = 0; X < Size; ++X) {
            XPutPixel(Image, X, Y, Colours_.Pixel(Pixels[static_cast<std::size_t>(Y) * Size + X]));
          }
        }
        Icon_ = XCreatePixmap(Dpy_, Window_, static_cast<unsigned>(Size),
                              static_cast<unsigned>(Size), static_cast<unsigned>(Depth_));
        XPutImage(Dpy_, Icon_, Gc_, Image, 0, 0, 0, 0, static_cast<unsigned>(Size),
                  static_cast<unsigned>(Size));
      }
      XDestroyImage(Image);  // frees the pixel data too
    }
    Paint();
  }

  void FillRect(std::uint32_t Rgb, const TBoxRect& R) {
    if (R.Width <= 0 || R.Height <= 0) return;
    XSetForeground(Dpy_, Gc_, Colours_.Pixel(Rgb));
    XFillRectangle(Dpy_, Picture_, Gc_, R.X, R.Y, static_cast<unsigned>(R.Width),
                   static_cast<unsigned>(R.Height));
  }

  // A frame Thickness pixels wide just inside R.
  void FrameRect(std::uint32_t Rgb, const TBoxRect& R, int Thickness) {
    FillRect(Rgb, {R.X, R.Y, R.Width, Thickness});
    FillRect(Rgb, {R.X, R.Bottom() - Thickness, R.Width, Thickness});
    FillRect(Rgb, {R.X, R.Y, Thickness, R.Height});
    FillRect(Rgb, {R.Right() - Thickness, R.Y, Thickness, R.Height});
  }

  // Draws the whole box into the picture; Show copies it to the window.
  void Paint() {
    FillRect(BoxFace, {0, 0, Layout_.Width, Layout_.Height});
    if (Icon_) {
      const TBoxRect& I = Layout_.Icon;
      XCopyArea(Dpy_, Icon_, Picture_, Gc_, 0, 0, static_cast<unsigned>(I.Width),
                static_cast<unsigned>(I.Height), I.X, I.Y);
    }
    const int Ascent = Font_.Ascent();
    for (std::size_t L = 0; L < Layout_.Lines.size(); ++L) {
      const int Baseline = Layout_.Text.Y + static_cast<int>(L) * Layout_.LineHeight + Ascent;
      XSetForeground(Dpy_, Gc_, Colours_.Pixel(TextColour));
      Font_.Draw(Draw_, &XftText_, Picture_, Gc_, Layout_.Text.X, Baseline, Layout_.Lines[L]);
    }
    PaintButton();
  }

  void PaintButton() {
    const TBoxRect& B = Layout_.Button;
    const bool Pressed = (MouseDown_ && MouseInside_) || SpaceDown_;
    FillRect(Pressed ? PressedFace : ButtonFace, B);
    // The only button is the default one and always has the focus: a blue
    // frame marks it, doubled with a dotted focus line while the box has the
    // keyboard.
    if (Pressed) {
      FrameRect(PressedBorder, B, 1);
    } else if (HasFocus_) {
      FrameRect(FocusBorder, B, 2);
    } else {
      FrameRect(FocusBorder, B, 1);
    }
    if (HasFocus_) {
      XSetForeground(Dpy_, Gc_, Colours_.Pixel(TextColour));
      XSetLineAttributes(Dpy_, Gc_, 1, LineOnOffDash, CapButt, JoinMiter);
      const char Dots[] = {1, 1};
      XSetDashes(Dpy_, Gc_, 0, Dots, 2);
      XDrawRectangle(Dpy_, Picture_, Gc_, B.X + 4, B.Y + 4, static_cast<unsigned>(B.Width - 9),
                     static_cast<unsigned>(B.Height - 9));
      XSetLineAttributes(Dpy_, Gc_, 1, LineSolid, CapButt, JoinMiter);
    }
    const int TextX = B.X + (B.Width - Font_.Measure(ButtonText)) / 2;
    const int Baseline = B.Y + (B.Height - Font_.LineHeight()) / 2 + Font_.Ascent();
    XSetForeground(Dpy_, Gc_, Colours_.Pixel(TextColour));
    Font_.Draw(Draw_, &XftText_, Picture_, Gc_, TextX, Baseline, ButtonText);
  }

  void Show(int X, int Y, int Width, int Height) {
    if (Destroyed_ || Width <= 0 || Height <= 0) return;
    XCopyArea(Dpy_, Picture_, Window_, Gc_, X, Y, static_cast<unsigned>(Width),
              static_cast<unsigned>(Height), X, Y);
  }

  void Repaint() {
    Paint();
    Show(0, 0, Layout_.Width, Layout_.Height);
  }

  void TakeFocus() {
    XWindowAttributes Attributes{};
    if (XGetWindowAttributes(Dpy_, Window_, &Attributes) && Attributes.map_state == IsViewable) {
      XSetInputFocus(Dpy_, Window_, RevertToParent, CurrentTime);
    }
  }

  // Gives the keyboard back to the owner if it had it when the box opened.
  void RestoreFocus() {
    if (Owner_ == None || PreviousFocus_ != Owner_) return;
    XWindowAttributes Attributes{};
    if (XGetWindowAttributes(Dpy_, Owner_, &Attributes) && Attributes.map_state == IsViewable) {
      XSetInputFocus(Dpy_, Owner_, RevertToParent, CurrentTime);
    }
  }

  void HandleOwn(XEvent& Event) {
    switch (Event.type) {
      case Expose:
        Show(Event.xexpose.x, Event.xexpose.y, Event.xexpose.width, Event.xexpose.height);
        break;
      case MapNotify:
        TakeFocus();
        break;
      case FocusIn:
      case FocusOut:
        if (Event.xfocus.detail != NotifyPointer && Event.xfocus.detail != NotifyInferior) {
          const bool Focus = Event.type == FocusIn;
          if (Focus != HasFocus_) {
            HasFocus_ = Focus;
            if (!Focus) SpaceDown_ = false;
            Repaint();
          }
        }
        break;
      case KeyPress: {
        const KeySym Key = XLookupKeysym(&Event.xkey, 0);
        if (Key == XK_Return || Key == XK_KP_Enter || Key == XK_Escape) {
          Dismissed_ = true;
        } else if (Key == XK_space && !SpaceDown_) {
          SpaceDown_ = true;
          Repaint();
        }
        break;
      }
      case KeyRelease:
        // Like a push button: Space acts when it is let go.
        if (XLookupKeysym(&Event.xkey, 0) == XK_space && SpaceDown_) Dismissed_ = true;
        break;
      case ButtonPress:
        if (Event.xbutton.button == Button1 &&
            Layout_.Button.Contains(Event.xbutton.x, Event.xbutton.y)) {
          MouseDown_ = MouseInside_ = true;
          Repaint();
        }
        break;
      case MotionNotify:
        if (MouseDown_) {
          const bool Inside = Layout_.Button.Contains(Event.xmotion.x, Event.xmotion.y);
          if (Inside != MouseInside_) {
            MouseInside_ = Inside;
            Repaint();
          }
        }
        break;
      case ButtonRelease:
        if (Event.xbutton.button == Button1 && MouseDown_) {
          MouseDown_ = false;
          // A press that slides off the button and is let go elsewhere does
          // nothing, as on any push button.
          if (Layout_.Button.Contains(Event.xbutton.x, Event.xbutton.y)) {
            Dismissed_ = true;
          } else {
            Repaint();
          }
        }
        break;
      case ClientMessage:
        if (IsCloseRequest(Event)) Dismissed_ = true;
        break;
      case DestroyNotify:
        // Someone destroyed the box under us: it is gone, so it is closed.
        if (Event.xdestroywindow.window == Window_) {
          Destroyed_ = true;
          Dismissed_ = true;
        }
        break;
      default:
        break;
    }
  }

  Display* Dpy_;
  int Screen_;
  Visual* Vis_;
  Colormap Cmap_;
  int Depth_;
  Window Owner_;
  Window Leader_;
  TColours Colours_;
  TBoxFont Font_;
  TErrorBoxLayout Layout_;
  TPlacement Placement_;
  Atom WmProtocols_;
  Atom WmDeleteWindow_;

  Window Window_ = None;
  Pixmap Picture_ = None;
  Pixmap Icon_ = None;
  GC Gc_ = nullptr;
  XftDraw* Draw_ = nullptr;
  XftColor XftText_{};
  bool XftColourAllocated_ = false;

  Window PreviousFocus_ = None;
  bool HasFocus_ = false;
  bool MouseDown_ = false;
  bool MouseInside_ = false;
  bool SpaceDown_ = false;
  bool Dismissed_ = false;
  bool Destroyed_ = false;
};

}  // namespace

void ShowErrorBox(Display* Dpy, Window Owner, Window Leader, const std::string& Caption,
                  const std::string& Message, const std::function<void(XEvent&)>& DispatchOther) {
  if (!Dpy) return;
  TErrorBox Box(Dpy, Owner, Leader, Caption, Message);
  Box.Run(DispatchOther);
}

TErrorBoxLayout ErrorBoxLayoutOn(Display* Dpy, const std::string& Message) {
  const int Screen = DefaultScreen(Dpy);
  const TBoxFont Font(Dpy, Screen);
  return LayoutWith(Font, Dpy, Screen, Message);
}
