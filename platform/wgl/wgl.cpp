// The Win32/WGL device-context and rendering-context calls over GLX.
//
// Needs from the caller: window handles made by the x11 layer's window code,
// and one thread. Does not: double
// buffering, overlays, palettes, sharing contexts, or any drawable other
// than a form's top-level window.
#include <GL/glx.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/wgl/wgl.h"
#include "platform/wgl/pixel_format.h"
#include "platform/x11/errors.h"
#include "platform/x11/window.h"

// A device context names a window, not an X window: the X window is created
// only when the pixel format is set, so it is looked up at each use.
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

// The pixel format bound to each window by SetPixelFormat, with the GLX
// window made for it; a window without an entry has none yet. An entry goes
// with its window: a record freed and another made at the same address must
// not inherit it.
struct TBoundFormat {
  HWND Window;
  int Format;
  // What contexts are made current on. Mesa's softpipe, single-buffered,
  // crashes in glXDestroyContext once the drawable it last drew to has been
  // let go, which an X window bound directly is at the release; a GLX window
  // lives on until its X window goes, after every context is deleted. 0
  // where GLX offers no frame buffer configuration for the visual: the X
  // window is bound directly then.
  GLXWindow Drawable;
};

std::vector<TBoundFormat>& PixelFormats() {
  static std::vector<TBoundFormat> formats;
  return formats;
}

const TBoundFormat* BoundFormatOf(HWND Window) {
  const auto& Table = PixelFormats();
  const auto Found = std::find_if(Table.begin(), Table.end(), [&](const auto& e) { return e.Window == Window; });
  return Found != Table.end() ? &*Found : nullptr;
}

int PixelFormatOf(HWND Window) {
  const TBoundFormat* Bound = BoundFormatOf(Window);
  return Bound != nullptr ? Bound->Format : 0;
}

// The drawable a context is made current on for the window.
GLXDrawable DrawableOf(HWND Window) {
  const TBoundFormat* Bound = BoundFormatOf(Window);
  return Bound != nullptr && Bound->Drawable != 0 ? Bound->Drawable : Window->Id;
}

// The GLX window for an X window of the visual, or 0.
GLXWindow CreateGlxWindow(Display* Dpy, int Screen, const XVisualInfo& Visual, Window Id) {
  int Count = 0;
  GLXFBConfig* Configs = glXGetFBConfigs(Dpy, Screen, &Count);
  GLXWindow Drawable = 0;
  for (int I = 0; I < Count && Drawable == 0; ++I) {
    int VisualId = 0;
    if (glXGetFBConfigAttrib(Dpy, Configs[I], GLX_VISUAL_ID, &VisualId) == Success &&
        static_cast<VisualID>(VisualId) == Visual.visualid)
      Drawable = glXCreateWindow(Dpy, Configs[I], Id, nullptr);
  }
  if (Configs != nullptr) XFree(Configs);
  return Drawable;
}

// A clear flushed only to make Mesa take the window's size: Mesa's software
// path reads a window's size again only after a flush has copied something
// to it. It comes before the first paint, so it is what the user may see
// for an instant: the window's own background, as the erase before a paint
// shows it, never OpenGL's default black. The clear colour is put back.
void FlushBackgroundClear(const TXWindow& Window) {
  GLfloat Saved[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, Saved);
  const std::uint32_t Colour = Window.Look.Colour;
  glClearColor(static_cast<GLfloat>(Colour >> 16 & 0xFF) / 255, static_cast<GLfloat>(Colour >> 8 & 0xFF) / 255,
               static_cast<GLfloat>(Colour & 0xFF) / 255, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  glFlush();
  glClearColor(Saved[0], Saved[1], Saved[2], Saved[3]);
}

// What this layer keeps of a window, told of by the x11 layer.
class TWindowsWatch : public TFormWindowSubscriber {
 public:
  TWindowsWatch() { SubscribeToFormWindows(*this); }
  ~TWindowsWatch() override { UnsubscribeFromFormWindows(*this); }
  TWindowsWatch(const TWindowsWatch&) = delete;
  TWindowsWatch& operator=(const TWindowsWatch&) = delete;

  void Destroying(TXWindow& Window) override {
    const TBoundFormat* Bound = BoundFormatOf(&Window);
    if (Bound != nullptr && Bound->Drawable != 0 && Window.Dpy != nullptr) {
      // Before its X window; one destroyed from outside took the GLX window
      // with it, and the server's refusal is no one's concern.
      TXErrorScope Errors(Window.Dpy);
      glXDestroyWindow(Window.Dpy, Bound->Drawable);
      Errors.Take();
    }
    std::erase_if(PixelFormats(), [&](const auto& e) { return e.Window == &Window; });
  }

  // The context takes its viewport from the client area at the first
  // make-current, and nothing sets it again: the client at that moment is
  // meant to be the window's first real one. Where the manager's frame is
  // learnt only after mapping (fluxbox, fvwm, twm), the placement then
  // shrinks the client by the frame, so the viewport would be larger than
  // the window and the picture cut at the top. The x11 layer knows no GL,
  // so it tells us; it does so only while the placement is still
  // correcting, so a later resize by the user or a tiling manager keeps
  // the viewport fixed.
  bool ClientResizedByPlacement(TXWindow& Window, int Width, int Height) override {
    if (glXGetCurrentContext() == nullptr || Window.Id == 0 || glXGetCurrentDrawable() != DrawableOf(&Window))
      return false;
    // Laid out for this size already (the manager applied the size asked
    // before mapping before the first make-current): nothing to redo.
    GLint Viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, Viewport);
    if (Viewport[2] == Width && Viewport[3] == Height) return false;
    glViewport(0, 0, Width, Height);
    // As at the first make-current: the correction may come before any
    // paint (kwin publishes its frame after mapping, before the first
    // Expose). The whole window is painted again right after.
    Window.Sync.BeginPaint();
    FlushBackgroundClear(Window);
    return true;
  }
};

