// OffscreenContext over EGL 1.5 on Mesa's surfaceless platform, drawing into
// a framebuffer object (EGL pbuffers stop at 4096 pixels a side here).
//
// Needs from the caller: see egl_context.h. Does not: touch X, or keep any
// state outside the object.
#include "offscreen/egl_context.h"

// Framebuffer objects are core OpenGL 3.0; libOpenGL exports them, and the
// prototypes come with glext.h.
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

bool HasExtension(const char* List, const char* Name) {
  if (List == nullptr) return false;
  const std::size_t Length = std::strlen(Name);
  for (const char* P = List; (P = std::strstr(P, Name)) != nullptr; P += Length) {
    const bool Starts = P == List || P[-1] == ' ';
    const bool Ends = P[Length] == '\0' || P[Length] == ' ';
    if (Starts && Ends) return true;
  }
  return false;
}

std::string Hex(unsigned Code) {
  char Text[16];
  std::snprintf(Text, sizeof Text, "0x%04X", Code);
  return Text;
}

EGLint Attrib(EGLDisplay Display, EGLConfig Config, EGLint Name) {
  EGLint Value = 0;
  eglGetConfigAttrib(Display, Config, Name, &Value);
  return Value;
}

// The window asks for 24 colour bits and a 32-bit depth buffer. Here the
// offscreen context leaves the window's pixel format on purpose: the scene
// never depth-tests, so a depth buffer as large as the picture would only
// cost memory (72 MB at 4000x4480) and the time to allocate it. The closest
// EGL config has exactly 8 bits per colour (Mesa lists 10-bit ones first),
// no alpha and no depth buffer; the picture is the same either way.
EGLConfig PickConfig(EGLDisplay Display) {
  const EGLint Wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE,
                           EGL_OPENGL_BIT,   EGL_RED_SIZE,    8,
                           EGL_GREEN_SIZE,   8,               EGL_BLUE_SIZE,
                           8,                EGL_NONE};
  EGLint Count = 0;
  if (!eglChooseConfig(Display, Wanted, nullptr, 0, &Count) || Count <= 0) return nullptr;
  std::vector<EGLConfig> Configs(static_cast<std::size_t>(Count));
  if (!eglChooseConfig(Display, Wanted, Configs.data(), Count, &Count)) return nullptr;
  EGLConfig Best = nullptr;
  EGLint BestScore = -1;
  for (EGLint I = 0; I < Count; ++I) {
    const EGLConfig C = Configs[static_cast<std::size_t>(I)];
    if (Attrib(Display, C, EGL_RED_SIZE) != 8 || Attrib(Display, C, EGL_GREEN_SIZE) != 8 ||
        Attrib(Display, C, EGL_BLUE_SIZE) != 8)
      continue;
    const EGLint Score = (Attrib(Display, C, EGL_DEPTH_SIZE) == 0) * 2 + (Attrib(Display, C, EGL_ALPHA_SIZE) == 0);
    if (Score > BestScore) {
      Best = C;
      BestScore = Score;
    }
  }
  return Best;
}

}  // namespace

OffscreenContext::~OffscreenContext() { Destroy(); }

bool OffscreenContext::Fail(std::string Why) {
  Destroy();
  Error_ = std::move(Why);
  return false;
}

