// The picture an offscreen context reads back and a PNG file holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Eight-bit RGB pixels, the top row first (as an image file holds them).
struct RgbImage {
  struct Pixel {
    std::uint8_t R, G, B;
    bool operator==(const Pixel&) const = default;
  };

  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgb;  // Width * Height * 3 bytes

  Pixel At(int X, int Y) const {
    const std::size_t I = (static_cast<std::size_t>(Y) * Width + X) * 3;
    return {Rgb[I], Rgb[I + 1], Rgb[I + 2]};
  }
};
