// The Win32/WGL device-context and rendering-context calls over GLX.
//
// Needs from the caller: window handles made by x11_window.cpp, the X error
// handler installed (x11_errors.cpp), and one thread. Does not: double
// buffering, overlays, palettes, sharing contexts, or any drawable other
// than a form's top-level window.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "platform/wgl.h"
#include "platform/x11_errors.h"
#include "platform/x11_window.h"

// A device context names a window, not an X window: the window is recreated
// when its pixel format is set, so the X window is looked up at each use.
struct HDC__ {
  HWND Window;
};

struct HGLRC__ {
  Display* Dpy;
  GLXContext Context;
  int Format;  // the visual id the context was created for
};

namespace {

thread_local DWORD LastError = 0;

// Live handles, as the system's handle tables: a released or deleted handle
// is refused instead of being used after it is freed.
std::vector<std::unique_ptr<HDC__>>& LiveDCs() {
  static std::vector<std::unique_ptr<HDC__>> dcs;
  return dcs;
}

std::vector<std::unique_ptr<HGLRC__>>& LiveContexts() {
  static std::vector<std::unique_ptr<HGLRC__>> contexts;
  return contexts;
}

template <class Record>
bool IsLive(const std::vector<std::unique_ptr<Record>>& Table, const Record* Handle) {
  return Handle != nullptr &&
         std::any_of(Table.begin(), Table.end(), [&](const auto& r) { return r.get() == Handle; });
}

template <class Record>
void Forget(std::vector<std::unique_ptr<Record>>& Table, const Record* Handle) {
  std::erase_if(Table, [&](const auto& r) { return r.get() == Handle; });
}

// Every failure of this layer is reported here. An X protocol error that the
// failed call raised wins over our own number, as it says more.
void Fail(DWORD OwnError, unsigned char XError = 0) {
  SetLastError(XError != 0 ? XError : OwnError);
}

// An earlier, unrelated X error must not be blamed on the next call.
void ForgetStaleXError(Display* Dpy) { TakeXError(Dpy); }

// The window behind a device context, or nullptr with the error recorded.
HWND__* WindowOf(HDC DC) {
  if (!IsLive(LiveDCs(), DC)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HWND__* Window = DC->Window;
  if (Window == nullptr || Window->Dpy == nullptr || Window->Id == 0) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Window;
}

int ScreenOf(const HWND__& Window) {
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Window.Dpy, Window.Id, &Attributes) == 0) return -1;
  return XScreenNumberOfScreen(Attributes.screen);
}

struct VisualList {
  XVisualInfo* Items = nullptr;
  int Count = 0;
  VisualList(const VisualList&) = delete;
  VisualList& operator=(const VisualList&) = delete;
  VisualList(Display* Dpy, long Mask, XVisualInfo Template) {
    Items = XGetVisualInfo(Dpy, Mask, &Template, &Count);
    if (Items == nullptr) Count = 0;
  }
  ~VisualList() {
    if (Items != nullptr) XFree(Items);
  }
  XVisualInfo* begin() const { return Items; }
  XVisualInfo* end() const { return Items + Count; }
};

int Config(Display* Dpy, XVisualInfo& Info, int Attribute) {
  int Value = 0;
  if (glXGetConfig(Dpy, &Info, Attribute, &Value) != 0) return 0;
  return Value;
}

int Distance(int Have, int Want) { return Have > Want ? Have - Want : Want - Have; }

// Whether the visual is the kind of buffer asked for. Read first and one
// attribute at a time, most selective first: every glXGetConfig searches the
// screen's configs, and most visuals differ from the request already here,
// so their sizes are never asked for.
bool KindFits(Display* Dpy, XVisualInfo& Info, const PIXELFORMATDESCRIPTOR& D) {
  const bool DoubleBuffer = Config(Dpy, Info, GLX_DOUBLEBUFFER) != 0;
  if ((D.dwFlags & PFD_DOUBLEBUFFER_DONTCARE) == 0 &&
      DoubleBuffer != ((D.dwFlags & PFD_DOUBLEBUFFER) != 0))
    return false;
  if (Config(Dpy, Info, GLX_USE_GL) == 0) return false;
  const bool Rgba = Config(Dpy, Info, GLX_RGBA) != 0;
  if (Rgba != (D.iPixelType == PFD_TYPE_RGBA)) return false;
  const bool Stereo = Config(Dpy, Info, GLX_STEREO) != 0;
  if ((D.dwFlags & PFD_STEREO_DONTCARE) == 0 && Stereo != ((D.dwFlags & PFD_STEREO) != 0))
    return false;
  // The layer type is a signed byte: 1 overlay, -1 underlay.
  return Config(Dpy, Info, GLX_LEVEL) == static_cast<signed char>(D.iLayerType);
}

