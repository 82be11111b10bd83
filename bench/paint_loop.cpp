// quarvel-paint-loop [--paints=N]: paints the scene N times (default 20) on an
// offscreen Mesa context, after two paints that warm the driver up, so that
// a profiler can count what the measured paints cost. The measured paints
// run inside quarvel_measured_paints, a name callgrind can switch its
// collection on (--toggle-collect).
//
// Needs: Mesa's surfaceless EGL. Does not: time anything itself.
#include <GL/gl.h>

#include <climits>
#include <cstdio>

#include "harness/options.h"
#include "offscreen/egl_context.h"
#include "render/scene.h"

extern "C" [[gnu::noinline]] GLenum quarvel_measured_paints(int N) {
  GLenum Code = GL_NO_ERROR;
  for (int I = 0; I < N; ++I) {
    Code |= PaintScene();
    glFinish();
  }
  return Code;
}

int main(int argc, char** argv) {
  int N = 20;
  if (!TakeOptions(argc, argv, {NumberOption("--paints", N, 1, INT_MAX)})) {
    std::fprintf(stderr, "usage: quarvel-paint-loop [--paints=N]\n");
    return 2;
  }
  OffscreenContext Context;
  if (!Context.Create(200, 224)) {
    std::fprintf(stderr, "quarvel-paint-loop: %s\n", Context.Error().c_str());
    return 1;
  }
  LoadSceneTransform();
  for (int I = 0; I < 2; ++I) {
    PaintScene();
    glFinish();
  }
  if (quarvel_measured_paints(N) != GL_NO_ERROR) {
    std::fprintf(stderr, "quarvel-paint-loop: a paint raised a GL error\n");
    return 1;
  }
  std::printf("%d paints\n", N);
  return 0;
}
