// FrameView: the viewport that frames the chosen view on a page, through the
// same fixed transform and the same paint; only the viewport differs.
//
// Needs from the caller: a current context with the scene transform loaded
// (the emblem's box is projected through it). Does not: touch any other
// state.
#pragma once

#include <string>

#include "tools/snapshot/snapshot.h"

struct Viewport {
  int X = 0;
  int Y = 0;  // OpenGL's: from the bottom edge
  int Width = 0;
  int Height = 0;
};

// Logo: the whole page, as the window's context covers its client area.
// Emblem: the ring and its cylinders, depth included, centred with a margin
// of kEmblemMargin of the square's side, one scene unit the same number of
// pixels across and down (the window stretches them; an icon should not).
Viewport FrameView(Framing View, int PageWidth, int PageHeight);

inline constexpr double kEmblemMargin = 0.04;

// Sets the viewport of Options' view and size, drawn Across by Down times as
// large (supersampling). False, with Error set to the one line for a size
// too large, when it would pass OpenGL's largest viewport.
bool SetViewport(const SnapshotOptions& Options, int Across, int Down, std::string& Error);