// An RGBA window wants a TrueColor visual: a DirectColor one shows its
// colours through a colormap that nobody here would fill.
bool RightClass(const XVisualInfo& Info, const PIXELFORMATDESCRIPTOR& D) {
  return D.iPixelType == PFD_TYPE_RGBA
             ? Info.c_class == TrueColor
             : (Info.c_class == PseudoColor || Info.c_class == StaticColor);
}

// How far a visual of the right kind is from the request, part by part,
// the part that matters most first; lower is closer. The depth buffer is the
// largest one up to the request, as Windows chooses it; only when there is
// none that small does a larger one count, the smallest first. The visual id
// settles ties.
constexpr int kDistanceParts = 8;
using VisualDistance = std::array<long, kDistanceParts>;

long DistancePart(int Part, Display* Dpy, XVisualInfo& Info, const PIXELFORMATDESCRIPTOR& D) {
  switch (Part) {
    case 0: {
      const int Caveat = Config(Dpy, Info, GLX_VISUAL_CAVEAT_EXT);
      return Caveat == GLX_SLOW_VISUAL_EXT ? 1 : Caveat == GLX_NON_CONFORMANT_VISUAL_EXT ? 2 : 0;
    }
    case 1: {
      if (D.cColorBits == 0) return 0;
      const int Bits = D.iPixelType == PFD_TYPE_RGBA
                           ? Config(Dpy, Info, GLX_RED_SIZE) + Config(Dpy, Info, GLX_GREEN_SIZE) +
                                 Config(Dpy, Info, GLX_BLUE_SIZE)
                           : Config(Dpy, Info, GLX_BUFFER_SIZE);
      return Distance(Bits, D.cColorBits);
    }
    case 2: {
      const int Depth = Config(Dpy, Info, GLX_DEPTH_SIZE);
      return Depth <= D.cDepthBits ? D.cDepthBits - Depth : 1000 + Depth;
    }
    case 3:
      return Distance(Config(Dpy, Info, GLX_ALPHA_SIZE), D.cAlphaBits);
    case 4:
      return Distance(Config(Dpy, Info, GLX_STENCIL_SIZE), D.cStencilBits);
    case 5:
      return Distance(Config(Dpy, Info, GLX_ACCUM_RED_SIZE) + Config(Dpy, Info, GLX_ACCUM_GREEN_SIZE) +
                          Config(Dpy, Info, GLX_ACCUM_BLUE_SIZE) +
                          Config(Dpy, Info, GLX_ACCUM_ALPHA_SIZE),
                      D.cAccumBits);
    case 6:
      return Distance(Config(Dpy, Info, GLX_AUX_BUFFERS), D.cAuxBuffers);
    default:
      return static_cast<long>(Info.visualid);
  }
}

// Fills Away part by part and says whether the visual is closer than
// Best; it stops reading as soon as the visual is known to be farther.
bool CloserThan(const VisualDistance* Best, Display* Dpy, XVisualInfo& Info,
                const PIXELFORMATDESCRIPTOR& D, VisualDistance& Away) {
  bool Closer = Best == nullptr;
  for (int Part = 0; Part < kDistanceParts; ++Part) {
    Away[Part] = DistancePart(Part, Dpy, Info, D);
    if (Closer || Away[Part] == (*Best)[Part]) continue;
    if (Away[Part] > (*Best)[Part]) return false;
    Closer = true;  // the rest is still read, to compare the next visuals with
  }
  return Closer;
}

}  // namespace

DWORD GetLastError() { return LastError; }

void SetLastError(DWORD Error) { LastError = Error; }

HDC GetDC(HWND Window) {
  if (Window == nullptr) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window class without a device context of its own hands out a new
  // common one on every call.
  LiveDCs().push_back(std::make_unique<HDC__>(HDC__{Window}));
  return LiveDCs().back().get();
}

int ReleaseDC(HWND Window, HDC DC) {
  if (!IsLive(LiveDCs(), DC) || (Window != nullptr && DC->Window != Window)) return 0;
  Forget(LiveDCs(), DC);
  return 1;
}

