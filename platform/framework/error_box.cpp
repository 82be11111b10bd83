// The error box on X11; see error_box.h. Text goes through the box's font
// (error_box_font.h) and every window-manager property through the x11
// layer; the picture is drawn into a pixmap and copied to the
// window, so an expose never shows a half-drawn box.
#include "platform/framework/error_box.h"

#include <X11/Xft/Xft.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/framework/error_box_fit.h"
#include "platform/framework/error_box_font.h"
#include "platform/framework/error_box_palette.h"
#include "platform/framework/error_box_services.h"
#include "platform/framework/stop_icon.h"
#include "platform/x11/errors.h"
#include "platform/x11/event_loop.h"
#include "platform/x11/identity.h"
#include "platform/x11/monitors.h"
#include "platform/x11/placement.h"
#include "platform/x11/properties.h"
#include "platform/x11/screen_dpi.h"
#include "platform/x11/server_time.h"
#include "platform/x11/top_level.h"

namespace {

constexpr const char* ButtonText = "OK";

// A manager's title bar and borders round a dialog, as most draw them at
// 96 dpi, for when no window of ours has been framed yet.
constexpr TFrameExtents FrameGuess{6, 6, 32, 6};

bool IsOnScreen(Display* Dpy, Window W) {
  if (W == None) return false;
  TXErrorScope Errors(Dpy);
  XWindowAttributes Attributes{};
  const bool Viewable = XGetWindowAttributes(Dpy, W, &Attributes) && Attributes.map_state == IsViewable;
  Errors.Take();  // a window gone is not on screen: that is the answer
  return Viewable;
}

// The box goes on its owner's monitor while the owner is on screen, else on
// the one that holds the place the owner is to have, else on the pointer's.
// The manager's frame round our own window is the best guess of its frame
// round the box.
TErrorBoxRoom RoomFor(Display* Dpy, Window Owner, const TRootRect& OwnerPlace) {
  TErrorBoxRoom Room;
  const bool Placed = OwnerPlace.Width > 0 && OwnerPlace.Height > 0;
  const bool OwnerShown = IsOnScreen(Dpy, Owner);
  Room.Monitor = Placed && !OwnerShown ? MonitorFor(Dpy, OwnerPlace) : MonitorOfWindow(Dpy, Owner);
  if (WindowManagerRuns(Dpy)) {
    const auto Known = OwnerShown ? FrameExtentsOf(Dpy, Owner) : std::nullopt;
    Room.FrameKnown = Known.has_value();
    Room.Frame = Known ? *Known : FrameGuess;
  }
  Room.Dpi = ScreenDpi(Dpy);
  return Room;
}

// The box's font as the fit measures it, opened at each size asked.
TFontAtSize FontsOn(Display* Dpy, int ScreenNumber) {
  return [Dpy, ScreenNumber](int Pixels) {
    const auto Opened = std::make_shared<const TBoxFont>(Dpy, ScreenNumber, Pixels);
    return TSizedFont{[Opened](std::string_view Text) { return Opened->Measure(Text); }, Opened->LineHeight()};
  };
}

// ---------------------------------------------------------------------------

// The box's own requests can fail without any fault of the program (the
// window vanishing under us, focus on a window being unmapped): each step of
// the box claims them and drops what failed. Errors of the program's other
// requests are not the box's and reach whoever claims them.
class TErrorBox {
 public:
  TErrorBox(Display* Dpy, Window Owner, const TRootRect& OwnerPlace, const std::string& Caption,
            const std::string& Message)
      : Dpy_(Dpy),
        Screen_(DefaultScreen(Dpy)),
        Vis_(DefaultVisual(Dpy, Screen_)),
        Cmap_(DefaultColormap(Dpy, Screen_)),
        Depth_(DefaultDepth(Dpy, Screen_)),
        Owner_(Owner),
        Room_(RoomFor(Dpy, Owner, OwnerPlace)),
        Fit_(FitErrorBox(Message, Room_, FontsOn(Dpy, Screen_))),
        Scale_(Fit_.Scale),
        Palette_(BoxPalette(DesktopBoxTheme(Dpy))),
        Colours_(Dpy, Vis_, Cmap_),
        Font_(Dpy, Screen_, Fit_.FontPixels),
        Layout_(Fit_.Layout),
        // On one monitor, not across a seam.
        Placement_(Dpy, {true, 0, 0, Layout_.Width, Layout_.Height, Room_.Monitor}) {
    TXErrorScope Own(Dpy_);
    CreateWindow(Caption);
    CreatePicture();
    Services_.emplace(Dpy_, Window_, Caption, Message, ButtonText, Layout_);
    Own.Take();
  }

