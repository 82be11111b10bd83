// The stop icon's pixels; see stop_icon.h.
#include "platform/framework/stop_icon.h"

#include <algorithm>
#include <cmath>

namespace {

// 4 x 4 samples per pixel smooth the disc's edge and the cross's slopes.
constexpr int SamplesPerSide = 4;

// What one sample point shows, in icon units (0 to Size on each axis).
std::uint32_t SampleColour(double X, double Y, double Size, std::uint32_t Background) {
  const double Centre = Size / 2;
  const double DX = X - Centre;
  const double DY = Y - Centre;
  const double Radius = Size / 2 - 0.5;
  const double Distance = std::hypot(DX, DY);
  if (Distance > Radius) return Background;

  // Two bars along the diagonals, each as thick as a ninth of the icon,
  // reaching a little over halfway to the rim.
  const double HalfThickness = Size / 18;
  const double HalfLength = Radius * 0.52;
  const auto OnBar = [&](double Along, double Across) {
    return std::abs(Across) <= HalfThickness && std::abs(Along) <= HalfLength;
  };
  constexpr double InvSqrt2 = 0.70710678118654752440;
  const double U = (DX + DY) * InvSqrt2;
  const double V = (DX - DY) * InvSqrt2;
  if (OnBar(U, V) || OnBar(V, U)) return StopIconCross;

  const double RimWidth = std::max(1.0, Size / 32);
  return Distance > Radius - RimWidth ? StopIconRim : StopIconRed;
}

}  // namespace

std::vector<std::uint32_t> RenderStopIcon(int Size, std::uint32_t Background) {
  const int N = std::max(Size, 0);
  std::vector<std::uint32_t> Pixels(static_cast<std::size_t>(N) * N);
  constexpr int Samples = SamplesPerSide * SamplesPerSide;
  for (int Row = 0; Row < N; ++Row) {
    for (int Column = 0; Column < N; ++Column) {
      unsigned R = 0, G = 0, B = 0;
      for (int SY = 0; SY < SamplesPerSide; ++SY) {
        for (int SX = 0; SX < SamplesPerSide; ++SX) {
          const std::uint32_t C =
              SampleColour(Column + (SX + 0.5) / SamplesPerSide, Row + (SY + 0.5) / SamplesPerSide,
                           N, Background);
          R += (C >> 16) & 0xFF;
          G += (C >> 8) & 0xFF;
          B += C & 0xFF;
        }
      }
      Pixels[static_cast<std::size_t>(Row) * N + Column] =
          ((R + Samples / 2) / Samples) << 16 | ((G + Samples / 2) / Samples) << 8 |
          ((B + Samples / 2) / Samples);
    }
  }
  return Pixels;
}
