// The window-manager conversation of our windows; see properties.h.
#include "platform/x11/properties.h"

#include <X11/Xatom.h>
#include <X11/Xlib-xcb.h>
#include <X11/Xutil.h>
#include <xcb/xcb.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

#include "platform/text/escape.h"
#include "platform/text/utf8.h"
#include "platform/x11/atoms.h"
#include "platform/x11/errors.h"
#include "platform/x11/per_display.h"

namespace {

// Openbox and xfwm4 answer within a millisecond on an idle machine, but
// tens to hundreds of milliseconds late on a busy one, and each way of a
// slow link adds its delay: the window is mapped once the answer is in.
// Only a manager that lists the request and never answers (fluxbox) waits
// this out; a late answer is not lost, as the placement follows
// _NET_FRAME_EXTENTS after mapping.
constexpr std::chrono::milliseconds kFrameExtentsPatience(1000);
constexpr int kFrameExtentsRoundTrips = 20;

void SetTextProperty(Display* Dpy, Window W, Atom Property, Atom Type, const std::string& Text) {
  XChangeProperty(Dpy, W, Property, Type, 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Text.data()),
                  static_cast<int>(Text.size()));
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

}  // namespace

std::vector<long> LongProperty(Display* Dpy, Window W, Atom Property, Atom Type) {
  TXErrorScope Errors(Dpy);
  Atom ActualType = None;
  int Format = 0;
  unsigned long Count = 0, After = 0;
  unsigned char* Data = nullptr;
  std::vector<long> Result;
  if (XGetWindowProperty(Dpy, W, Property, 0, 4096, False, Type, &ActualType, &Format, &Count,
                         &After, &Data) == Success &&
      Data != nullptr && ActualType == Type && Format == 32) {
    const long* Items = reinterpret_cast<const long*>(Data);
    Result.assign(Items, Items + Count);
  }
  if (Data != nullptr) XFree(Data);
  Errors.Take();  // a window that is gone has no properties: that is the answer
  return Result;
}

void SetLongProperty(Display* Dpy, Window W, Atom Property, Atom Type, const std::vector<long>& Items) {
  XChangeProperty(Dpy, W, Property, Type, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(Items.data()),
                  static_cast<int>(Items.size()));
}

