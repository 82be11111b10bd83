// The window's icon is the installed icon: _NET_WM_ICON's items hold, size by
// size, exactly the pixels of the hicolor PNGs quarvel-snapshot drew, read
// back with libpng; and those PNGs show the emblem on a clear ground.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/icon.h"
#include "icon_oracle.h"

namespace {

TEST(MainIconProperty, HoldsTheHicolorPngOfEachWindowSize) {
  EXPECT_EQ(DifferenceFromPngs(MainIconProperty()), "");
  // The tables behind it, in the order the window offers them.
  std::vector<int> Sizes;
  for (const MainIconImage& Image : MainIconImages()) Sizes.push_back(Image.Size);
  EXPECT_EQ(Sizes, WindowIconSizes());
}

// The art itself at every size the window offers, 16 the hardest: the ring's
// black and the cylinders' red on a transparent square, with smooth edges.
class MainIconArt : public testing::TestWithParam<int> {};

TEST_P(MainIconArt, IsTheEmblemOnAClearGround) {
  const int Size = GetParam();
  const RgbaPng Png = ReadPngRgba(IconPngPath(Size));
  ASSERT_TRUE(Png.Ok) << Png.Error;
  ASSERT_EQ(Png.Width, Size);
  for (auto [X, Y] : {std::pair{0, 0}, {Size - 1, 0}, {0, Size - 1}, {Size - 1, Size - 1}})
    EXPECT_EQ(Png.At(X, Y)[3], 0) << "corner " << X << ", " << Y;
  // At 16 pixels the gaps between segments blur into most pixels, so the
  // ring is judged by its coverage and its mostly covered dark pixels.
  int Black = 0, Red = 0, Partial = 0, Coverage = 0;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X) {
      const std::uint8_t* P = Png.At(X, Y);
      Coverage += P[3];
      Black += P[3] >= 160 && P[0] < 40 && P[1] < 40 && P[2] < 40;
      Red += P[3] >= 192 && P[0] >= 192 && P[1] < 64 && P[2] < 64;
      Partial += P[3] > 0 && P[3] < 255;
    }
  EXPECT_GT(Coverage / 255, Size * Size * 2 / 5) << "the ring fills the square";
  EXPECT_GT(Black, Size * Size / 4) << "and it is black";
  EXPECT_GT(Red, 0) << "the cylinders show";
  EXPECT_GT(Partial, 0) << "smooth edges";
  // The centre of the ring is open.
  EXPECT_EQ(Png.At(Size / 2, Size / 2)[3], 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainIconArt, testing::ValuesIn(WindowIconSizes()));

}  // namespace