bool OffscreenContext::Create(int Width, int Height) {
  Destroy();
  Error_.clear();
  if (Width < 1 || Height < 1 || Width > kMaxSide || Height > kMaxSide)
    return Fail("framebuffer size " + std::to_string(Width) + "x" + std::to_string(Height) +
                " is outside 1.." + std::to_string(kMaxSide));

  if (!HasExtension(eglQueryString(EGL_NO_DISPLAY, EGL_EXTENSIONS), "EGL_MESA_platform_surfaceless"))
    return Fail("EGL offers no surfaceless platform (EGL_MESA_platform_surfaceless)");
  EGLDisplay Display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (Display == EGL_NO_DISPLAY)
    return Fail("EGL gives no surfaceless display (error " + Hex(eglGetError()) + ")");
  if (!eglInitialize(Display, nullptr, nullptr))
    return Fail("eglInitialize failed (error " + Hex(eglGetError()) + ")");
  Display_ = Display;
  if (!HasExtension(eglQueryString(Display, EGL_EXTENSIONS), "EGL_KHR_surfaceless_context"))
    return Fail("EGL cannot make a context current without a surface (EGL_KHR_surfaceless_context)");
  if (!eglBindAPI(EGL_OPENGL_API)) return Fail("EGL has no desktop OpenGL (eglBindAPI failed)");
  const EGLConfig Config = PickConfig(Display);
  if (Config == nullptr) return Fail("EGL has no OpenGL config with 8-bit red, green and blue");

  // Immediate mode needs the compatibility profile; Mesa gives its newest one
  // when no version is asked for.
  const EGLint ContextAttribs[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK,
                                   EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT, EGL_NONE};
  EGLContext Context = eglCreateContext(Display, Config, EGL_NO_CONTEXT, ContextAttribs);
  if (Context == EGL_NO_CONTEXT)
    return Fail("eglCreateContext failed (error " + Hex(eglGetError()) + ")");
  Context_ = Context;
  if (!eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context))
    return Fail("eglMakeCurrent failed (error " + Hex(eglGetError()) + ")");

  GLint Major = 0;
  glGetIntegerv(GL_MAJOR_VERSION, &Major);  // OpenGL 3.0 and later know the question
  if (Major < 3) {
    glGetError();
    return Fail("the OpenGL driver has no framebuffer objects");
  }
  GLint MaxSide = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &MaxSide);
  GLint MaxViewport[2] = {0, 0};
  glGetIntegerv(GL_MAX_VIEWPORT_DIMS, MaxViewport);
  MaxSide = std::min({MaxSide, MaxViewport[0], MaxViewport[1]});
  if (Width > MaxSide || Height > MaxSide)
    return Fail("framebuffer size " + std::to_string(Width) + "x" + std::to_string(Height) +
                " exceeds the driver's limit of " + std::to_string(MaxSide));

  glGenFramebuffers(1, &Framebuffer_);
  glGenRenderbuffers(1, &ColourBuffer_);
  glBindRenderbuffer(GL_RENDERBUFFER, ColourBuffer_);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, Width, Height);
  glBindFramebuffer(GL_FRAMEBUFFER, Framebuffer_);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, ColourBuffer_);
  Width_ = Width;
  Height_ = Height;
  const GLenum Status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
  if (Status != GL_FRAMEBUFFER_COMPLETE)
    return Fail("the " + std::to_string(Width) + "x" + std::to_string(Height) +
                " framebuffer is incomplete (status " + Hex(Status) + ")");
  // A window's context takes its client area as the viewport when first made
  // current; a framebuffer object gives no such default, so set the same.
  glViewport(0, 0, Width, Height);
  // Whatever went wrong here must not be mistaken for an error of the first
  // paint, which reads the flag once.
  const GLenum Pending = glGetError();
  if (Pending != GL_NO_ERROR)
    return Fail("setting up the " + std::to_string(Width) + "x" + std::to_string(Height) +
                " framebuffer failed (OpenGL error " + Hex(Pending) + ")");
  return true;
}

RgbImage OffscreenContext::ReadPixels() const {
  RgbImage Image;
  if (Context_ == nullptr) return Image;
  glFinish();
  Image.Width = Width_;
  Image.Height = Height_;
  const std::size_t Row = static_cast<std::size_t>(Width_) * 3;
  std::vector<std::uint8_t> BottomUp(Row * static_cast<std::size_t>(Height_));
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, Width_, Height_, GL_RGB, GL_UNSIGNED_BYTE, BottomUp.data());
  // OpenGL's rows start at the bottom, an image's at the top.
  Image.Rgb.resize(BottomUp.size());
  for (int Y = 0; Y < Height_; ++Y) {
    const std::size_t From = static_cast<std::size_t>(Height_ - 1 - Y) * Row;
    std::copy_n(BottomUp.begin() + static_cast<std::ptrdiff_t>(From), Row,
                Image.Rgb.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(Y) * Row));
  }
  return Image;
}

void OffscreenContext::Destroy() {
  if (Context_ != nullptr && eglGetCurrentContext() == Context_) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    if (Framebuffer_ != 0) glDeleteFramebuffers(1, &Framebuffer_);
    if (ColourBuffer_ != 0) glDeleteRenderbuffers(1, &ColourBuffer_);
  }
  Framebuffer_ = ColourBuffer_ = 0;
  if (Display_ != nullptr) {
    eglMakeCurrent(Display_, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    if (Context_ != nullptr) eglDestroyContext(Display_, Context_);
    eglTerminate(Display_);
    eglReleaseThread();
  }
  Context_ = nullptr;
  Display_ = nullptr;
  Width_ = Height_ = 0;
}