  ~TErrorBox() {
    TXErrorScope Own(Dpy_);
    Services_.reset();  // off the accessibility bus before the window goes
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
    Own.Take();
  }
  TErrorBox(const TErrorBox&) = delete;
  TErrorBox& operator=(const TErrorBox&) = delete;

  void Run(const std::function<void(XEvent&)>& DispatchOther) {
    {
      TXErrorScope Own(Dpy_);
      int Revert = 0;
      XGetInputFocus(Dpy_, &PreviousFocus_, &Revert);
      XMapRaised(Dpy_, Window_);
      Own.Take();
    }
    while (!Dismissed_) {
      XEvent Event;
      NextEvent(Dpy_, Event);
      // Only the box asks for the keys' state (it names no window).
      if (Event.type == KeymapNotify) {
        TakeHeldKeys(Event.xkeymap);
      } else if (Event.xany.window == Window_) {
        TXErrorScope Own(Dpy_);
        HandleOwn(Event);
        Own.Take();
      } else if (!IsInput(Event)) {
        // A close request for another window goes on too: the program keeps
        // it until the box is dismissed.
        DispatchOther(Event);
        if (Owner_ != None && Event.type == DestroyNotify && Event.xdestroywindow.window == Owner_) Dismissed_ = true;
      }
    }
  }

 private:
  // The box's events, and the keys' state that follows its focus events
  // (which names no window; no other window of ours asks for it).
  static Bool IsFor(Display*, XEvent* Event, XPointer Target) {
    return Event->type == KeymapNotify || Event->xany.window == *reinterpret_cast<Window*>(Target) ? True : False;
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

  void CreateWindow(const std::string& Caption) {
    constexpr long Input = KeyPressMask | KeyReleaseMask | ButtonPressMask | ButtonReleaseMask |
                           ButtonMotionMask | FocusChangeMask | KeymapStateMask;
    // Title and close only: no maximise, minimise or resize handles. The
    // program's identity: the box is one of its windows, not an application
    // of its own.
    Window_ = CreateTopLevel(Dpy_, {Vis_, Depth_, Cmap_, Colours_.Pixel(Palette_.Face), Input},
                             {TTopLevelLook::ModalDialog, Owner_, Caption, ProgramIdentity()}, Placement_, Sync_, State_);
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
      Text.red = static_cast<unsigned short>(((Palette_.Text >> 16) & 0xFF) * 0x101);
      Text.green = static_cast<unsigned short>(((Palette_.Text >> 8) & 0xFF) * 0x101);
      Text.blue = static_cast<unsigned short>((Palette_.Text & 0xFF) * 0x101);
      Text.alpha = 0xFFFF;
      XftColourAllocated_ = XftColorAllocValue(Dpy_, Vis_, Cmap_, &Text, &XftText_);
    }
    // The icon is fixed: build it once.
    const int Size = Layout_.Icon.Width;
    const std::vector<std::uint32_t> Pixels = RenderStopIcon(Size, Palette_.Face);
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
    FillRect(Palette_.Face, {0, 0, Layout_.Width, Layout_.Height});
    if (Icon_) {
      const TBoxRect& I = Layout_.Icon;
      XCopyArea(Dpy_, Icon_, Picture_, Gc_, 0, 0, static_cast<unsigned>(I.Width),
                static_cast<unsigned>(I.Height), I.X, I.Y);
    }
    const int Ascent = Font_.Ascent();
    for (std::size_t L = 0; L < Layout_.Lines.size(); ++L) {
      const int Baseline = Layout_.Text.Y + static_cast<int>(L) * Layout_.LineHeight + Ascent;
      XSetForeground(Dpy_, Gc_, Colours_.Pixel(Palette_.Text));
      Font_.Draw(Draw_, &XftText_, Picture_, Gc_, Layout_.Text.X, Baseline, Layout_.Lines[L]);
    }
    PaintButton();
  }

