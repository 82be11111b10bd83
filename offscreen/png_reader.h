// ReadPng: a PNG file's pixels as 8-bit RGB, through libpng's own reader, for
// tests that check what quarvel-snapshot writes or what a screenshot shows.
//
// Needs from the caller: a path. Does not: keep gamma or 16-bit precision, or
// alpha except in ReadPngRgba; it reports what the file held so a test can insist on 8-bit RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "offscreen/image.h"

struct PngFile {
  bool Ok = false;
  std::string Error;         // libpng's reason when not Ok
  bool EightBitRgb = false;  // the file itself is 8-bit RGB without alpha
  RgbImage Image;            // converted to 8-bit RGB whatever the file held
};

PngFile ReadPng(const std::string& Path);

// The same file as 8-bit RGBA (alpha 255 where the file has none).
struct RgbaPng {
  bool Ok = false;
  std::string Error;
  bool HasAlpha = false;  // the file itself carries alpha
  int Width = 0;
  int Height = 0;
  std::vector<std::uint8_t> Rgba;
  const std::uint8_t* At(int X, int Y) const { return &Rgba[(static_cast<std::size_t>(Y) * Width + X) * 4]; }
};

RgbaPng ReadPngRgba(const std::string& Path);
