// The scene transform as real Mesa applies it: points sent through
// LoadSceneTransform in feedback mode come back at the window position and
// depth that the geometry gives (a 10 degree turn about x, then the box x 0
// to 200, y -200 to 0, depth -7000 to 7000, greater depth nearer), and
// points beyond the box in depth are clipped away. The pixels that follow
// from x and y: scene_pixels_test; the depth shows in no pixel, as nothing
// tests depth, so it is looked at here.
//
// Needs: Mesa's surfaceless EGL. Does not: draw anything.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "offscreen/egl_context.h"
#include "render/scene.h"

namespace {

// A point given where it lands after the turn (x, height H, depth D), with
// the scene point that turns into it worked out by turning back.
struct Turned {
  double X, H, D;
};

struct ScenePoint {
  double X, Y, Z;
};

ScenePoint TurnedBack(Turned P) {
  const double A = 10 * std::numbers::pi / 180;
  return {P.X, P.H * std::cos(A) + P.D * std::sin(A), -P.H * std::sin(A) + P.D * std::cos(A)};
}

struct Seen {
  bool Kept = false;
  double X = 0, Y = 0, Depth = 0;  // window coordinates: y up, depth 0 to 1
};

// The point sent alone in feedback mode; not kept when clipping drops it.
Seen Feedback(ScenePoint P) {
  std::vector<GLfloat> Buffer(16);
  glFeedbackBuffer(static_cast<GLsizei>(Buffer.size()), GL_3D, Buffer.data());
  glRenderMode(GL_FEEDBACK);
  glBegin(GL_POINTS);
  glVertex3d(P.X, P.Y, P.Z);
  glEnd();
  const GLint Count = glRenderMode(GL_RENDER);
  Seen S;
  if (Count >= 4 && Buffer[0] == GL_POINT_TOKEN) S = {true, Buffer[1], Buffer[2], Buffer[3]};
  return S;
}

TEST(SceneTransform, PutsPointsWhereTheTurnAndTheBoxSay) {
  constexpr int kWidth = 400, kHeight = 300;
  OffscreenContext Context;
  ASSERT_TRUE(Context.Create(kWidth, kHeight)) << Context.Error();
  LoadSceneTransform();

  struct Case {
    const char* What;
    Turned At;
    bool Kept;
  };
  const Case Cases[] = {
      {"top-left corner", {0, 0, 0}, true},
      {"bottom-right corner", {200, -200, 0}, true},
      {"middle", {100, -100, 20}, true},
      {"off centre", {37.5, -151.25, -300}, true},
      {"near the far end of the depth", {50, -50, -6990}, true},
      {"near the near end of the depth", {150, -150, 6990}, true},
      {"beyond the far end", {50, -50, -7010}, false},
      {"beyond the near end", {150, -150, 7010}, false},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.What);
    const Seen S = Feedback(TurnedBack(C.At));
    ASSERT_EQ(S.Kept, C.Kept);
    if (!C.Kept) continue;
    EXPECT_NEAR(S.X, C.At.X / 200 * kWidth, 0.01);
    EXPECT_NEAR(S.Y, (C.At.H + 200) / 200 * kHeight, 0.01);
    EXPECT_NEAR(S.Depth, (1 - C.At.D / 7000) / 2, 1e-5);
  }
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

}  // namespace