  void PaintButton() {
    const TBoxRect& B = Layout_.Button;
    const bool Pressed = (MouseDown_ && MouseInside_) || SpaceDown_;
    FillRect(Pressed ? Palette_.PressedFace : Palette_.ButtonFace, B);
    // The only button is the default one and always has the focus: a blue
    // frame marks it, doubled with a dotted focus line while the box has the
    // keyboard.
    const int Line = ScaledBoxPixels(1, Scale_);
    if (Pressed) {
      FrameRect(Palette_.PressedBorder, B, Line);
    } else if (HasFocus_) {
      FrameRect(Palette_.FocusBorder, B, 2 * Line);
    } else {
      FrameRect(Palette_.FocusBorder, B, Line);
    }
    if (HasFocus_) {
      XSetForeground(Dpy_, Gc_, Colours_.Pixel(Palette_.Text));
      XSetLineAttributes(Dpy_, Gc_, 1, LineOnOffDash, CapButt, JoinMiter);
      const char Dots[] = {1, 1};
      XSetDashes(Dpy_, Gc_, 0, Dots, 2);
      const int Inset = ScaledBoxPixels(4, Scale_);
      XDrawRectangle(Dpy_, Picture_, Gc_, B.X + Inset, B.Y + Inset,
                     static_cast<unsigned>(B.Width - 2 * Inset - 1),
                     static_cast<unsigned>(B.Height - 2 * Inset - 1));
      XSetLineAttributes(Dpy_, Gc_, 1, LineSolid, CapButt, JoinMiter);
    }
    const int TextX = B.X + (B.Width - Font_.Measure(ButtonText)) / 2;
    const int Baseline = B.Y + (B.Height - Font_.LineHeight()) / 2 + Font_.Ascent();
    XSetForeground(Dpy_, Gc_, Colours_.Pixel(Palette_.Text));
    Font_.Draw(Draw_, &XftText_, Picture_, Gc_, TextX, Baseline, ButtonText);
  }

  void Show(int X, int Y, int Width, int Height) {
    if (Destroyed_ || Width <= 0 || Height <= 0) return;
    XCopyArea(Dpy_, Picture_, Window_, Gc_, X, Y, static_cast<unsigned>(Width),
              static_cast<unsigned>(Height), X, Y);
  }

  void Repaint() {
    Sync_.BeginPaint();
    Paint();
    Show(0, 0, Layout_.Width, Layout_.Height);
    Sync_.EndPaint();
  }

