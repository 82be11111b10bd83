// The stop icon's pixels: a red disc with a white diagonal cross, smooth at
// its edges, on the colour behind it.
#include "platform/framework/stop_icon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

namespace {

constexpr std::uint32_t Grey = 0xF0F0F0;

int Red(std::uint32_t C) { return static_cast<int>(C >> 16 & 0xFF); }
int Green(std::uint32_t C) { return static_cast<int>(C >> 8 & 0xFF); }
int Blue(std::uint32_t C) { return static_cast<int>(C & 0xFF); }

bool IsStrongRed(std::uint32_t C) { return Red(C) > 150 && Green(C) < 80 && Blue(C) < 80; }

TEST(StopIcon, IsARedDiscWithAWhiteCrossOnTheBackground) {
  for (const int Size : {16, 32, 48}) {
    SCOPED_TRACE(Size);
    const auto Pixels = RenderStopIcon(Size, Grey);
    ASSERT_EQ(Pixels.size(), static_cast<std::size_t>(Size * Size));
    const auto At = [&](int X, int Y) { return Pixels[static_cast<std::size_t>(Y * Size + X)]; };
    const int Last = Size - 1;
    const int Mid = Size / 2;

    // Outside the disc: the corners show the background untouched.
    for (const auto& [X, Y] : {std::pair{0, 0}, {Last, 0}, {0, Last}, {Last, Last}}) {
      EXPECT_EQ(At(X, Y), Grey) << X << "," << Y;
    }
    // The cross meets in the middle and runs along both diagonals.
    const int K = Size / 10;
    EXPECT_EQ(At(Mid, Mid), StopIconCross);
    EXPECT_EQ(At(Mid - 1 - K, Mid - 1 - K), StopIconCross);
    EXPECT_EQ(At(Mid + K, Mid - 1 - K), StopIconCross);
    EXPECT_EQ(At(Mid - 1 - K, Mid + K), StopIconCross);
    // Between the arms, on the axes, the disc is red.
    for (const auto& [X, Y] : {std::pair{Mid, Size / 8}, {Size / 8, Mid}, {Mid, Last - Size / 8},
                               {Last - Size / 8, Mid}}) {
      EXPECT_TRUE(IsStrongRed(At(X, Y))) << X << "," << Y << " " << std::hex << At(X, Y);
    }
  }
}

TEST(StopIcon, IsSymmetricAndSmoothAtItsEdges) {
  constexpr int Size = 32;
  const auto Pixels = RenderStopIcon(Size, Grey);
  const auto At = [&](int X, int Y) { return Pixels[static_cast<std::size_t>(Y * Size + X)]; };
  int Blended = 0;
  for (int Y = 0; Y < Size; ++Y) {
    for (int X = 0; X < Size; ++X) {
      EXPECT_EQ(At(X, Y), At(Size - 1 - X, Y)) << X << "," << Y;
      EXPECT_EQ(At(X, Y), At(Y, X)) << X << "," << Y;
      const std::uint32_t C = At(X, Y);
      if (C != Grey && C != StopIconCross && C != StopIconRed && C != StopIconRim) ++Blended;
    }
  }
  // Antialiasing leaves a ring of mixed pixels around the disc and the cross.
  EXPECT_GT(Blended, 2 * Size);
}

TEST(StopIcon, BlendsItsEdgeIntoAnyBackground) {
  const auto OnBlack = RenderStopIcon(32, 0x000000);
  const auto OnGrey = RenderStopIcon(32, Grey);
  EXPECT_EQ(OnBlack[0], 0x000000u);
  // A pixel on the disc's edge is darker on black than on grey; one deep
  // inside is the same on both.
  const std::size_t Edge = 16;  // top row, middle: half covered by the disc
  EXPECT_LT(Green(OnBlack[Edge]), Green(OnGrey[Edge]));
  const std::size_t Inside = 5 * 32 + 16;
  EXPECT_EQ(OnBlack[Inside], OnGrey[Inside]);
}

TEST(StopIcon, EmptyForNoSize) {
  EXPECT_TRUE(RenderStopIcon(0, Grey).empty());
  EXPECT_TRUE(RenderStopIcon(-3, Grey).empty());
}

}  // namespace
