// ReadPng: a PNG file's pixels as 8-bit RGB, through libpng's own reader, for
// tests that check what quarvel-snapshot writes or what a screenshot shows.
//
// Needs from the caller: a path. Does not: keep alpha, gamma or 16-bit
// precision; it reports what the file held so a test can insist on 8-bit RGB.
#pragma once

#include <string>

#include "offscreen/image.h"

struct PngFile {
  bool Ok = false;
  std::string Error;         // libpng's reason when not Ok
  bool EightBitRgb = false;  // the file itself is 8-bit RGB without alpha
  RgbImage Image;            // converted to 8-bit RGB whatever the file held
};

PngFile ReadPng(const std::string& Path);
