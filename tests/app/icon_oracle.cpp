/*
 * Compares a flat list of icon items with PNG files and words the first difference.
 * DifferenceFromPngs takes the sizes in order, loads each file by its built path and moves one
 * index across header and pixels, so each block must start where the last ended.
 */
#include "icon_oracle.h"

#include <cstdint>
#include <cstdio>

const std::vector<int>& WindowIconSizes() {
  static const std::vector<int> Sizes = {QUARVEL_WINDOW_ICON_SIZES};
  return Sizes;
}

std::string IconPngPath(int Size) {
  const std::string N = std::to_string(Size);
  return std::string(QUARVEL_ICON_DIR) + "/" + N + "x" + N + "/apps/" + QUARVEL_APP_ID + ".png";
}

std::string DifferenceFromPngs(const std::vector<unsigned long>& Items) {
  std::size_t At = 0;
  for (int Size : WindowIconSizes()) {
    const std::string Where = "size " + std::to_string(Size) + ": ";
    // Both header items must exist before either is read.
    if (At + 2 > Items.size()) return Where + "missing; the items end at " + std::to_string(At);
    if (Items[At] != static_cast<unsigned long>(Size) || Items[At + 1] != static_cast<unsigned long>(Size))
      return Where + "found " + std::to_string(Items[At]) + "x" + std::to_string(Items[At + 1]) + " at item " +
             std::to_string(At);
    const RgbaPng Png = ReadPngRgba(IconPngPath(Size));
    if (!Png.Ok) return Where + IconPngPath(Size) + ": " + Png.Error;
    if (!Png.HasAlpha || Png.Width != Size || Png.Height != Size) return Where + "the PNG is not square RGBA";
    At += 2;
    // Keeps the pixel loop inside Items: size 16 needs 256 more items after its header.
    if (At + static_cast<std::size_t>(Size) * Size > Items.size()) return Where + "too few pixels";
    for (int Y = 0; Y < Size; ++Y)
      for (int X = 0; X < Size; ++X, ++At) {
        const std::uint8_t* P = Png.At(X, Y);
        // The PNG's bytes run R, G, B, A; red 255 with alpha 128 packs to 0x80FF0000.
        const std::uint32_t Want = std::uint32_t{P[3]} << 24 | std::uint32_t{P[0]} << 16 | std::uint32_t{P[1]} << 8 | P[2];
        const auto Got = static_cast<std::uint32_t>(Items[At] & 0xFFFFFFFFu);
        if (Got != Want) {
          char Text[96];
          std::snprintf(Text, sizeof Text, "pixel (%d, %d) is %08X, the PNG has %08X", X, Y, Got, Want);
          return Where + Text;
        }
      }
  }
  if (At != Items.size()) return std::to_string(Items.size() - At) + " items after the last size";
  return "";
}
