// Internal to platform/: a rectangle on the root window and a frame's
// extents, in pixels, as the placement and the monitors count them. Plain
// values: nothing here talks to a server.
#pragma once

struct TRootRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TRootRect&) const = default;
};

// How far a window manager's frame reaches out from the client on each side.
struct TFrameExtents {
  int Left = 0, Right = 0, Top = 0, Bottom = 0;
  bool operator==(const TFrameExtents&) const = default;
};
