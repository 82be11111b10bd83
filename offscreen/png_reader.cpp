// ReadPng through libpng's simplified read API, which converts any PNG to
// the 8-bit RGB asked for.
//
// Needs from the caller: see png_reader.h. Does not: keep the file open.
#include "offscreen/png_reader.h"

#include <png.h>

#include <cstring>

PngFile ReadPng(const std::string& Path) {
  PngFile File;
  png_image Png;
  std::memset(&Png, 0, sizeof Png);
  Png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&Png, Path.c_str())) {
    File.Error = Png.message;
    return File;
  }
  File.EightBitRgb = Png.format == PNG_FORMAT_RGB;
  Png.format = PNG_FORMAT_RGB;
  File.Image.Width = static_cast<int>(Png.width);
  File.Image.Height = static_cast<int>(Png.height);
  File.Image.Rgb.resize(PNG_IMAGE_SIZE(Png));
  if (!png_image_finish_read(&Png, nullptr, File.Image.Rgb.data(), 0, nullptr)) {
    File.Error = Png.message;
    png_image_free(&Png);
    return File;
  }
  File.Ok = true;
  return File;
}
