// The Win32/WGL device-context and rendering-context calls over GLX.
//
// Needs from the caller: window handles made by the x11 layer's window code,
// and one thread. Does not: double
// buffering, overlays, palettes, sharing contexts, or any drawable other
// than a form's top-level window.
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <errno.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <memory>
#include <utility>
#include <vector>

#include "platform/wgl/wgl.h"
#include "platform/wgl/pixel_format.h"
#include "platform/text/escape.h"
#include "platform/x11/connection_fault_guard.h"
#include "platform/x11/errors.h"
#include "platform/x11/top_level.h"
#include "platform/x11/window.h"

// A device context names a window, not an X window: the X window is created
// only when the pixel format is set, so it is looked up at each use.
struct HDC__ {
  HWND Form;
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
  HWND Form;
  int Format;
  // What contexts are made current on. Mesa's softpipe, single-buffered,
  // crashes in glXDestroyContext once the drawable it last drew to has been
  // let go, which an X window bound directly is at the release; a GLX window
  // lives on until its X window goes, after every context is deleted. 0
  // where GLX offers no frame buffer configuration for the visual: the X
  // window is bound directly then.
  GLXWindow GlxWindow;
};

std::vector<TBoundFormat>& PixelFormats() {
  static std::vector<TBoundFormat> formats;
  return formats;
}

const TBoundFormat* BoundFormatOf(HWND Form) {
  const auto& Table = PixelFormats();
  const auto Found = std::find_if(Table.begin(), Table.end(), [&](const auto& e) { return e.Form == Form; });
  return Found != Table.end() ? &*Found : nullptr;
}

int PixelFormatOf(HWND Form) {
  const TBoundFormat* Bound = BoundFormatOf(Form);
  return Bound != nullptr ? Bound->Format : 0;
}

// The drawable a context is made current on for the window.
GLXDrawable DrawableOf(HWND Form) {
  const TBoundFormat* Bound = BoundFormatOf(Form);
  return Bound != nullptr && Bound->GlxWindow != 0 ? Bound->GlxWindow : Form->Id;
}

// The GLX window for an X window of the visual, or 0.
GLXWindow CreateGlxWindow(Display* Dpy, int ScreenNumber, const XVisualInfo& Info, Window Id) {
  int Count = 0;
  GLXFBConfig* Configs = glXGetFBConfigs(Dpy, ScreenNumber, &Count);
  GLXWindow GlxWindow = 0;
  for (int I = 0; I < Count && GlxWindow == 0; ++I) {
    int VisualId = 0;
    if (glXGetFBConfigAttrib(Dpy, Configs[I], GLX_VISUAL_ID, &VisualId) == Success &&
        static_cast<VisualID>(VisualId) == Info.visualid)
      GlxWindow = glXCreateWindow(Dpy, Configs[I], Id, nullptr);
  }
  if (Configs != nullptr) XFree(Configs);
  return GlxWindow;
}

