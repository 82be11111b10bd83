// PngStream and WritePng through libpng's write API. libpng reports errors by
// longjmp: every function that calls setjmp below owns nothing with a
// destructor, and the message comes back through a plain array.
//
// The Up filter with zlib's run-length strategy: the pictures are wide runs
// of one colour, each row mostly the row above, so Up leaves long runs of
// zeros that run-length coding packs about as small as libpng's default
// adaptive filters with the full deflate search, at a fraction of the time.
//
// Needs from the caller: see png_writer.h. Does not: write text chunks, gamma
// or a time stamp (the same picture gives the same bytes).
#include "offscreen/png_writer.h"

#include <zlib.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace {

void OnPngError(png_structp Png, png_const_charp Message) {
  auto* Text = static_cast<char*>(png_get_error_ptr(Png));
  std::snprintf(Text, 256, "%s", Message);
  png_longjmp(Png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

void OnWrite(png_structp Png, png_bytep Data, png_size_t Size) {
  auto* Out = static_cast<PngStream::Sink*>(png_get_io_ptr(Png));
  if (!(*Out)(Data, Size)) png_error(Png, "write failed");
}

void OnFlush(png_structp) {}

bool BeginPng(png_structp Png, png_infop Info, PngStream::Sink* Out, int Width, int Height, bool Alpha) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_set_write_fn(Png, Out, OnWrite, OnFlush);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               Alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_filter(Png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
  png_set_compression_strategy(Png, Z_RLE);
  png_write_info(Png, Info);
  return true;
}

bool WritePngRow(png_structp Png, const std::uint8_t* Row) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_write_row(Png, const_cast<png_bytep>(Row));
  return true;
}

bool EndPng(png_structp Png) {
  if (setjmp(png_jmpbuf(Png))) return false;
  png_write_end(Png, nullptr);
  return true;
}

}  // namespace

PngStream::~PngStream() {
  if (Png_ != nullptr) png_destroy_write_struct(&Png_, &Info_);
}

bool PngStream::Failed() {
  if (Error_.empty()) Error_ = std::string("PNG: ") + PngText_;
  return false;
}

bool PngStream::Begin(Sink Out, int Width, int Height, bool Alpha) {
  Out_ = std::move(Out);
  Png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, PngText_, OnPngError, OnPngWarning);
  if (Png_ != nullptr) Info_ = png_create_info_struct(Png_);
  if (Png_ == nullptr || Info_ == nullptr) {
    Error_ = "PNG: out of memory";
    return false;
  }
  return BeginPng(Png_, Info_, &Out_, Width, Height, Alpha) || Failed();
}

bool PngStream::WriteRow(const std::uint8_t* Row) { return WritePngRow(Png_, Row) || Failed(); }

bool PngStream::End() { return EndPng(Png_) || Failed(); }

bool WritePng(const std::string& Path, const RgbImage& Image, std::string& Error) {
  const std::size_t RowBytes = static_cast<std::size_t>(Image.Width) * 3;
  if (Image.Width < 1 || Image.Height < 1 || Image.Rgb.size() != RowBytes * static_cast<std::size_t>(Image.Height)) {
    Error = "cannot write " + Path + ": the image is empty or malformed";
    return false;
  }
  std::FILE* File = std::fopen(Path.c_str(), "wb");
  if (File == nullptr) {
    Error = "cannot write " + Path + ": " + std::strerror(errno);
    return false;
  }
  int WriteError = 0;
  bool Written = false;
  {
    PngStream Png;
    auto ToFile = [&](const void* Data, std::size_t Size) {
      if (std::fwrite(Data, 1, Size, File) == Size) return true;
      WriteError = errno;
      return false;
    };
    Written = Png.Begin(ToFile, Image.Width, Image.Height, false);
    for (int Y = 0; Written && Y < Image.Height; ++Y)
      Written = Png.WriteRow(Image.Rgb.data() + static_cast<std::size_t>(Y) * RowBytes);
    Written = Written && Png.End();
    if (!Written && WriteError == 0) Error = "cannot write " + Path + ": " + Png.Error();
  }
  // A full disk often shows only when the buffered tail is written out.
  if (std::fflush(File) != 0 && WriteError == 0 && Written) WriteError = errno;
  if (std::fclose(File) != 0 && WriteError == 0 && Written) WriteError = errno;
  if (Written && WriteError == 0) return true;
  std::remove(Path.c_str());
  if (WriteError != 0) Error = "cannot write " + Path + ": " + std::strerror(WriteError);
  return false;
}
