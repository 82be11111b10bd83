// The main icon: a ring of black segments round a clear centre, red dots at
// the rim, antialiased edges, and the _NET_WM_ICON layout.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <numbers>
#include <vector>

#include "app/icon.h"

namespace {

std::uint32_t Alpha(std::uint32_t P) { return P >> 24; }
std::uint32_t Rgb(std::uint32_t P) { return P & 0xFFFFFF; }

class MainIcon : public testing::TestWithParam<int> {};

TEST_P(MainIcon, ShowsTheRingTheDotsAndAClearCentre) {
  const int Size = GetParam();
  const std::vector<std::uint32_t> Pixels = DrawMainIcon(Size);
  ASSERT_EQ(Pixels.size(), static_cast<size_t>(Size * Size));
  auto At = [&](double FX, double FY) {
    return Pixels[static_cast<size_t>(FY * Size) * Size + static_cast<size_t>(FX * Size)];
  };
  EXPECT_EQ(At(0.5, 0.5), 0u) << "the centre is open";
  EXPECT_EQ(At(0.02, 0.02), 0u) << "the corners are clear";
  // Mid-ring, in the middle of a segment (half a segment past the top ray).
  const double Half = std::numbers::pi / 13;
  const double Mid = 0.30;
  const std::uint32_t Ring = At(0.5 + Mid * std::sin(Half), 0.5 - Mid * std::cos(Half));
  EXPECT_GE(Alpha(Ring), 192u);
  EXPECT_EQ(Rgb(Ring), 0x000000u);

  // Mostly covered pixels count: at 16 pixels few are covered whole.
  int Red = 0, Black = 0, Partial = 0;
  for (std::uint32_t P : Pixels) {
    Red += Alpha(P) >= 128 && (P >> 16 & 0xFF) >= 128 && (P & 0xFFFF) == 0;
    Black += Alpha(P) >= 128 && Rgb(P) == 0x000000;
    Partial += Alpha(P) > 0 && Alpha(P) < 255;
  }
  EXPECT_GT(Red, 0) << "red dots";
  EXPECT_GT(Black, Size * Size / 8) << "a ring, not a sketch";
  EXPECT_GT(Partial, 0) << "antialiased edges";
}

TEST_P(MainIcon, IsMirroredAboutTheVerticalAxis) {
  // The first gap and the first dot are at the top, so the picture is
  // symmetric left to right up to sampling.
  const int Size = GetParam();
  const std::vector<std::uint32_t> Pixels = DrawMainIcon(Size);
  int Differ = 0;
  for (int Y = 0; Y < Size; ++Y)
    for (int X = 0; X < Size; ++X)
      Differ += Alpha(Pixels[Y * Size + X]) / 64 != Alpha(Pixels[Y * Size + Size - 1 - X]) / 64;
  EXPECT_LT(Differ, Size * Size / 50);
}

INSTANTIATE_TEST_SUITE_P(Sizes, MainIcon, testing::ValuesIn(kMainIconSizes));

TEST(MainIconProperty, HoldsEachSizeAsWidthHeightAndPixels) {
  const std::vector<unsigned long> Property = MainIconProperty();
  size_t At = 0;
  for (int Size : kMainIconSizes) {
    ASSERT_LT(At + 2, Property.size());
    EXPECT_EQ(Property[At], static_cast<unsigned long>(Size));
    EXPECT_EQ(Property[At + 1], static_cast<unsigned long>(Size));
    const std::vector<std::uint32_t> Pixels = DrawMainIcon(Size);
    for (size_t I = 0; I < Pixels.size(); ++I)
      ASSERT_EQ(Property[At + 2 + I], Pixels[I]) << "size " << Size << " pixel " << I;
    At += 2 + Pixels.size();
  }
  EXPECT_EQ(At, Property.size());
}

}  // namespace
