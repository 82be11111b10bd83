// PngStream: an 8-bit RGB or RGBA PNG written row by row into an OutputFile,
// so no whole picture is ever held in memory.
//
// Needs from the caller: Begin, then exactly Height rows, top row first, then
// End. Does not: open, commit or remove files (OutputFile does), or convert
// pixels.
#pragma once

#include <png.h>

#include <cstdint>
#include <string>

#include "tools/snapshot/output_file.h"

class PngStream {
 public:
  PngStream() = default;
  ~PngStream();
  PngStream(const PngStream&) = delete;
  PngStream& operator=(const PngStream&) = delete;

  // Each false return leaves Error() set to one line: the output's write
  // error when there was one, else libpng's reason.
  bool Begin(OutputFile& Out, int Width, int Height, bool Alpha);
  bool WriteRow(const std::uint8_t* Row);
  bool End();

  const std::string& Error() const { return Error_; }

 private:
  bool Failed();

  OutputFile* Out_ = nullptr;
  png_structp Png_ = nullptr;
  png_infop Info_ = nullptr;
  char PngText_[256] = {};
  std::string Error_;
};
