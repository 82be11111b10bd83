// quarvel-png-floor: the least EGL + libpng program that draws the same
// scene and writes the same PNG as quarvel-snapshot, for scripts/bench to set
// the snapshot's time and peak memory against. Written the plain way: one
// framebuffer object with a colour buffer only, the whole picture read back
// at once, libpng's default filters and compression.
//
// Usage: quarvel-png-floor --size=WIDTHxHEIGHT --output=FILE. Needs Mesa's surfaceless EGL.
// Does not: check anything beyond what it needs to run, or replace files
// safely.
#define GL_GLEXT_PROTOTYPES
#include <EGL/egl.h>
#include <EGL/eglext.h>
#include <GL/gl.h>
#include <GL/glext.h>
#include <png.h>

#include <cstdio>
#include <string>
#include <vector>

#include "harness/options.h"
#include "render/scene.h"

int main(int argc, char** argv) {
  OptionSize Size{0, 0};
  std::string Output;
  if (!TakeOptions(argc, argv, {SizeOption("--size", Size, 16384), TextOption("--output", Output)}) ||
      Size.Width == 0 || Output.empty()) {
    std::fprintf(stderr, "usage: quarvel-png-floor --size=WIDTHxHEIGHT --output=FILE\n");
    return 2;
  }
  const int W = Size.Width, H = Size.Height;
  EGLDisplay Display = eglGetPlatformDisplay(EGL_PLATFORM_SURFACELESS_MESA, EGL_DEFAULT_DISPLAY, nullptr);
  if (!eglInitialize(Display, nullptr, nullptr) || !eglBindAPI(EGL_OPENGL_API)) return 1;
  // The picture goes to a framebuffer object, so the config only has to
  // give a desktop OpenGL context.
  const EGLint Wanted[] = {EGL_SURFACE_TYPE, EGL_PBUFFER_BIT, EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_NONE};
  EGLConfig Config;
  EGLint Count = 0;
  if (!eglChooseConfig(Display, Wanted, &Config, 1, &Count) || Count < 1) return 1;
  const EGLint Compatibility[] = {EGL_CONTEXT_OPENGL_PROFILE_MASK, EGL_CONTEXT_OPENGL_COMPATIBILITY_PROFILE_BIT,
                                  EGL_NONE};
  EGLContext Context = eglCreateContext(Display, Config, EGL_NO_CONTEXT, Compatibility);
  if (!eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, Context)) return 1;
  GLuint Fb, Colour;
  glGenRenderbuffers(1, &Colour);
  glBindRenderbuffer(GL_RENDERBUFFER, Colour);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, W, H);
  glGenFramebuffers(1, &Fb);
  glBindFramebuffer(GL_FRAMEBUFFER, Fb);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, Colour);
  glViewport(0, 0, W, H);
  LoadSceneTransform();
  if (PaintScene() != GL_NO_ERROR) return 1;

  std::vector<png_byte> Pixels(static_cast<std::size_t>(W) * H * 3);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, W, H, GL_RGB, GL_UNSIGNED_BYTE, Pixels.data());
  std::vector<png_bytep> Rows(static_cast<std::size_t>(H));
  for (int Y = 0; Y < H; ++Y) Rows[static_cast<std::size_t>(Y)] = &Pixels[static_cast<std::size_t>(H - 1 - Y) * W * 3];

  std::FILE* File = std::fopen(Output.c_str(), "wb");
  if (File == nullptr) return 1;
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop Info = png_create_info_struct(Png);
  if (setjmp(png_jmpbuf(Png))) return 1;
  png_init_io(Png, File);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(W), static_cast<png_uint_32>(H), 8, PNG_COLOR_TYPE_RGB,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  png_write_image(Png, Rows.data());
  png_write_end(Png, nullptr);
  png_destroy_write_struct(&Png, &Info);
  if (std::fclose(File) != 0) return 1;
  eglMakeCurrent(Display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
  eglDestroyContext(Display, Context);
  eglTerminate(Display);
  return 0;
}
