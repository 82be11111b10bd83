// How large the error box is drawn and how far its text may reach, from
// what the screen offers it: the monitor it is centred on, the frame a
// window manager puts round it, the desktop's resolution, and its font's
// measure at each size. Kept apart from X so that the rule can be checked
// without a server.
//
// Needs from the caller: the font opened at a pixel size, as a measure.
// Does not: open fonts, find the monitor or ask the manager for its frame.
#pragma once

#include <functional>
#include <string_view>

#include "platform/framework/error_box_layout.h"
#include "platform/x11/geometry.h"

// The box's font at one pixel size: the width of a piece of text and the
// height of a line.
struct TSizedFont {
  TTextMeasure Measure;
  int LineHeight = 0;
};
using TFontAtSize = std::function<TSizedFont(int PixelSize)>;

// What the screen offers the box.
struct TErrorBoxRoom {
  TRootRect Monitor;
  TFrameExtents Frame;      // round the box; zero without a window manager
  bool FrameKnown = false;  // the manager's own frame, which keeps its size at any scale; a guess grows with it
  double Dpi = 96;
};

// The box's text size at 96 dpi, in pixels.
constexpr int ErrorBoxFontPixels = 12;

struct TErrorBoxFit {
  double Scale = 1;           // of the 96 dpi drawing
  int FontPixels = 0;         // the font's size at that scale
  TErrorBoxMetrics Metrics;   // at that scale, the text's and the box's limits set for the monitor
  TErrorBoxLayout Layout;     // the message laid out with them
};

// The scale is the desktop's, or the largest quarter step below it at which
// the whole message, wrapped, fits the monitor with the frame round it;
// never below 1, where a message too long for the monitor ends in "..."
// instead. A desktop below 96 dpi gets the 96 dpi box too: smaller, its
// text cannot be read (nor is any desktop's smallest scale below 100 %).
// Long lines wrap at five eighths of the monitor's width (less the frame),
// and the box, frame included, is never taller than the monitor.
TErrorBoxFit FitErrorBox(std::string_view Message, const TErrorBoxRoom& Room, const TFontAtSize& FontAt);

// A length of the 96 dpi drawing at Scale, in whole pixels, never below 1.
int ScaledBoxPixels(int Pixels, double Scale);
