// PNG files of pictures, through libpng: PngStream writes an 8-bit RGB or
// RGBA PNG row by row into any byte sink, so no whole picture need be held
// in memory; WritePng writes a whole RgbImage to a file with it.
//
// Needs from the caller: for PngStream, Begin, then exactly Height rows, top
// row first, then End. Does not: convert pixels, or (PngStream) open,
// commit or remove files: the sink's owner does.
#pragma once

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "offscreen/image.h"

class PngStream {
 public:
  // Takes Size bytes; false when they could not be written (its owner knows
  // why).
  using Sink = std::function<bool(const void* Data, std::size_t Size)>;

  PngStream() = default;
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // Each false return leaves Error() set to one line: "write failed" when
  // the sink refused, else libpng's reason.
  bool Begin(Sink Out, int Width, int Height, bool Alpha);
  bool WriteRow(const std::uint8_t* Row);
  bool End();

  const std::string& Error() const { return Error_; }

 private:
  bool Failed();

  Sink Out_;
  png_structp Png_ = nullptr;
  png_infop Info_ = nullptr;
  char PngText_[256] = {};
  std::string Error_;
};

// True when the whole file was written; otherwise false with Error set to one
// line naming the file and the cause. Does not: create directories, or leave
// a partial file behind on failure.
bool WritePng(const std::string& Path, const RgbImage& Image, std::string& Error);
