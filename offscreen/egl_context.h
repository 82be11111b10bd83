// OffscreenContext: an OpenGL compatibility context with no window and no X
// server, through EGL on Mesa's surfaceless platform, drawing into a
// framebuffer object of a chosen size. The headless renderer, the pixel tests
// and the benchmarks draw the scene through it exactly as the window does.
//
// Needs from the caller: one OffscreenContext alive at a time per process
// (Destroy terminates the shared EGL display), used from one thread.
// Does not: load any transform, set any state beyond the framebuffer and a
// viewport covering it, or report errors other than through Error().
#pragma once

#include <string>

#include "offscreen/image.h"

class OffscreenContext {
 public:
  // Largest width or height asked of the framebuffer; Mesa's renderbuffers
  // and viewports stop here.
  static constexpr int kMaxSide = 16384;

  OffscreenContext() = default;
  ~OffscreenContext();
  OffscreenContext(const OffscreenContext&) = delete;
  OffscreenContext& operator=(const OffscreenContext&) = delete;

  // Makes a new context current on this thread with a Width by Height
  // framebuffer (8-bit RGBA colour, no depth buffer) bound for drawing and
  // reading, and the viewport covering all of it, as a window's client area
  // is covered when its context is first made current. The GL error flag is
  // clear afterwards. False, with Error() saying why, when any step fails;
  // whatever was obtained is released again.
  bool Create(int Width, int Height);

  // Finishes drawing and reads the whole framebuffer back. Empty when no
  // context is current.
  RgbImage ReadPixels() const;

  // Releases the framebuffer, the context and the display. Safe to repeat.
  void Destroy();

  bool Ready() const { return Context_ != nullptr; }
  int Width() const { return Width_; }
  int Height() const { return Height_; }

  // The reason the latest Create failed, one line; empty after a success.
  const std::string& Error() const { return Error_; }

 private:
  bool Fail(std::string Why);

  void* Display_ = nullptr;  // EGLDisplay
  void* Context_ = nullptr;  // EGLContext
  unsigned Framebuffer_ = 0;
  unsigned ColourBuffer_ = 0;
  int Width_ = 0;
  int Height_ = 0;
  std::string Error_;
};
