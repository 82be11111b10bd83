// quarvel-icon-table OUTPUT.cpp SIZE=PNG...: writes a C++ source that defines
// MainIconImages() (app/icon.h) over one constant table per PNG, each pixel
// 0xAARRGGBB with straight alpha, rows from the top, as _NET_WM_ICON wants
// them. Each PNG must be SIZE by SIZE and carry alpha; anything else is an
// error (status 1, one line on stderr), never a table of the wrong picture.
//
// Needs from the caller: the PNGs, smallest first. Does not: scale, convert
// colours beyond libpng's 8-bit read, or write the output unless every PNG
// was read.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "offscreen/png_reader.h"

namespace {

int Fail(const std::string& Text) {
  std::cerr << "quarvel-icon-table: " << Text << "\n";
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return Fail("usage: quarvel-icon-table OUTPUT.cpp SIZE=PNG...");
  std::ostringstream Tables, Index;
  for (int I = 2; I < argc; ++I) {
    const std::string Argument = argv[I];
    const std::size_t Equals = Argument.find('=');
    int Size = 0;
    try {
      Size = std::stoi(Argument.substr(0, Equals));
    } catch (const std::exception&) {
    }
    if (Equals == std::string::npos || Size <= 0) return Fail("not SIZE=PNG: " + Argument);
    const std::string Path = Argument.substr(Equals + 1);
    const RgbaPng Png = ReadPngRgba(Path);
    if (!Png.Ok) return Fail(Path + ": " + Png.Error);
    if (Png.Width != Size || Png.Height != Size)
      return Fail(Path + " is " + std::to_string(Png.Width) + "x" + std::to_string(Png.Height) + ", not " +
                  std::to_string(Size) + "x" + std::to_string(Size));
    if (!Png.HasAlpha) return Fail(Path + " has no alpha");

    const std::string Name = "kPixels" + std::to_string(Size);
    Tables << "// " << Path << "\nconstexpr std::uint32_t " << Name << "[" << Size * Size << "] = {";
    for (int Y = 0; Y < Size; ++Y) {
      Tables << "\n   ";
      for (int X = 0; X < Size; ++X) {
        const std::uint8_t* P = Png.At(X, Y);
        const std::uint32_t Argb = std::uint32_t{P[3]} << 24 | std::uint32_t{P[0]} << 16 |
                                   std::uint32_t{P[1]} << 8 | P[2];
        char Text[16];
        std::snprintf(Text, sizeof Text, " 0x%08Xu,", static_cast<unsigned>(Argb));
        Tables << Text;
      }
    }
    Tables << "\n};\n\n";
    Index << "    {" << Size << ", " << Name << "},\n";
  }

  std::ofstream Out(argv[1]);
  Out << "// Made by quarvel-icon-table from the icon PNGs that quarvel-snapshot drew\n"
         "// at build time. Do not edit: rebuild.\n"
         "#include \"app/icon.h\"\n\n"
         "namespace {\n\n"
      << Tables.str()
      << "constexpr MainIconImage kImages[] = {\n"
      << Index.str()
      << "};\n\n"
         "}  // namespace\n\n"
         "std::span<const MainIconImage> MainIconImages() { return kImages; }\n";
  Out.close();
  if (!Out) return Fail(std::string("cannot write ") + argv[1]);
  return 0;
}
