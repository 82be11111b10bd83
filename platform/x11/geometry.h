// Internal to platform/: a rectangle on the root window, in pixels, as the
// placement and the monitors count it.
#pragma once

struct TRootRect {
  int X = 0, Y = 0, Width = 0, Height = 0;
  bool operator==(const TRootRect&) const = default;
};
