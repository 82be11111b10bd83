// The error box's text rule and geometry, kept apart from X so that they can
// be checked without a server: how the message is cut into lines, how long
// lines are wrapped, and where the icon, the text and the OK button go.
//
// Needs from the caller: a function that measures the pixel width of a piece
// of UTF-8 text in the box's font, and that font's line height. Does not:
// open fonts, talk to the X server, or decide the box's position on screen.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct TBoxRect {
  int X = 0;
  int Y = 0;
  int Width = 0;
  int Height = 0;

  int Right() const { return X + Width; }
  int Bottom() const { return Y + Height; }
  bool Contains(int PX, int PY) const {
    return PX >= X && PX < Right() && PY >= Y && PY < Bottom();
  }
};

// Pixel width of a piece of text in the box's font.
using TTextMeasure = std::function<int(std::string_view)>;

// The box's fixed proportions, in pixels, as the classic desktop lays out a
// message box at 96 dots per inch.
struct TErrorBoxMetrics {
  int Margin = 20;          // box edge to icon and text, and text to button
  int IconSize = 32;
  int IconTextGap = 12;
  int MaxTextWidth = 420;   // longer lines wrap here
  int ButtonWidth = 88;
  int ButtonHeight = 26;
  int BottomMargin = 12;    // below the button
  int MinBoxWidth = 220;
  int MaxBoxHeight = 32767; // lines that would push the box past this are left out
};

// The proportions for a desktop drawn Scale times larger than at 96 dots per
// inch: each rounded to whole pixels, MaxBoxHeight left as it is.
TErrorBoxMetrics ScaledErrorBoxMetrics(double Scale);

struct TErrorBoxLayout {
  std::vector<std::string> Lines;  // what is drawn, one entry per text line
  int LineHeight = 0;
  TBoxRect Icon;
  TBoxRect Text;    // the block of all lines, first line at its top
  TBoxRect Button;
  int Width = 0;    // the whole box
  int Height = 0;
};

// Cuts a message at every CR, LF or CR LF; a message with n breaks gives
// n + 1 lines, so an empty message is one empty line and a trailing break
// leaves an empty last line.
std::vector<std::string> SplitMessageLines(std::string_view Message);

// Breaks one line into pieces no wider than MaxWidth: at blanks where it can
// (the blank at a break is dropped), inside a word only when the word alone
// is too wide, and never inside a UTF-8 sequence. A piece always holds at
// least one character, so a character wider than MaxWidth stands alone.
std::vector<std::string> WrapLine(std::string_view Line, int MaxWidth,
                                  const TTextMeasure& Measure);

// The whole box for a message, its ill-formed UTF-8 replaced (ValidUtf8) so
// that the font code never sees broken text: lines split, wrapped and measured, the icon at
// the top left, the text block to its right (centred on the icon when the
// text is shorter than it), and the button centred at the bottom. The box is
// at least MinBoxWidth wide and never taller than MaxBoxHeight.
TErrorBoxLayout LayOutErrorBox(std::string_view Message, const TTextMeasure& Measure,
                               int LineHeight, const TErrorBoxMetrics& Metrics = {});
