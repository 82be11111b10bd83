// WritePng through libpng's write API, with its longjmp error path kept to
// one function that owns nothing with a destructor.
//
// Needs from the caller: see png_writer.h. Does not: write to a temporary
// name first; a failed write removes what it left.
#include "offscreen/png_writer.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// libpng reports through longjmp: keep everything with a destructor outside
// the function that calls setjmp, and hand the text back through this.
struct ErrorSink {
  char Text[256];
};

void OnPngError(png_structp Png, png_const_charp Message) {
  auto* Sink = static_cast<ErrorSink*>(png_get_error_ptr(Png));
  std::snprintf(Sink->Text, sizeof Sink->Text, "%s", Message);
  png_longjmp(Png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// 0 on success, otherwise an errno value, or -1 with Sink holding libpng's
// text.
int Encode(std::FILE* File, int Width, int Height, png_bytep* Rows, ErrorSink* Sink) {
  png_structp Png = png_create_write_struct(PNG_LIBPNG_VER_STRING, Sink, OnPngError, OnPngWarning);
  if (Png == nullptr) return ENOMEM;
  png_infop Info = png_create_info_struct(Png);
  if (Info == nullptr) {
    png_destroy_write_struct(&Png, nullptr);
    return ENOMEM;
  }
  if (setjmp(png_jmpbuf(Png))) {
    png_destroy_write_struct(&Png, &Info);
    return -1;
  }
  png_init_io(Png, File);
  png_set_IHDR(Png, Info, static_cast<png_uint_32>(Width), static_cast<png_uint_32>(Height), 8,
               PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(Png, Info);
  png_write_image(Png, Rows);
  png_write_end(Png, nullptr);
  png_destroy_write_struct(&Png, &Info);
  return 0;
}

}  // namespace

bool WritePng(const std::string& Path, const RgbImage& Image, std::string& Error) {
  const std::size_t RowBytes = static_cast<std::size_t>(Image.Width) * 3;
  if (Image.Width < 1 || Image.Height < 1 || Image.Rgb.size() != RowBytes * static_cast<std::size_t>(Image.Height)) {
    Error = "cannot write " + Path + ": the image is empty or malformed";
    return false;
  }
  std::vector<png_bytep> Rows(static_cast<std::size_t>(Image.Height));
  for (std::size_t Y = 0; Y < Rows.size(); ++Y)
    Rows[Y] = const_cast<png_bytep>(Image.Rgb.data() + Y * RowBytes);

  std::FILE* File = std::fopen(Path.c_str(), "wb");
  if (File == nullptr) {
    Error = "cannot write " + Path + ": " + std::strerror(errno);
    return false;
  }
  ErrorSink Sink{};
  int Status = Encode(File, Image.Width, Image.Height, Rows.data(), &Sink);
  // A full disk often shows only when the buffered tail is written out.
  if (std::fflush(File) != 0 && Status == 0) Status = errno;
  if (std::fclose(File) != 0 && Status == 0) Status = errno;
  if (Status == 0) return true;
  std::remove(Path.c_str());
  Error = "cannot write " + Path + ": " + (Status == -1 ? std::string(Sink.Text) : std::strerror(Status));
  return false;
}