  // Where a manager runs, focus is its to give: the box asks for activation
  // as an application (source 1) with a server time from just after it was
  // mapped, which the manager's focus-stealing rules can weigh; taking the
  // focus itself, at CurrentTime, would race them. The time comes from a
  // change to a property of the box (a map event carries none). Without a
  // manager no one else gives focus, so the box takes it.
  void TakeFocus() {
    if (WindowManagerRuns(Dpy_)) {
      AskServerTime(Dpy_, Window_);
      return;
    }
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

  // The keys down as the box gets the keyboard, as the server tells them
  // right after the focus event, before any later press: the box never saw
  // them pressed, so they count only once let go and pressed again. A
  // Space the box saw pressed stays the box's.
  void TakeHeldKeys(const XKeymapEvent& State) {
    std::copy(std::begin(State.key_vector), std::end(State.key_vector), Held_.begin());
    const unsigned Space = XKeysymToKeycode(Dpy_, XK_space);
    if (SpaceDown_ && Space != 0) Held_[Space / 8] &= static_cast<char>(~(1 << Space % 8));
  }
  bool IsHeld(unsigned Keycode) const { return Keycode < 256 && (Held_[Keycode / 8] >> (Keycode % 8) & 1); }

  void HandleOwn(XEvent& Event) {
    switch (HandleTopLevelEvent(Dpy_, Window_, Placement_, Sync_, State_, Event)) {
      case TTopLevelEvent::Mapped:
        TakeFocus();
        Services_->Shown();
        return;
      case TTopLevelEvent::CloseRequested:
        Dismissed_ = true;
        return;
      case TTopLevelEvent::Destroyed:
        // Someone destroyed the box under us: it is gone, so it is closed.
        Destroyed_ = true;
        Dismissed_ = true;
        return;
      case TTopLevelEvent::Answered:
      case TTopLevelEvent::Restored:  // the Expose that comes with it repaints
        return;
      case TTopLevelEvent::Other:
        break;
    }
    switch (Event.type) {
      case Expose:
        Sync_.BeginPaint();
        Show(Event.xexpose.x, Event.xexpose.y, Event.xexpose.width, Event.xexpose.height);
        if (Event.xexpose.count == 0) Sync_.EndPaint();
        break;
      case ClientMessage:
        if (Services_->IsPress(Event)) Dismissed_ = true;  // as Return would
        break;
      case PropertyNotify:
        if (const auto Now = ServerTimeIn(Dpy_, Event)) AskForActivation(Dpy_, Window_, *Now, PreviousFocus_);
        break;
      case FocusIn:
      case FocusOut:
        if (Event.xfocus.detail != NotifyPointer && Event.xfocus.detail != NotifyInferior) {
          const bool Focus = Event.type == FocusIn;
          if (Focus != HasFocus_) {
            HasFocus_ = Focus;
            Services_->Focused(Focus);
            if (!Focus) SpaceDown_ = false;
            Repaint();
          }
        }
        break;
      case KeyPress: {
        // A key down since before the box had the keyboard (the Return that
        // started the program, held a moment too long) repeats: those
        // presses are not the user's answer to the box.
        if (IsHeld(Event.xkey.keycode) || Services_->Key(Event.xkey)) break;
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
        if (IsHeld(Event.xkey.keycode)) {
          Held_[Event.xkey.keycode / 8] &= static_cast<char>(~(1 << Event.xkey.keycode % 8));
          break;
        }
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
  TErrorBoxRoom Room_;
  TErrorBoxFit Fit_;
  double Scale_;  // of the 96 dpi drawing
  const TBoxPalette& Palette_;  // the desktop's theme as the box opened
  TColours Colours_;
  TBoxFont Font_;
  TErrorBoxLayout Layout_;
  TPlacement Placement_;
  TFrameSync Sync_;  // tells a compositing manager when the box's picture is whole
  TTopLevelState State_;
  std::optional<TErrorBoxServices> Services_;  // screen reader, clipboard, bell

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
  std::array<char, 32> Held_{};  // a bit per keycode, as XQueryKeymap gives them
  bool Dismissed_ = false;
  bool Destroyed_ = false;
};

}  // namespace

void ShowErrorBox(Display* Dpy, Window Owner, const std::string& Caption,
                  const std::string& Message, const std::function<void(XEvent&)>& DispatchOther,
                  const TRootRect& OwnerPlace, Window Bound) {
  if (!Dpy) return;
  // The error came of the window's end (a request on it failed), or after
  // it: nothing is left to report it for.
  if (Bound != None && DestroyNoticeQueued(Dpy, Bound)) return;
  TErrorBox Box(Dpy, Owner, OwnerPlace, Caption, Message);
  Box.Run(DispatchOther);
}

TErrorBoxLayout ErrorBoxLayoutOn(Display* Dpy, const std::string& Message, Window Owner,
                                 const TRootRect& OwnerPlace) {
  return FitErrorBox(Message, RoomFor(Dpy, Owner, OwnerPlace), FontsOn(Dpy, DefaultScreen(Dpy))).Layout;
}
