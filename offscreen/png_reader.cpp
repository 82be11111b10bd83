// ReadPng through libpng's simplified read API, which converts any PNG to
// the 8-bit RGB asked for.
//
// Needs from the caller: see png_reader.h. Does not: keep the file open.
#include "offscreen/png_reader.h"

#include <png.h>

#include <cstring>

namespace {

// Reads Path converted to Format into Bytes; the file's own format in Had.
bool ReadAs(const std::string& Path, png_uint_32 Format, std::vector<std::uint8_t>& Bytes, int& Width, int& Height,
            png_uint_32& Had, std::string& Error) {
  png_image Png;
  std::memset(&Png, 0, sizeof Png);
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Png, Path.c_str())) {
    Error = Png.message;
    return false;
  }
  Had = Png.format;
  Png.format = Format;
  Width = static_cast<int>(Png.width);
  Height = static_cast<int>(Png.height);
  Bytes.resize(PNG_IMAGE_SIZE(Png));
  if (!png_image_finish_read(&Png, nullptr, Bytes.data(), 0, nullptr)) {
    Error = Png.message;
    png_image_free(&Png);
    return false;
  }
  return true;
}

}  // namespace

PngFile ReadPng(const std::string& Path) {
  PngFile File;
  png_uint_32 Had = 0;
  File.Ok = ReadAs(Path, PNG_FORMAT_RGB, File.Image.Rgb, File.Image.Width, File.Image.Height, Had, File.Error);
  File.EightBitRgb = File.Ok && Had == PNG_FORMAT_RGB;
  return File;
}

RgbaPng ReadPngRgba(const std::string& Path) {
  RgbaPng File;
  png_uint_32 Had = 0;
  File.Ok = ReadAs(Path, PNG_FORMAT_RGBA, File.Rgba, File.Width, File.Height, Had, File.Error);
  File.HasAlpha = File.Ok && (Had & PNG_FORMAT_FLAG_ALPHA) != 0;
  return File;
}
