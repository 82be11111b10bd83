// The replay limit on real Mesa: the stream recorded from the scene code at
// build time, replayed by the bare loop, draws exactly the picture the paint
// itself draws. Otherwise the paint benchmark would compare unlike work.
//
// Needs: Mesa's surfaceless EGL and the recorded stream (QUARVEL_PAINT_STREAM).
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/paint_stream.h"
#include "offscreen/egl_context.h"
#include "render/scene.h"

namespace {

RgbImage DrawOver(OffscreenContext& Context, float R, float G, float B, bool Replay,
                  const std::vector<GlOp>& Stream, unsigned& Code) {
  // A different background before each, so that a stream that drew nothing
  // (or forgot the clear) cannot pass.
  glClearColor(R, G, B, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  Code = Replay ? ReplayPaintStream(Stream) : PaintScene();
  return Context.ReadPixels();
}

TEST(ReplayLimit, RecordedStreamDrawsWhatThePaintDraws) {
  std::vector<GlOp> Stream;
  std::string Error;
  ASSERT_TRUE(LoadPaintStream(QUARVEL_PAINT_STREAM, Stream, Error)) << Error;
  ASSERT_FALSE(Stream.empty());
  EXPECT_EQ(Stream.back().Code, GlOpCode::GetError) << "a paint ends by reading the error flag";

  OffscreenContext Context;
  ASSERT_TRUE(Context.Create(200, 224)) << Context.Error();
  LoadSceneTransform();
  unsigned PaintCode = 1, ReplayCode = 1;
  const RgbImage Painted = DrawOver(Context, 0, 0, 1, false, Stream, PaintCode);
  const RgbImage Replayed = DrawOver(Context, 0, 1, 0, true, Stream, ReplayCode);
  EXPECT_EQ(PaintCode, static_cast<unsigned>(GL_NO_ERROR));
  EXPECT_EQ(ReplayCode, static_cast<unsigned>(GL_NO_ERROR));

  int White = 0, Red = 0, Black = 0, Different = 0;
  for (int Y = 0; Y < Painted.Height; ++Y) {
    for (int X = 0; X < Painted.Width; ++X) {
      const RgbImage::Pixel P = Painted.At(X, Y);
      if (!(P == Replayed.At(X, Y))) ++Different;
      White += P == RgbImage::Pixel{255, 255, 255};
      Red += P == RgbImage::Pixel{255, 0, 0};
      Black += P == RgbImage::Pixel{0, 0, 0};
    }
  }
  EXPECT_EQ(Different, 0);
  // The picture itself: a white ground with black shapes and red dots.
  EXPECT_GT(White, Painted.Width * Painted.Height / 2);
  EXPECT_GT(Black, 1000);
  EXPECT_GT(Red, 20);
}

}  // namespace
