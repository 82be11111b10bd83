// The error box's scale and limits, without an X server: a fake font whose
// every character is half its pixel size wide and whose line is its pixel
// size and 3 high. The expected sizes are worked out by hand from the box's
// proportions at 96 dpi (margin 20, icon 32, gap 12, button 88 by 26,
// bottom margin 12, box at least 220 wide), scaled and rounded.
#include "platform/framework/error_box_fit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Lines(int Count, const std::string& Line) {
  std::string Message = Line;
  for (int I = 1; I < Count; ++I) Message += "\r" + Line;
  return Message;
}

struct FitCase {
  const char* Name;
  TErrorBoxRoom Room;
  std::string Message;
  std::vector<int> SizesTried;  // the font sizes the fit opens, in order
  double Scale;
  int Width, Height;
  std::size_t LineCount;
};

TEST(FitErrorBox, TakesTheDesktopScaleOrTheLargestQuarterStepThatFits) {
  const TFrameExtents Frame{6, 6, 32, 6};
  const FitCase Cases[] = {
      {"96 dpi", {{0, 0, 1920, 1080}, {}, false, 96}, "Disk full.", {12}, 1, 220, 110, 1},
      // Below 96 dpi the box stays at 96 dpi's size.
      {"72 dpi", {{0, 0, 1920, 1080}, {}, false, 72}, "Disk full.", {12}, 1, 220, 110, 1},
      // 20 + 32 + 12 + 60 + 20 at 2: the minimum width 440 wins; 40 + 64 + 40 + 52 + 24 high.
      {"192 dpi", {{0, 0, 3840, 2160}, {}, false, 192}, "Disk full.", {24}, 2, 440, 220, 1},
      // Ten lines at 2 (27 each): 40 + 270 + 40 + 52 + 24 = 426, and the
      // guessed frame grown to 76 high is too much for 480; at 1.75
      // (24 a line): 35 + 240 + 35 + 46 + 21 = 377, and 67 of frame fit.
      {"guessed frame grows", {{0, 0, 640, 480}, Frame, false, 192}, Lines(10, "x"), {24, 21}, 1.75, 385, 377, 10},
      // The manager's own frame stays 38 high: 426 + 38 fits at 2.
      {"known frame stays", {{0, 0, 640, 480}, Frame, true, 192}, Lines(10, "x"), {24}, 2, 440, 426, 10},
      // 400 wide holds the 220 wide box only up to 1.75 (400 / 220 = 1.8),
      // whatever the desktop asks; 385 wide, 35 + 56 + 35 + 46 + 21 high.
      {"monitor smaller than the scale", {{0, 0, 400, 300}, {}, false, 288}, "Disk full.", {21}, 1.75, 385, 193, 1},
  };
  for (const FitCase& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    std::vector<int> Tried;
    const TErrorBoxFit Fit = FitErrorBox(Case.Message, Case.Room, [&Tried](int Pixels) {
      Tried.push_back(Pixels);
      const int CharWidth = Pixels / 2;
      return TSizedFont{[CharWidth](std::string_view Text) { return static_cast<int>(Text.size()) * CharWidth; },
                        Pixels + 3};
    });
    // The last size tried is the box's.
    EXPECT_EQ(Tried, Case.SizesTried);
    EXPECT_EQ(Fit.Scale, Case.Scale);
    EXPECT_EQ(Fit.FontPixels, Case.SizesTried.back());
    EXPECT_EQ(Fit.Layout.Width, Case.Width);
    EXPECT_EQ(Fit.Layout.Height, Case.Height);
    EXPECT_EQ(Fit.Layout.Lines.size(), Case.LineCount);
  }
}

TEST(FitErrorBox, LimitsTheTextToTheMonitor) {
  const auto Measure = [](int Pixels) {
    const int CharWidth = Pixels / 2;
    return TSizedFont{[CharWidth](std::string_view Text) { return static_cast<int>(Text.size()) * CharWidth; },
                      Pixels + 3};
  };
  const struct {
    const char* Name;
    TErrorBoxRoom Room;
    std::string Message;
    int MaxTextWidth, MaxBoxHeight;
    std::vector<std::string> Lines;
    int Width, Height;
  } Cases[] = {
      // Lines wrap at 5/8 of 480 less margins, icon and gap: 300 - 84 = 216,
      // 36 characters of 6; seven words are 34.
      {"wraps at five eighths",
       {{0, 0, 480, 600}, {}, false, 96},
       "word word word word word word word word word word word word",
       216,
       600,
       {"word word word word word word word", "word word word word word"},
       20 + 32 + 12 + 34 * 6 + 20,
       110},
      // Never wider than the 96 dpi limit of 420 on a wide monitor.
      {"wide monitor", {{0, 0, 3000, 600}, {}, false, 96}, "Disk full.", 420, 600, {"Disk full."}, 220, 110},
      // 300 high holds (300 - 20 - 20 - 26 - 12) / 15 = 14 lines, the last
      // of them "...": 20 + 14 * 15 + 20 + 26 + 12.
      {"too long even at 1",
       {{0, 0, 800, 300}, {}, false, 96},
       Lines(30, "x"),
       416,
       300,
       {"x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "x", "..."},
       220,
       288},
      // The frame's width and height come off the monitor: (640 - 12) * 5 / 8 - 84
      // wide, 480 - 38 high.
      {"frame taken off", {{0, 0, 640, 480}, {6, 6, 32, 6}, true, 96}, "Disk full.", 308, 442, {"Disk full."}, 220, 110},
  };
  for (const auto& Case : Cases) {
    SCOPED_TRACE(Case.Name);
    const TErrorBoxFit Fit = FitErrorBox(Case.Message, Case.Room, Measure);
    EXPECT_EQ(Fit.Scale, 1);
    EXPECT_EQ(Fit.Metrics.MaxTextWidth, Case.MaxTextWidth);
    EXPECT_EQ(Fit.Metrics.MaxBoxHeight, Case.MaxBoxHeight);
    EXPECT_EQ(Fit.Layout.Lines, Case.Lines);
    EXPECT_EQ(Fit.Layout.Width, Case.Width);
    EXPECT_EQ(Fit.Layout.Height, Case.Height);
  }
}

}  // namespace
