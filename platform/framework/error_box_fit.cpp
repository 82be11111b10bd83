// The error box's scale and limits; see error_box_fit.h.
#include "platform/framework/error_box_fit.h"

#include <algorithm>
#include <cmath>

#include "platform/x11/screen_dpi.h"

namespace {

// How large the frame is round a box drawn at Scale: the manager's own
// frame as it is, a guess grown with the drawing.
int FrameSpan(const TErrorBoxRoom& Room, int Pixels, double Scale) {
  return Room.FrameKnown ? Pixels : static_cast<int>(std::lround(Pixels * Scale));
}
int FrameWidth(const TErrorBoxRoom& Room, double Scale) {
  return FrameSpan(Room, Room.Frame.Left + Room.Frame.Right, Scale);
}
int FrameHeight(const TErrorBoxRoom& Room, double Scale) {
  return FrameSpan(Room, Room.Frame.Top + Room.Frame.Bottom, Scale);
}

// The metrics at Scale for the room's monitor (with no height limit when
// Unlimited, which lets a fit be tried).
TErrorBoxMetrics MetricsFor(const TErrorBoxRoom& Room, double Scale, bool Unlimited) {
  TErrorBoxMetrics Metrics = ScaledErrorBoxMetrics(Scale);
  const int Around = 2 * Metrics.Margin + Metrics.IconSize + Metrics.IconTextGap;
  const int Width = Room.Monitor.Width - FrameWidth(Room, Scale);
  Metrics.MaxTextWidth = std::clamp(Width * 5 / 8 - Around, 100, Metrics.MaxTextWidth);
  if (!Unlimited) Metrics.MaxBoxHeight = std::max(Room.Monitor.Height - FrameHeight(Room, Scale), 120);
  return Metrics;
}

}  // namespace

int ScaledBoxPixels(int Pixels, double Scale) {
  return std::max(1, static_cast<int>(std::lround(Pixels * Scale)));
}

TErrorBoxFit FitErrorBox(std::string_view Message, const TErrorBoxRoom& Room, const TFontAtSize& FontAt) {
  const double Lowest = 1;
  const double Desktop = std::max(Lowest, ScaleForDpi(Room.Dpi));
  // No box is smaller than its fixed parts: start where those fit at least.
  const TErrorBoxMetrics One = ScaledErrorBoxMetrics(1);
  const double Widest = static_cast<double>(Room.Monitor.Width) / (One.MinBoxWidth + FrameWidth(Room, 1));
  const double Tallest = static_cast<double>(Room.Monitor.Height) /
                         (2 * One.Margin + One.IconSize + One.ButtonHeight + One.BottomMargin + FrameHeight(Room, 1));
  double Scale = std::max(Lowest, std::min(Desktop, std::floor(std::min(Widest, Tallest) * 4) / 4));
  TSizedFont Sized;
  for (;; Scale -= 0.25) {
    Sized = FontAt(ScaledBoxPixels(ErrorBoxFontPixels, Scale));
    if (Scale <= Lowest) break;
    const TErrorBoxLayout Whole =
        LayOutErrorBox(Message, Sized.Measure, Sized.LineHeight, MetricsFor(Room, Scale, /*Unlimited=*/true));
    if (Whole.Width + FrameWidth(Room, Scale) <= Room.Monitor.Width &&
        Whole.Height + FrameHeight(Room, Scale) <= Room.Monitor.Height)
      break;
  }
  TErrorBoxFit Fit;
  Fit.Scale = Scale;
  Fit.FontPixels = ScaledBoxPixels(ErrorBoxFontPixels, Scale);
  Fit.Metrics = MetricsFor(Room, Scale, /*Unlimited=*/false);
  Fit.Layout = LayOutErrorBox(Message, Sized.Measure, Sized.LineHeight, Fit.Metrics);
  return Fit;
}