// A clear flushed only to make Mesa take the window's size: Mesa's software
// path reads a window's size again only after a flush has copied something
// to it. It comes before the first paint, so it is what the user may see
// for an instant: the window's own background, as the erase before a paint
// shows it, never OpenGL's default black. The clear colour is put back.
void FlushBackgroundClear(const TXWindow& Form) {
  GLfloat Saved[4] = {};
  glGetFloatv(GL_COLOR_CLEAR_VALUE, Saved);
  const std::uint32_t Colour = Form.Look.Colour;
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

  void Destroying(TXWindow& Form) override {
    const TBoundFormat* Bound = BoundFormatOf(&Form);
    // One destroyed from outside is left as it is (CurrentWindowGone).
    if (Bound != nullptr && Bound->GlxWindow != 0 && Form.Dpy != nullptr && !Form.Gone) {
      // Before its X window; one destroyed from outside took the GLX window
      // with it, and the server's refusal is no one's concern.
      TXErrorScope Errors(Form.Dpy);
      glXDestroyWindow(Form.Dpy, Bound->GlxWindow);
      Errors.Take();
    }
    std::erase_if(PixelFormats(), [&](const auto& e) { return e.Form == &Form; });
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
  bool ClientResizedByPlacement(TXWindow& Form, int Width, int Height) override {
    if (glXGetCurrentContext() == nullptr || Form.Id == 0 || glXGetCurrentDrawable() != DrawableOf(&Form))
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
    Form.Sync.BeginPaint();
    FlushBackgroundClear(Form);
    return true;
  }
};

void BindPixelFormat(HWND Form, int Format, GLXWindow GlxWindow) {
  // Only a window with a pixel format has anything here to forget, or a
  // context to follow its size.
  static TWindowsWatch Watch;
  PixelFormats().push_back({Form, Format, GlxWindow});
}

// Whether the thread's current context draws on a window destroyed from
// outside. Unbinding or deleting it then makes Mesa copy its front buffer
// out once more, onto a window that is no more (softpipe crashes reading
// it back): the context is left as it is, and goes with the process.
bool CurrentWindowGone() {
  const GLXDrawable Current = glXGetCurrentDrawable();
  if (Current == None) return false;
  return std::any_of(PixelFormats().begin(), PixelFormats().end(), [&](const TBoundFormat& Bound) {
    return Bound.Form != nullptr && Bound.Form->Gone && Bound.GlxWindow == Current;
  });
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

// Every failure of this layer is reported here, always with the call's own
// Win32 number: an X protocol error code in the same slot could not be told
// from a Win32 one (X's BadMatch is 8, so is ERROR_NOT_ENOUGH_MEMORY). An X
// error the failed call raised says more, so its own text goes to stderr in
// one line beside it, naming the call.
void Fail(DWORD OwnError) { SetLastError(OwnError); }

void Fail(const char* Call, DWORD OwnError, Display* Dpy, unsigned char XError) {
  if (XError != 0) {
    char Text[160] = {};
    XGetErrorText(Dpy, XError, Text, sizeof Text);
    std::string Message = Call;
    Message += ": X error ";
    Message += Text;
    std::fputs(MessageLine(program_invocation_short_name, Message).c_str(), stderr);
    std::fflush(stderr);
  }
  Fail(OwnError);
}

// Call failed on Form's window. When another client has destroyed the
// window (its DestroyNotify is in), the X error is the window's end: the
// call fails as on a window handle no longer valid, and nothing is said;
// the program ends with its window.
void FailOnWindow(const char* Call, DWORD OwnError, const TXWindow& Form, unsigned char XError) {
  if ((XError == BadWindow || XError == BadDrawable) && (Form.Gone || DestroyNoticeQueued(Form.Dpy, Form.Id))) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return;
  }
  Fail(Call, OwnError, Form.Dpy, XError);
}

// The window behind a device context, or nullptr with the error recorded.
TXWindow* WindowOf(HDC DC) {
  if (!IsLive(LiveDCs(), DC)) {
    Fail(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  TXWindow* Form = DC->Form;
  // Not yet realized is fine: SetPixelFormat does that.
  if (Form == nullptr || Form->Dpy == nullptr || Form->Gone) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Form;
}

int ScreenOf(const TXWindow& Form) {
  // Our windows are made on the default screen.
  if (Form.Id == 0) return DefaultScreen(Form.Dpy);
  XWindowAttributes Attributes;
  if (XGetWindowAttributes(Form.Dpy, Form.Id, &Attributes) == 0) return -1;
  return XScreenNumberOfScreen(Attributes.screen);
}

struct VisualList {
  XVisualInfo* Items = nullptr;
  int Count = 0;
  VisualList(const VisualList&) = delete;
  VisualList& operator=(const VisualList&) = delete;
  VisualList(Display* Dpy, long Which, XVisualInfo Template) {
    Items = XGetVisualInfo(Dpy, Which, &Template, &Count);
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

HDC GetDC(HWND Form) {
  if (Form == nullptr) {
    Fail(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  // A window class without a device context of its own hands out a new
  // common one on every call.
  LiveDCs().push_back(std::make_unique<HDC__>(HDC__{Form}));
  return LiveDCs().back().get();
}

int ReleaseDC(HWND Form, HDC DC) {
  if (!IsLive(LiveDCs(), DC) || (Form != nullptr && DC->Form != Form)) return 0;
  Forget(LiveDCs(), DC);
  return 1;
}

int ChoosePixelFormat(HDC DC, const PIXELFORMATDESCRIPTOR* Descriptor) {
  TXWindow* Form = WindowOf(DC);
  if (Form == nullptr) return 0;
  if (Descriptor == nullptr) {
    Fail(ERROR_INVALID_PARAMETER);
    return 0;
  }
  Display* Dpy = Form->Dpy;
  const TConnectionFaultGuard Guard(Dpy);
  TXErrorScope Errors(Dpy);
  if (!glXQueryExtension(Dpy, nullptr, nullptr)) {
    Fail("ChoosePixelFormat", ERROR_NOT_SUPPORTED, Dpy, Errors.Take());
    return 0;
  }
  const int ScreenNumber = ScreenOf(*Form);
  if (ScreenNumber < 0) {
    Fail("ChoosePixelFormat", ERROR_INVALID_WINDOW_HANDLE, Dpy, Errors.Take());
    return 0;
  }
  XVisualInfo Template{};
  Template.screen = ScreenNumber;
  const VisualList Visuals(Dpy, VisualScreenMask, Template);
  TGlxVisuals Source(Dpy, Visuals);
  const int Best = ChooseVisual(*Descriptor, Source);
  if (Best < 0) {
    Fail("ChoosePixelFormat", ERROR_INVALID_PIXEL_FORMAT, Dpy, Errors.Take());
    return 0;
  }
  return static_cast<int>(Visuals.Items[Best].visualid);
}

BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR*) {
  TXWindow* Form = WindowOf(DC);
  if (Form == nullptr) return FALSE;
  // A window's pixel format is set once; setting the same one again is
  // allowed, as on Windows.
  if (const int Bound = PixelFormatOf(Form); Bound != 0) {
    if (Bound == Format) return TRUE;
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  Display* Dpy = Form->Dpy;
  const TConnectionFaultGuard Guard(Dpy);
  TXErrorScope Errors(Dpy);
  const int ScreenNumber = Format > 0 ? ScreenOf(*Form) : -1;
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  Template.screen = ScreenNumber;
  const VisualList Visuals(Dpy, VisualIDMask | VisualScreenMask, Template);
  if (ScreenNumber < 0 || Visuals.Count == 0 || Config(Dpy, Visuals.Items[0], GLX_USE_GL) == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  if (!RealizeFormWindow(Form, Visuals.Items[0].visual, Visuals.Items[0].depth)) {
    FailOnWindow("SetPixelFormat", ERROR_GEN_FAILURE, *Form, Errors.Take());
    return FALSE;
  }
  GLXWindow GlxWindow = CreateGlxWindow(Dpy, ScreenNumber, Visuals.Items[0], Form->Id);
  // A server that refuses it leaves the X window to be bound directly.
  if (Errors.Take() != 0) GlxWindow = 0;
  BindPixelFormat(Form, Format, GlxWindow);
  return TRUE;
}

HGLRC wglCreateContext(HDC DC) {
  TXWindow* Form = WindowOf(DC);
  if (Form == nullptr) return nullptr;
  const int Format = PixelFormatOf(Form);
  if (Format == 0) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return nullptr;
  }
  Display* Dpy = Form->Dpy;
  const TConnectionFaultGuard Guard(Dpy);
  TXErrorScope Errors(Dpy);
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  const VisualList Visuals(Dpy, VisualIDMask, Template);
  if (Visuals.Count == 0) {
    Fail("wglCreateContext", ERROR_INVALID_PIXEL_FORMAT, Dpy, Errors.Take());
    return nullptr;
  }
  GLXContext Context = glXCreateContext(Dpy, &Visuals.Items[0], nullptr, True);
  // A refusal can come back as an X error only after the call has returned.
  const unsigned char XError = Errors.Take();
  if (Context == nullptr || XError != 0) {
    if (Context != nullptr) glXDestroyContext(Dpy, Context);
    Fail("wglCreateContext", ERROR_GEN_FAILURE, Dpy, XError);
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
    if (Dpy == nullptr || CurrentWindowGone()) return TRUE;
    TXErrorScope Errors(Dpy);
    if (!glXMakeCurrent(Dpy, None, nullptr)) {
      Fail("wglMakeCurrent", ERROR_GEN_FAILURE, Dpy, Errors.Take());
      return FALSE;
    }
    return TRUE;
  }
  if (!IsLive(LiveContexts(), Context)) {
    Fail(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  TXWindow* Form = WindowOf(DC);
  if (Form == nullptr) return FALSE;
  if (PixelFormatOf(Form) != Context->Format) {
    Fail(ERROR_INVALID_PIXEL_FORMAT);
    return FALSE;
  }
  const TConnectionFaultGuard Guard(Form->Dpy);
  TXErrorScope Errors(Form->Dpy);
  const GLXDrawable Target = DrawableOf(Form);
  const Bool Made = glXMakeContextCurrent(Form->Dpy, Target, Target, Context->Context);
  const unsigned char XError = Errors.Take();
  if (!Made || XError != 0) {
    FailOnWindow("wglMakeCurrent", ERROR_GEN_FAILURE, *Form, XError);
    return FALSE;
  }
  // Indirect GLX (ssh -X to a server started with +iglx) binds a context
  // that draws nothing: it has no GL strings, and every paint would leave
  // the window grey without a word. Such a context counts as not made.
  const auto* Version = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (Version == nullptr || *Version == '\0') {
    glXMakeCurrent(Form->Dpy, None, nullptr);
    Fail("wglMakeCurrent", ERROR_NOT_SUPPORTED, Form->Dpy, Errors.Take());
    return FALSE;
  }
  if (!Form->State.Mapped) {
    // Mesa's software path sizes a window's buffers at the first
    // make-current. A window resized before it is shown (a tiling manager
    // does it, or the placement) would otherwise get its first paint at the
    // old size: the picture at the top left, a black band and the
    // background beyond. One flushed clear now, while nothing shows, makes
    // the first paint see the size it is shown at. It leaves every GL state
    // as it was.
    FlushBackgroundClear(*Form);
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
  if (glXGetCurrentContext() == Context->Context && CurrentWindowGone()) {
    Forget(LiveContexts(), Context);
    return TRUE;
  }
  TXErrorScope Errors(Context->Dpy);
  if (glXGetCurrentContext() == Context->Context) glXMakeCurrent(Context->Dpy, None, nullptr);
  glXDestroyContext(Context->Dpy, Context->Context);
  Errors.Take();
  Forget(LiveContexts(), Context);
  return TRUE;
}