namespace {

// What the running manager offers, read once per manager: the check window
// and _NET_SUPPORTED, and how long a round trip took meanwhile.
struct TManagerInfo {
  bool Runs = false;
  std::vector<long> Supported;
  std::chrono::steady_clock::duration RoundTrip{};
};

std::vector<std::pair<Display*, TManagerInfo>>& ManagerInfos() {
  static std::vector<std::pair<Display*, TManagerInfo>> Known;
  return Known;
}

void DropPendingManager(Display* Dpy);

void ForgetManagerOf(Display* Dpy) {
  std::erase_if(ManagerInfos(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
  DropPendingManager(Dpy);
}

// The root's two properties are asked as soon as the manager is first of
// interest (AskManager) and read when it is needed, so their round trip
// overlaps whatever the caller does meanwhile; the check window's follows.
struct TPendingManager {
  Display* Dpy;
  xcb_get_property_cookie_t Check, Supported;
  std::chrono::steady_clock::time_point Asked;
};

std::vector<TPendingManager>& PendingManagers() {
  static std::vector<TPendingManager> Pending;
  return Pending;
}

xcb_get_property_cookie_t AskProperty(Display* Dpy, xcb_window_t W, Atom Property, xcb_atom_t Type) {
  return xcb_get_property(XGetXCBConnection(Dpy), 0, W, static_cast<xcb_atom_t>(Property), Type, 0, 4096);
}

std::vector<long> PropertyItems(Display* Dpy, xcb_get_property_cookie_t Cookie, xcb_atom_t Type) {
  std::vector<long> Result;
  // A window gone is an answer, not a fault: its error is taken here.
  xcb_generic_error_t* Error = nullptr;
  xcb_get_property_reply_t* Reply = xcb_get_property_reply(XGetXCBConnection(Dpy), Cookie, &Error);
  std::free(Error);
  if (Reply != nullptr && Reply->type == Type && Reply->format == 32) {
    const auto* Values = static_cast<const std::uint32_t*>(xcb_get_property_value(Reply));
    Result.assign(Values, Values + xcb_get_property_value_length(Reply) / 4);
  }
  std::free(Reply);
  return Result;
}

void DropPendingManager(Display* Dpy) {
  std::erase_if(PendingManagers(), [Dpy](const TPendingManager& P) {
    if (P.Dpy != Dpy) return false;
    xcb_discard_reply(XGetXCBConnection(Dpy), P.Check.sequence);
    xcb_discard_reply(XGetXCBConnection(Dpy), P.Supported.sequence);
    return true;
  });
}

}  // namespace

void AskWindowManager(Display* Dpy) {
  for (const auto& [Of, Info] : ManagerInfos())
    if (Of == Dpy) return;
  for (const TPendingManager& P : PendingManagers())
    if (P.Dpy == Dpy) return;
  const TAtoms& Atoms = AtomsOf(Dpy);
  const xcb_window_t Root = static_cast<xcb_window_t>(DefaultRootWindow(Dpy));
  PendingManagers().push_back({Dpy, AskProperty(Dpy, Root, Atoms.NetSupportingWmCheck, XCB_ATOM_WINDOW),
                               AskProperty(Dpy, Root, Atoms.NetSupported, XCB_ATOM_ATOM),
                               std::chrono::steady_clock::now()});
}

namespace {

TManagerInfo ReadManager(Display* Dpy) {
  AskWindowManager(Dpy);
  auto Found = std::find_if(PendingManagers().begin(), PendingManagers().end(),
                            [Dpy](const TPendingManager& P) { return P.Dpy == Dpy; });
  const TPendingManager Pending = *Found;
  PendingManagers().erase(Found);
  const auto Announced = PropertyItems(Dpy, Pending.Check, XCB_ATOM_WINDOW);
  std::vector<long> Supported = PropertyItems(Dpy, Pending.Supported, XCB_ATOM_ATOM);
  TManagerInfo Info;
  // At most: the round trip may have overlapped other work.
  Info.RoundTrip = std::chrono::steady_clock::now() - Pending.Asked;
  if (Announced.empty()) return Info;
  // A stale id left by a manager that has gone does not name itself (and
  // its window, gone, has no properties).
  const Atom Check = AtomsOf(Dpy).NetSupportingWmCheck;
  const auto Self =
      PropertyItems(Dpy, AskProperty(Dpy, static_cast<xcb_window_t>(Announced[0]), Check, XCB_ATOM_WINDOW),
                    XCB_ATOM_WINDOW);
  Info.Runs = !Self.empty() && Self[0] == Announced[0];
  // _NET_SUPPORTED is a dead manager's unless one runs.
  if (Info.Runs) Info.Supported = std::move(Supported);
  return Info;
}

const TManagerInfo& ManagerOf(Display* Dpy) {
  auto& Known = ManagerInfos();
  for (const auto& [Of, Info] : Known)
    if (Of == Dpy) return Info;
  static std::vector<Display*> Hooked;
  if (std::find(Hooked.begin(), Hooked.end(), Dpy) == Hooked.end()) {
    Hooked.push_back(Dpy);
    WhenDisplayCloses(Dpy, [](Display* Closing) {
      ForgetManagerOf(Closing);
      std::erase(Hooked, Closing);
    });
  }
  TManagerInfo Info = ReadManager(Dpy);
  Known.emplace_back(Dpy, std::move(Info));
  return Known.back().second;
}

}  // namespace

bool WindowManagerRuns(Display* Dpy) { return ManagerOf(Dpy).Runs; }

bool WindowManagerSupports(Display* Dpy, Atom Feature) {
  const auto& Supported = ManagerOf(Dpy).Supported;
  return std::find(Supported.begin(), Supported.end(), static_cast<long>(Feature)) != Supported.end();
}

void WindowManagerChanged(Display* Dpy) { ForgetManagerOf(Dpy); }

bool WindowManagerHoldsScreen(Display* Dpy) {
  XWindowAttributes Root{};
  return XGetWindowAttributes(Dpy, DefaultRootWindow(Dpy), &Root) != 0 &&
         (Root.all_event_masks & SubstructureRedirectMask) != 0;
}

std::optional<TFrameExtents> FrameExtentsOf(Display* Dpy, Window W) {
  const auto Items = LongProperty(Dpy, W, AtomsOf(Dpy).NetFrameExtents, XA_CARDINAL);
  if (Items.size() != 4) return std::nullopt;
  const auto Sane = [](long V) { return static_cast<int>(std::clamp(V, 0L, 1000L)); };
  return TFrameExtents{Sane(Items[0]), Sane(Items[1]), Sane(Items[2]), Sane(Items[3])};
}

std::optional<TFrameExtents> RequestFrameExtents(Display* Dpy, Window W) {
  const Atom Request = AtomsOf(Dpy).NetRequestFrameExtents;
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
  // caller's event loop.
  TPropertyWanted Wanted{W, AtomsOf(Dpy).NetFrameExtents};
  const auto Patience = std::max<std::chrono::steady_clock::duration>(
      kFrameExtentsPatience, kFrameExtentsRoundTrips * ManagerOf(Dpy).RoundTrip);
  const auto Deadline = std::chrono::steady_clock::now() + Patience;
  XEvent Answer;
  while (!XCheckIfEvent(Dpy, &Answer, IsPropertyChange, reinterpret_cast<XPointer>(&Wanted))) {
    const auto Left = std::chrono::duration_cast<std::chrono::milliseconds>(
        Deadline - std::chrono::steady_clock::now());
    if (Left.count() <= 0) break;
    pollfd Connection{ConnectionNumber(Dpy), POLLIN, 0};
    poll(&Connection, 1, static_cast<int>(Left.count()));
  }
  return FrameExtentsOf(Dpy, W);
}

void SetTitle(Display* Dpy, Window W, const std::string& Caption) {
  const TAtoms& Atoms = AtomsOf(Dpy);
  const Atom Utf8 = Atoms.Utf8String;
  const std::string Text = Escaped(Caption);
  SetTextProperty(Dpy, W, Atoms.NetWmName, Utf8, Text);
  SetTextProperty(Dpy, W, Atoms.NetWmIconName, Utf8, Text);
  const bool Fits = FitsLatin1(Text);
  const Atom Type = Fits ? XA_STRING : Utf8;
  const std::string Name = Fits ? Latin1Of(Text) : Text;
  SetTextProperty(Dpy, W, XA_WM_NAME, Type, Name);
  SetTextProperty(Dpy, W, XA_WM_ICON_NAME, Type, Name);
}

void SetSizeHints(Display* Dpy, Window W, const TSizeHints& Size) {
  std::unique_ptr<XSizeHints, int (*)(void*)> Hints(XAllocSizeHints(), XFree);
  if (!Hints) return;
  Hints->flags = PPosition | PSize | PWinGravity;
  if (!Size.ChosenByProgram) Hints->flags |= USPosition | USSize;
  Hints->x = Size.X;
  Hints->y = Size.Y;
  Hints->width = Size.Width;
  Hints->height = Size.Height;
  Hints->win_gravity = NorthWestGravity;
  if (Size.Fixed) {
    Hints->flags |= PMinSize | PMaxSize;
    Hints->min_width = Hints->max_width = Size.Width;
    Hints->min_height = Hints->max_height = Size.Height;
  }
  XSetWMNormalHints(Dpy, W, Hints.get());
}

void SetWMHints(Display* Dpy, Window W, Window Leader) {
  std::unique_ptr<XWMHints, int (*)(void*)> Hints(XAllocWMHints(), XFree);
  if (!Hints) return;
  Hints->flags = InputHint | StateHint;
  Hints->input = True;
  Hints->initial_state = NormalState;
  if (Leader != None) {
    Hints->flags |= WindowGroupHint;
    Hints->window_group = Leader;
    SetLongProperty(Dpy, W, AtomsOf(Dpy).WmClientLeader, XA_WINDOW, {static_cast<long>(Leader)});
  }
  XSetWMHints(Dpy, W, Hints.get());
}

void SetModalDialog(Display* Dpy, Window W, Window TransientFor) {
  const TAtoms& Atoms = AtomsOf(Dpy);
  if (TransientFor != None) XSetTransientForHint(Dpy, W, TransientFor);
  SetLongProperty(Dpy, W, Atoms.NetWmWindowType, XA_ATOM, {static_cast<long>(Atoms.NetWmWindowTypeDialog)});
  SetLongProperty(Dpy, W, Atoms.NetWmState, XA_ATOM, {static_cast<long>(Atoms.NetWmStateModal)});
  // Flags (functions, decorations), functions (move, close), decorations
  // (border, title, menu), input mode, status.
  SetLongProperty(Dpy, W, Atoms.MotifWmHints, Atoms.MotifWmHints, {1 | 2, 4 | 32, 2 | 8 | 16, 0, 0});
}

void SetClassHint(Display* Dpy, Window W, const std::string& Instance, const std::string& Class) {
  XClassHint Hint{const_cast<char*>(Instance.c_str()), const_cast<char*>(Class.c_str())};
  XSetClassHint(Dpy, W, &Hint);
}

unsigned long PixelOf(Display* Dpy, Visual* Vis, Colormap Cmap, std::uint32_t Rgb,
                      bool* Allocated) {
  if (Allocated != nullptr) *Allocated = false;
  const unsigned long Red = Rgb >> 16 & 0xFF, Green = Rgb >> 8 & 0xFF, Blue = Rgb & 0xFF;
  if (Vis->c_class == TrueColor) {
    auto Place = [](unsigned long Value, unsigned long ChannelMask) -> unsigned long {
      if (ChannelMask == 0) return 0;
      const int Shift = __builtin_ctzl(ChannelMask);
      const unsigned long Max = ChannelMask >> Shift;
      return (Value * Max + 127) / 255 << Shift;
    };
    return Place(Red, Vis->red_mask) | Place(Green, Vis->green_mask) | Place(Blue, Vis->blue_mask);
  }
  XColor Wanted{};
  Wanted.red = static_cast<unsigned short>(Red * 257);
  Wanted.green = static_cast<unsigned short>(Green * 257);
  Wanted.blue = static_cast<unsigned short>(Blue * 257);
  Wanted.flags = DoRed | DoGreen | DoBlue;
  if (XAllocColor(Dpy, Cmap, &Wanted)) {
    if (Allocated != nullptr) *Allocated = true;
    return Wanted.pixel;
  }
  // A full colormap (or a DirectColor one that refuses): the nearest cell
  // there is, which on an 8-bit screen is far nearer than black or white.
  const int Cells = std::min(Vis->map_entries, 4096);
  if (Cells <= 0) return BlackPixel(Dpy, DefaultScreen(Dpy));
  std::vector<XColor> Held(static_cast<size_t>(Cells));
  // A DirectColor pixel holds an index for each channel; cell I is the one
  // with I in all three.
  auto CellPixel = [&](unsigned long I) -> unsigned long {
    if (Vis->c_class != DirectColor) return I;
    auto Field = [&](unsigned long ChannelMask) {
      return ChannelMask == 0 ? 0 : I << __builtin_ctzl(ChannelMask) & ChannelMask;
    };
    return Field(Vis->red_mask) | Field(Vis->green_mask) | Field(Vis->blue_mask);
  };
  for (int I = 0; I < Cells; ++I)
    Held[static_cast<size_t>(I)].pixel = CellPixel(static_cast<unsigned long>(I));
  XQueryColors(Dpy, Cmap, Held.data(), Cells);
  auto Distance = [&](const XColor& C) {
    const long R = (C.red >> 8) - static_cast<long>(Red), G = (C.green >> 8) - static_cast<long>(Green),
               B = (C.blue >> 8) - static_cast<long>(Blue);
    return R * R + G * G + B * B;
  };
  return std::min_element(Held.begin(), Held.end(),
                          [&](const XColor& A, const XColor& B) { return Distance(A) < Distance(B); })
      ->pixel;
}
