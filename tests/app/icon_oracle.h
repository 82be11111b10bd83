// The oracle for the window's icon: _NET_WM_ICON's items, whoever holds them
// (the program's own property or the one read back from its window), against
// the PNGs quarvel-snapshot drew for the hicolor theme, read with libpng.
//
// Needs from the caller: QUARVEL_ICON_DIR, QUARVEL_APP_ID and
// QUARVEL_WINDOW_ICON_SIZES defined by the build. Does not: look at the
// program's tables; only at the items and the files.
#pragma once

#include <string>
#include <vector>

#include "offscreen/png_reader.h"

// The sizes the window is meant to offer, smallest first.
const std::vector<int>& WindowIconSizes();

// The installed-to-be PNG of one size.
std::string IconPngPath(int Size);

// Empty when Items are, size by size, width, height and the pixels of the
// PNG of that size as 0xAARRGGBB (only the low 32 bits of each item count),
// for exactly WindowIconSizes(); else what differs first.
std::string DifferenceFromPngs(const std::vector<unsigned long>& Items);
