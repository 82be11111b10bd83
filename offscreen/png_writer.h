// WritePng: an RgbImage as an 8-bit RGB PNG file, through libpng.
//
// Needs from the caller: an image whose Rgb holds Width * Height * 3 bytes.
// Does not: create directories, or leave a partial file behind on failure.
#pragma once

#include <string>

#include "offscreen/image.h"

// True when the whole file was written; otherwise false with Error set to one
// line naming the file and the cause.
bool WritePng(const std::string& Path, const RgbImage& Image, std::string& Error);
