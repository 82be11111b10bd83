// MainIconProperty: the build-time tables laid out as _NET_WM_ICON's items.
#include "app/icon.h"

// Totals the items first, then appends each image in table order, so the reserved vector never has
// to regrow.
std::vector<unsigned long> MainIconProperty() {
  std::vector<unsigned long> Items;
  std::size_t Count = 0;
  for (const MainIconImage& Image : MainIconImages()) Count += 2 + static_cast<std::size_t>(Image.Size) * Image.Size;
  Items.reserve(Count);
  for (const MainIconImage& Image : MainIconImages()) {
    Items.push_back(static_cast<unsigned long>(Image.Size));
    Items.push_back(static_cast<unsigned long>(Image.Size));
    // Inserting widens each 32-bit pixel to an unsigned long; a Size of 16 adds 2 + 256 items.
    Items.insert(Items.end(), Image.Pixels, Image.Pixels + static_cast<std::size_t>(Image.Size) * Image.Size);
  }
  return Items;
}