int ChoosePixelFormat(HDC DC, const PIXELFORMATDESCRIPTOR* Descriptor) {
  HWND__* Window = WindowOf(DC);
  if (Window == nullptr) return 0;
  if (Descriptor == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Display* Dpy = Window->Dpy;
  ForgetStaleXError(Dpy);
  if (!glXQueryExtension(Dpy, nullptr, nullptr)) {
    Fail(ERROR_NOT_SUPPORTED, TakeXError(Dpy));
    return 0;
  }
  const int Screen = ScreenOf(*Window);
  if (Screen < 0) {
    Fail(ERROR_INVALID_WINDOW_HANDLE, TakeXError(Dpy));
    return 0;
  }
  XVisualInfo Template{};
  Template.screen = Screen;
  const VisualList Visuals(Dpy, VisualScreenMask, Template);
  const XVisualInfo* Best = nullptr;
  VisualDistance BestDistance{};
  for (XVisualInfo& Info : Visuals) {
    if (!RightClass(Info, *Descriptor)) continue;
    if (!KindFits(Dpy, Info, *Descriptor)) continue;
    VisualDistance Away{};
    if (CloserThan(Best != nullptr ? &BestDistance : nullptr, Dpy, Info, *Descriptor, Away)) {
      Best = &Info;
      BestDistance = Away;
    }
  }
  if (Best == nullptr) {
    Fail(ERROR_INVALID_PIXEL_FORMAT, TakeXError(Dpy));
    return 0;
  }
  return static_cast<int>(Best->visualid);
}

BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR*) {
  HWND__* Window = WindowOf(DC);
  if (Window == nullptr) return FALSE;
  // A window's pixel format is set once; setting the same one again is
  // allowed, as on Windows.
  if (Window->PixelFormat != 0) {
    if (Window->PixelFormat == Format) return TRUE;
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  Display* Dpy = Window->Dpy;
  ForgetStaleXError(Dpy);
  const int Screen = Format > 0 ? ScreenOf(*Window) : -1;
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  Template.screen = Screen;
  const VisualList Visuals(Dpy, VisualIDMask | VisualScreenMask, Template);
  if (Screen < 0 || Visuals.Count == 0 || Config(Dpy, Visuals.Items[0], GLX_USE_GL) == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  if (!RecreateFormWindow(Window, Visuals.Items[0].visual, Visuals.Items[0].depth)) {
    Fail(ERROR_GEN_FAILURE, TakeXError(Dpy));
    return FALSE;
  }
  Window->PixelFormat = Format;
  return TRUE;
}

HGLRC wglCreateContext(HDC DC) {
  HWND__* Window = WindowOf(DC);
  if (Window == nullptr) return nullptr;
  if (Window->PixelFormat == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  Display* Dpy = Window->Dpy;
  ForgetStaleXError(Dpy);
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Window->PixelFormat);
  const VisualList Visuals(Dpy, VisualIDMask, Template);
  if (Visuals.Count == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT, TakeXError(Dpy));
    return nullptr;
  }
  GLXContext Context = glXCreateContext(Dpy, &Visuals.Items[0], nullptr, True);
  // A refusal can come back as an X error only after the call has returned.
  const unsigned char XError = TakeXError(Dpy);
  if (Context == nullptr || XError != 0) {
    if (Context != nullptr) glXDestroyContext(Dpy, Context);
    Fail(ERROR_GEN_FAILURE, XError);
    return nullptr;
  }
  LiveContexts().push_back(std::make_unique<HGLRC__>(HGLRC__{Dpy, Context, Window->PixelFormat}));
  return LiveContexts().back().get();
}

BOOL wglMakeCurrent(HDC DC, HGLRC Context) {
  if (Context == nullptr) {
    // Releasing: whatever the device context, the thread's current context
    // stops being current.
    Display* Dpy = glXGetCurrentDisplay();
    if (Dpy == nullptr) return TRUE;
    ForgetStaleXError(Dpy);
    if (!glXMakeCurrent(Dpy, None, nullptr)) {
      Fail(ERROR_GEN_FAILURE, TakeXError(Dpy));
      return FALSE;
    }
    return TRUE;
  }
  if (!IsLive(LiveContexts(), Context)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HWND__* Window = WindowOf(DC);
  if (Window == nullptr) return FALSE;
  if (Window->PixelFormat != Context->Format) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  ForgetStaleXError(Window->Dpy);
  const Bool Made = glXMakeCurrent(Window->Dpy, Window->Id, Context->Context);
  const unsigned char XError = TakeXError(Window->Dpy);
  if (!Made || XError != 0) {
    Fail(ERROR_GEN_FAILURE, XError);
    return FALSE;
  }
  return TRUE;
}

BOOL wglDeleteContext(HGLRC Context) {
  if (!IsLive(LiveContexts(), Context)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // As on Windows, a context current on this thread stops being current
  // first; GLX would otherwise keep it alive until then.
  if (glXGetCurrentContext() == Context->Context) glXMakeCurrent(Context->Dpy, None, nullptr);
  glXDestroyContext(Context->Dpy, Context->Context);
  Forget(LiveContexts(), Context);
  return TRUE;
}
