// The program's main icon, drawn in code: a ring of thirteen black segments
// round an open centre, with three red dots standing at its rim, on a
// transparent ground, the emblem as it reads at icon size.
//
// Needs from the caller: nothing; pure computation. Does not: talk to X (the
// main form hands it to its window as TForm::Icon), or draw the emblem's exact
// outlines; it is a likeness, not the scene.
#pragma once

#include <cstdint>
#include <vector>

// Size by Size pixels, row by row from the top, each 0xAARRGGBB with straight
// (not premultiplied) alpha; edges are antialiased.
std::vector<std::uint32_t> DrawMainIcon(int Size);

// The sizes put on the window, smallest first.
inline constexpr int kMainIconSizes[] = {16, 32, 48};

// The contents of the _NET_WM_ICON property: for each size, its width, its
// height and its pixels, each item one CARDINAL as Xlib takes them (a long).
std::vector<unsigned long> MainIconProperty();