void BindPixelFormat(HWND Window, int Format, GLXWindow Drawable) {
  // Only a window with a pixel format has anything here to forget, or a
  // context to follow its size.
  static TWindowsWatch Watch;
  PixelFormats().push_back({Window, Format, Drawable});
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

// The window behind a device context, or nullptr with the error recorded.
TXWindow* WindowOf(HDC DC) {
  if (!IsLive(LiveDCs(), DC)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  TXWindow* Window = DC->Window;
  // Not yet realized is fine: SetPixelFormat does that.
  if (Window == nullptr || Window->Dpy == nullptr || Window->Gone) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Window;
}

int ScreenOf(const TXWindow& Window) {
  // Our windows are made on the default screen.
  if (Window.Id == 0) return DefaultScreen(Window.Dpy);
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

// A screen's visuals as ChooseVisual reads them, each attribute asked of
// GLX when the rule wants it.
class TGlxVisuals : public TVisualSource {
 public:
  TGlxVisuals(Display* Dpy, const VisualList& Visuals) : Dpy_(Dpy), Visuals_(Visuals) {}
  int Count() const override { return Visuals_.Count; }
  unsigned long Id(int I) const override { return Visuals_.Items[I].visualid; }
  int VisualClass(int I) const override { return Visuals_.Items[I].c_class; }
  int Read(int I, TVisualAttribute Attribute) override {
    XVisualInfo& Info = Visuals_.Items[I];
    switch (Attribute) {
      case TVisualAttribute::Caveat: {
        const int Caveat = Config(Dpy_, Info, GLX_VISUAL_CAVEAT_EXT);
        return Caveat == GLX_SLOW_VISUAL_EXT ? 1 : Caveat == GLX_NON_CONFORMANT_VISUAL_EXT ? 2 : 0;
      }
      default:
        return Config(Dpy_, Info, kGlxAttributes[static_cast<int>(Attribute)]);
    }
  }

 private:
  static constexpr int kGlxAttributes[] = {
      GLX_DOUBLEBUFFER, GLX_USE_GL,         GLX_RGBA,          GLX_STEREO,
      GLX_LEVEL,        GLX_VISUAL_CAVEAT_EXT, GLX_RED_SIZE,    GLX_GREEN_SIZE,
      GLX_BLUE_SIZE,    GLX_BUFFER_SIZE,    GLX_DEPTH_SIZE,    GLX_ALPHA_SIZE,
      GLX_STENCIL_SIZE, GLX_ACCUM_RED_SIZE, GLX_ACCUM_GREEN_SIZE, GLX_ACCUM_BLUE_SIZE,
      GLX_ACCUM_ALPHA_SIZE, GLX_AUX_BUFFERS};
  static_assert(std::size(kGlxAttributes) == static_cast<int>(TVisualAttribute::Count));
  Display* Dpy_;
  const VisualList& Visuals_;
};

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
  TXWindow* Window = WindowOf(DC);
  if (Window == nullptr) return 0;
  if (Descriptor == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Display* Dpy = Window->Dpy;
  TXErrorScope Errors(Dpy);
  if (!glXQueryExtension(Dpy, nullptr, nullptr)) {
    Fail(ERROR_NOT_SUPPORTED, Errors.Take());
    return 0;
  }
  const int Screen = ScreenOf(*Window);
  if (Screen < 0) {
    Fail(ERROR_INVALID_WINDOW_HANDLE, Errors.Take());
    return 0;
  }
  XVisualInfo Template{};
  Template.screen = Screen;
  const VisualList Visuals(Dpy, VisualScreenMask, Template);
  TGlxVisuals Source(Dpy, Visuals);
  const int Best = ChooseVisual(*Descriptor, Source);
  if (Best < 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT, Errors.Take());
    return 0;
  }
  return static_cast<int>(Visuals.Items[Best].visualid);
}

BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR*) {
  TXWindow* Window = WindowOf(DC);
  if (Window == nullptr) return FALSE;
  // A window's pixel format is set once; setting the same one again is
  // allowed, as on Windows.
  if (const int Bound = PixelFormatOf(Window); Bound != 0) {
    if (Bound == Format) return TRUE;
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  Display* Dpy = Window->Dpy;
  TXErrorScope Errors(Dpy);
  const int Screen = Format > 0 ? ScreenOf(*Window) : -1;
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  Template.screen = Screen;
  const VisualList Visuals(Dpy, VisualIDMask | VisualScreenMask, Template);
  if (Screen < 0 || Visuals.Count == 0 || Config(Dpy, Visuals.Items[0], GLX_USE_GL) == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  if (!RealizeFormWindow(Window, Visuals.Items[0].visual, Visuals.Items[0].depth)) {
    Fail(ERROR_GEN_FAILURE, Errors.Take());
    return FALSE;
  }
  GLXWindow Drawable = CreateGlxWindow(Dpy, Screen, Visuals.Items[0], Window->Id);
  // A server that refuses it leaves the X window to be bound directly.
  if (Errors.Take() != 0) Drawable = 0;
  BindPixelFormat(Window, Format, Drawable);
  return TRUE;
}

HGLRC wglCreateContext(HDC DC) {
  TXWindow* Window = WindowOf(DC);
  if (Window == nullptr) return nullptr;
  const int Format = PixelFormatOf(Window);
  if (Format == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  Display* Dpy = Window->Dpy;
  TXErrorScope Errors(Dpy);
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  const VisualList Visuals(Dpy, VisualIDMask, Template);
  if (Visuals.Count == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT, Errors.Take());
    return nullptr;
  }
  GLXContext Context = glXCreateContext(Dpy, &Visuals.Items[0], nullptr, True);
  // A refusal can come back as an X error only after the call has returned.
  const unsigned char XError = Errors.Take();
  if (Context == nullptr || XError != 0) {
    if (Context != nullptr) glXDestroyContext(Dpy, Context);
    Fail(ERROR_GEN_FAILURE, XError);
    return nullptr;
  }
  LiveContexts().push_back(std::make_unique<HGLRC__>(HGLRC__{Dpy, Context, Format}));
  return LiveContexts().back().get();
}

BOOL wglMakeCurrent(HDC DC, HGLRC Context) {
  if (Context == nullptr) {
    // Releasing: whatever the device context, the thread's current context
    // stops being current.
    Display* Dpy = glXGetCurrentDisplay();
    if (Dpy == nullptr) return TRUE;
    TXErrorScope Errors(Dpy);
    if (!glXMakeCurrent(Dpy, None, nullptr)) {
      Fail(ERROR_GEN_FAILURE, Errors.Take());
      return FALSE;
    }
    return TRUE;
  }
  if (!IsLive(LiveContexts(), Context)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  TXWindow* Window = WindowOf(DC);
  if (Window == nullptr) return FALSE;
  if (PixelFormatOf(Window) != Context->Format) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  TXErrorScope Errors(Window->Dpy);
  const GLXDrawable Drawable = DrawableOf(Window);
  const Bool Made = glXMakeContextCurrent(Window->Dpy, Drawable, Drawable, Context->Context);
  const unsigned char XError = Errors.Take();
  if (!Made || XError != 0) {
    Fail(ERROR_GEN_FAILURE, XError);
    return FALSE;
  }
  // Indirect GLX (ssh -X to a server started with +iglx) binds a context
  // that draws nothing: it has no GL strings, and every paint would leave
  // the window grey without a word. Such a context counts as not made.
  const auto* Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (Version == nullptr || *Version == '\0') {
    glXMakeCurrent(Window->Dpy, None, nullptr);
    Fail(ERROR_NOT_SUPPORTED, Errors.Take());
    return FALSE;
  }
  if (!Window->State.Mapped) {
    // Mesa's software path sizes a window's buffers at the first
    // make-current. A window resized before it is shown (a tiling manager
    // does it, or the placement) would otherwise get its first paint at the
    // old size: the picture at the top left, a black band and the
    // background beyond. One flushed clear now, while nothing shows, makes
    // the first paint see the size it is shown at. It leaves every GL state
    // as it was.
    FlushBackgroundClear(*Window);
  }
  return TRUE;
}

BOOL wglDeleteContext(HGLRC Context) {
  if (!IsLive(LiveContexts(), Context)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // As on Windows, a context current on this thread stops being current
  // first; GLX would otherwise keep it alive until then. softpipe copies
  // the front buffer out once more as the context goes; where the window
  // was destroyed from outside the server refuses that, which concerns no
  // one.
  TXErrorScope Errors(Context->Dpy);
  if (glXGetCurrentContext() == Context->Context) glXMakeCurrent(Context->Dpy, None, nullptr);
  glXDestroyContext(Context->Dpy, Context->Context);
  Errors.Take();
  Forget(LiveContexts(), Context);
  return TRUE;
}
