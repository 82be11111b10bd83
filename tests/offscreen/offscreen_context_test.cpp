// OffscreenContext on real Mesa: the framebuffer it gives, the viewport over
// it, the orientation of what ReadPixels returns, and its refusals.
//
// Needs: Mesa's surfaceless EGL. Does not: draw the scene.
#include "offscreen/egl_context.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>

namespace {

TEST(OffscreenContext, GivesTheSizeAskedForWithTheViewportOverIt) {
  // 4097 is past what an EGL pbuffer could hold here.
  const std::pair<int, int> Sizes[] = {{1, 1}, {3, 5}, {200, 224}, {4097, 2}};
  for (const auto& [W, H] : Sizes) {
    OffscreenContext Context;
    ASSERT_TRUE(Context.Create(W, H)) << W << "x" << H << ": " << Context.Error();
    EXPECT_TRUE(Context.Error().empty());
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    GLint Viewport[4] = {-1, -1, -1, -1};
    glGetIntegerv(GL_VIEWPORT, Viewport);
    EXPECT_EQ(Viewport[0], 0);
    EXPECT_EQ(Viewport[1], 0);
    EXPECT_EQ(Viewport[2], W);
    EXPECT_EQ(Viewport[3], H);
    GLint Red = 0, Green = 0, Blue = 0, Depth = 0;
    glGetIntegerv(GL_RED_BITS, &Red);
    glGetIntegerv(GL_GREEN_BITS, &Green);
    glGetIntegerv(GL_BLUE_BITS, &Blue);
    glGetIntegerv(GL_DEPTH_BITS, &Depth);
    EXPECT_EQ(Red, 8);
    EXPECT_EQ(Green, 8);
    EXPECT_EQ(Blue, 8);
    EXPECT_EQ(Depth, 0);  // the scene never depth-tests
    const RgbImage Image = Context.ReadPixels();
    EXPECT_EQ(Image.Width, W);
    EXPECT_EQ(Image.Height, H);
    EXPECT_EQ(Image.Rgb.size(), static_cast<std::size_t>(W) * H * 3);
  }
}

// A new context has the identity transform, so a quad over the upper-left
// quarter of clip space is the upper-left quarter of the picture; the image
// starts with the top row.
TEST(OffscreenContext, ReadPixelsPutsTheTopRowFirst) {
  constexpr int W = 40, H = 30;
  OffscreenContext Context;
  ASSERT_TRUE(Context.Create(W, H)) << Context.Error();
  glClearColor(1, 1, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  glColor3f(1, 0, 0);
  glBegin(GL_QUADS);
  glVertex2f(-1, 0);
  glVertex2f(0, 0);
  glVertex2f(0, 1);
  glVertex2f(-1, 1);
  glEnd();
  const RgbImage Image = Context.ReadPixels();
  ASSERT_EQ(Image.Width, W);
  const RgbImage::Pixel Red{255, 0, 0}, White{255, 255, 255};
  for (int Y = 0; Y < H; ++Y) {
    for (int X = 0; X < W; ++X) {
      const bool UpperLeft = X < W / 2 && Y < H / 2;
      ASSERT_EQ(Image.At(X, Y), UpperLeft ? Red : White) << "at (" << X << ", " << Y << ")";
    }
  }
}

TEST(OffscreenContext, RefusesSizesOutsideTheFramebufferLimits) {
  const std::pair<int, int> Sizes[] = {
      {0, 10}, {10, 0}, {-1, 5}, {OffscreenContext::kMaxSide + 1, 1}, {1, OffscreenContext::kMaxSide + 1}};
  for (const auto& [W, H] : Sizes) {
    OffscreenContext Context;
    EXPECT_FALSE(Context.Create(W, H)) << W << "x" << H;
    EXPECT_FALSE(Context.Ready());
    EXPECT_NE(Context.Error().find(std::to_string(W) + "x" + std::to_string(H)), std::string::npos)
        << Context.Error();
    EXPECT_TRUE(Context.ReadPixels().Rgb.empty());
  }
}

TEST(OffscreenContext, CanBeMadeAgainAfterDestroyAndAfterAFailure) {
  OffscreenContext Context;
  ASSERT_TRUE(Context.Create(8, 6)) << Context.Error();
  Context.Destroy();
  EXPECT_FALSE(Context.Ready());
  EXPECT_TRUE(Context.ReadPixels().Rgb.empty());
  EXPECT_FALSE(Context.Create(0, 6));
  ASSERT_TRUE(Context.Create(5, 7)) << Context.Error();
  EXPECT_TRUE(Context.Error().empty());
  const RgbImage Image = Context.ReadPixels();
  EXPECT_EQ(Image.Width, 5);
  EXPECT_EQ(Image.Height, 7);
}

}  // namespace
