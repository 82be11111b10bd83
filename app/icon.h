// The program's main icon for its window: the emblem as quarvel-snapshot
// draws it for the installed hicolor icons, the same PNGs turned into
// constant tables at build time (tools/icon_table), so the window shows the
// art the menu shows and decodes nothing at start-up.
//
// Needs from the caller: nothing. Does not: talk to X (the main form hands
// the property to its window as TForm::Icon), or draw anything itself.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

// One size of the icon: Size by Size pixels, row by row from the top, each
// 0xAARRGGBB with straight (not premultiplied) alpha.
struct MainIconImage {
  int Size;
  const std::uint32_t* Pixels;
};

// Every size the window offers, smallest first (made at build time).
std::span<const MainIconImage> MainIconImages();

// The contents of the _NET_WM_ICON property: for each size, its width, its
// height and its pixels, each item one CARDINAL as Xlib takes them (a long).
std::vector<unsigned long> MainIconProperty();
