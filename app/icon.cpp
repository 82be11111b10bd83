// Draws the main icon by sampling each pixel on a 4 by 4 grid: a sample is
// black inside a ring segment, red inside a dot, clear elsewhere, and the
// pixel takes their average. The geometry is in fractions of the icon size so
// that every size shows the same picture.
#include "app/icon.h"

#include <array>
#include <cmath>
#include <numbers>

namespace {

constexpr int kSegments = 13;
constexpr int kDots = 3;
constexpr int kGrid = 4;  // samples per pixel side

constexpr double kOuterRadius = 0.40;  // of the size
constexpr double kInnerRadius = 0.20;
constexpr double kDotRadius = 0.09;
constexpr double kGapWidth = 0.045;    // between segments, across

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kRed = 0xFF0000;

enum class Ink { None, Black, Red };

struct DotCentre {
  double X, Y;
};

// Centres of the dots at the top and a third of a turn either way (y down).
constexpr DotCentre kDotCentres[kDots] = {
    {0.0, -kOuterRadius},
    {kOuterRadius * std::numbers::sqrt3 / 2, kOuterRadius / 2},
    {-kOuterRadius * std::numbers::sqrt3 / 2, kOuterRadius / 2},
};

// Unit vectors along the boundary rays between segments, the first pointing
// straight up (y down), worked out once.
struct Ray {
  double X, Y;
};

const std::array<Ray, kSegments>& BoundaryRays() {
  static const std::array<Ray, kSegments> Rays = [] {
    std::array<Ray, kSegments> R{};
    for (int K = 0; K < kSegments; ++K) {
      const double Angle = 2 * std::numbers::pi * K / kSegments;
      R[K] = {std::sin(Angle), -std::cos(Angle)};
    }
    return R;
  }();
  return Rays;
}

// What covers point (X, Y), measured in sizes from the icon's centre, y down.
// Called for every sample of every size, so it does without square roots and
// angles: distances are compared squared, and a gap is a band along a ray.
Ink InkAt(double X, double Y) {
  const double Squared = X * X + Y * Y;
  if (Squared >= kInnerRadius * kInnerRadius && Squared <= kOuterRadius * kOuterRadius) {
    bool InGap = false;
    for (const Ray& R : BoundaryRays()) {
      const double Along = X * R.X + Y * R.Y;
      const double Across = X * R.Y - Y * R.X;
      InGap = InGap || (Along > 0 && std::abs(Across) < kGapWidth / 2);
    }
    if (!InGap) return Ink::Black;
  }
  // The dots stand on the rim, a third of a turn apart, the first at the top;
  // the ring is drawn over them.
  for (const auto& [DotX, DotY] : kDotCentres) {
    const double DX = X - DotX;
    const double DY = Y - DotY;
    if (DX * DX + DY * DY <= kDotRadius * kDotRadius) return Ink::Red;
  }
  return Ink::None;
}

}  // namespace

std::vector<std::uint32_t> DrawMainIcon(int Size) {
  std::vector<std::uint32_t> Pixels;
  if (Size <= 0) return Pixels;
  Pixels.reserve(static_cast<size_t>(Size) * Size);
  for (int Row = 0; Row < Size; ++Row)
    for (int Column = 0; Column < Size; ++Column) {
      int Black = 0, Red = 0;
      for (int SY = 0; SY < kGrid; ++SY)
        for (int SX = 0; SX < kGrid; ++SX) {
          const double X = (Column + (SX + 0.5) / kGrid) / Size - 0.5;
          const double Y = (Row + (SY + 0.5) / kGrid) / Size - 0.5;
          const Ink Sample = InkAt(X, Y);
          Black += Sample == Ink::Black;
          Red += Sample == Ink::Red;
        }
      const int Covered = Black + Red;
      if (Covered == 0) {
        Pixels.push_back(0);
        continue;
      }
      // The colour of the covered samples; the alpha says how many there are.
      auto Mix = [&](int Shift) {
        const std::uint32_t Sum = Black * ((kBlack >> Shift) & 0xFF) + Red * ((kRed >> Shift) & 0xFF);
        return (Sum + Covered / 2) / Covered;
      };
      const std::uint32_t Alpha = (255u * Covered + kGrid * kGrid / 2) / (kGrid * kGrid);
      Pixels.push_back(Alpha << 24 | Mix(16) << 16 | Mix(8) << 8 | Mix(0));
    }
  return Pixels;
}

std::vector<unsigned long> MainIconProperty() {
  // Drawn once per process: the picture never changes.
  static const std::vector<unsigned long> Property = [] {
    std::vector<unsigned long> Items;
    for (int Size : kMainIconSizes) {
      Items.push_back(static_cast<unsigned long>(Size));
      Items.push_back(static_cast<unsigned long>(Size));
      for (std::uint32_t Pixel : DrawMainIcon(Size)) Items.push_back(Pixel);
    }
    return Items;
  }();
  return Property;
}
