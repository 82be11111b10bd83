// The error box's text rule and layout, without an X server: a fake font in
// which every character is 7 pixels wide and a line 15 pixels high.
#include "platform/framework/error_box_layout.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int CharWidth = 7;
constexpr int LineHeight = 15;

// Counts characters, not bytes, as a real font measures UTF-8 text.
int FakeMeasure(std::string_view Text) {
  int Characters = 0;
  for (const char C : Text) {
    if ((static_cast<std::uint8_t>(C) & 0xC0) != 0x80) ++Characters;
  }
  return Characters * CharWidth;
}

using Lines = std::vector<std::string>;

struct SplitCase {
  const char* Name;
  std::string Message;
  Lines Expected;
};

TEST(SplitMessageLines, BreaksAtCarriageReturnLineFeedAndTheirPair) {
  const SplitCase Cases[] = {
      {"CR", "a\rb", {"a", "b"}},
      {"LF", "a\nb", {"a", "b"}},
      {"CR LF is one break", "a\r\nb", {"a", "b"}},
      {"CR CR is two breaks", "a\r\rb", {"a", "", "b"}},
      {"LF CR is two breaks", "a\n\rb", {"a", "", "b"}},
      {"CR LF LF", "a\r\n\nb", {"a", "", "b"}},
      {"trailing CR", "a\r", {"a", ""}},
      {"leading LF", "\nb", {"", "b"}},
      {"empty", "", {""}},
      {"no break", "abc", {"abc"}},
      {"paint error", "Error in Paint\rinvalid value.", {"Error in Paint", "invalid value."}},
  };
  for (const SplitCase& Case : Cases) {
    EXPECT_EQ(SplitMessageLines(Case.Message), Case.Expected) << Case.Name;
  }
}

TEST(WrapLine, BreaksAtBlanksAndInsideOverlongWords) {
  const struct {
    const char* Name;
    std::string Line;
    int MaxCharacters;
    Lines Expected;
  } Cases[] = {
      {"fits", "short line", 10, {"short line"}},
      {"empty", "", 5, {""}},
      {"last blank inside the limit", "aaa bbb ccc", 7, {"aaa bbb", "ccc"}},
      {"blank right after the limit", "abcd efgh", 4, {"abcd", "efgh"}},
      {"run of blanks dropped at the break", "ab   cd", 3, {"ab", "cd"}},
      {"word longer than the limit", "abcdefghij", 4, {"abcd", "efgh", "ij"}},
      {"long word after a short one", "a bcdefgh", 4, {"a", "bcde", "fgh"}},
      {"one character even at limit 0", "ab", 0, {"a", "b"}},
      {"never inside a UTF-8 sequence", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", 2,
       {"\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9", "\xC3\xA9"}},
  };
  for (const auto& Case : Cases) {
    EXPECT_EQ(WrapLine(Case.Line, Case.MaxCharacters * CharWidth, FakeMeasure), Case.Expected)
        << Case.Name;
  }
}

TEST(WrapLine, EveryPieceFitsAndTheWordsSurviveInOrder) {
  const std::string Line =
      "wglMakeCurrent failed because the drawable that the context was asked to bind no longer "
      "exists on the display, which happens when the window is destroyed under the program";
  const int Max = 23 * CharWidth;
  const Lines Pieces = WrapLine(Line, Max, FakeMeasure);
  ASSERT_GT(Pieces.size(), 3u);
  std::string Joined;
  for (const std::string& Piece : Pieces) {
    EXPECT_LE(FakeMeasure(Piece), Max) << Piece;
    EXPECT_FALSE(Piece.empty());
    EXPECT_NE(Piece.front(), ' ') << Piece;
    EXPECT_NE(Piece.back(), ' ') << Piece;
    Joined += (Joined.empty() ? "" : " ") + Piece;
  }
  EXPECT_EQ(Joined, Line);
  // Greedy: no piece could have taken the next word as well.
  for (std::size_t I = 0; I + 1 < Pieces.size(); ++I) {
    const std::string NextWord = Pieces[I + 1].substr(0, Pieces[I + 1].find(' '));
    EXPECT_GT(FakeMeasure(Pieces[I] + " " + NextWord), Max) << Pieces[I];
  }
}

TErrorBoxLayout LayOut(const std::string& Message, const TErrorBoxMetrics& Metrics = {}) {
  return LayOutErrorBox(Message, FakeMeasure, LineHeight, Metrics);
}

// What holds for every box, whatever its message.
void ExpectWellFormed(const TErrorBoxLayout& L, const TErrorBoxMetrics& M, const char* Name) {
  SCOPED_TRACE(Name);
  // The icon sits at the top left, the text block to its right.
  EXPECT_EQ(L.Icon.X, M.Margin);
  EXPECT_EQ(L.Icon.Y, M.Margin);
  EXPECT_EQ(L.Icon.Width, M.IconSize);
  EXPECT_LE(L.Icon.Right() + M.IconTextGap, L.Text.X);
  // Everything inside the box, with a margin on the right.
  EXPECT_LE(L.Text.Right() + M.Margin, L.Width);
  EXPECT_LE(M.Margin, L.Button.X);
  EXPECT_LE(L.Button.Right() + M.Margin, L.Width);
  // The button is centred and at the bottom, below icon and text.
  EXPECT_LE(std::abs(2 * L.Button.X + L.Button.Width - L.Width), 1);
  EXPECT_EQ(L.Button.Bottom() + M.BottomMargin, L.Height);
  EXPECT_GE(L.Button.Y, L.Text.Bottom() + M.Margin);
  EXPECT_GE(L.Button.Y, L.Icon.Bottom() + M.Margin);
  EXPECT_EQ(L.Button.Width, M.ButtonWidth);
  EXPECT_EQ(L.Button.Height, M.ButtonHeight);
  // The text block holds exactly the lines.
  EXPECT_EQ(L.Text.Height, static_cast<int>(L.Lines.size()) * LineHeight);
  for (const std::string& Line : L.Lines) EXPECT_LE(FakeMeasure(Line), L.Text.Width) << Line;
  EXPECT_GE(L.Width, M.MinBoxWidth);
  EXPECT_LE(L.Height, M.MaxBoxHeight);
}

TEST(LayOutErrorBox, PlacesIconTextAndButtonForAnyMessage) {
  const TErrorBoxMetrics M;
  const char* Messages[] = {
      "",
      "ChoosePixelFormat failed 2000.",
      "Error in Paint\rinvalid value.",
      "one\ntwo\r\nthree\rfour\n\nsix",
      "a very long line that goes on and on and on, far past anything the box would show on a "
      "single line of text, and has to be wrapped twice or more before it ends here.",
  };
  for (const char* Message : Messages) ExpectWellFormed(LayOut(Message), M, Message);
}

TEST(LayOutErrorBox, IsWideEnoughForTheLongestLine) {
  const TErrorBoxMetrics M;
  const std::string Longest = "a line of forty characters, give or take";
  const TErrorBoxLayout L = LayOut("short\r" + Longest + "\rmid-sized line");
  EXPECT_EQ(L.Lines, (Lines{"short", Longest, "mid-sized line"}));
  EXPECT_EQ(L.Text.Width, FakeMeasure(Longest));
  EXPECT_EQ(L.Width, M.Margin + M.IconSize + M.IconTextGap + FakeMeasure(Longest) + M.Margin);
}

TEST(LayOutErrorBox, KeepsItsMinimumWidthAndRoomForTheButton) {
  TErrorBoxMetrics M;
  const TErrorBoxLayout Empty = LayOut("", M);
  EXPECT_EQ(Empty.Lines, Lines{""});
  EXPECT_EQ(Empty.Width, M.MinBoxWidth);

  // Without a minimum, a one-letter message still leaves room for the button.
  M.MinBoxWidth = 0;
  M.ButtonWidth = 150;
  const TErrorBoxLayout Narrow = LayOut("x", M);
  EXPECT_EQ(Narrow.Width, M.Margin + 150 + M.Margin);
  ExpectWellFormed(Narrow, M, "narrow");
}

TEST(LayOutErrorBox, WrapsLongLinesAtTheTextWidthLimit) {
  TErrorBoxMetrics M;
  M.MaxTextWidth = 30 * CharWidth;
  const std::string Long(100, 'x');
  const TErrorBoxLayout L = LayOut("first words of a line that is longer than thirty\r" + Long, M);
  EXPECT_LE(L.Text.Width, M.MaxTextWidth);
  EXPECT_EQ(L.Text.Width, M.MaxTextWidth);  // the overlong word fills the limit exactly
  EXPECT_EQ(L.Lines, (Lines{"first words of a line that is", "longer than thirty",
                            Long.substr(0, 30), Long.substr(0, 30), Long.substr(0, 30),
                            Long.substr(0, 10)}));
  ExpectWellFormed(L, M, "wrapped");
}

TEST(LayOutErrorBox, GrowsWithTheNumberOfLines) {
  const TErrorBoxMetrics M;
  std::string Message = "line";
  int PreviousHeight = 0;
  int PreviousTextHeight = 0;
  for (int Count = 1; Count <= 8; ++Count) {
    const TErrorBoxLayout L = LayOut(Message);
    ASSERT_EQ(L.Lines.size(), static_cast<std::size_t>(Count));
    // A text shorter than the icon leaves the height to the icon; once it is
    // taller, every line adds its height.
    if (L.Text.Height <= M.IconSize) {
      EXPECT_EQ(L.Button.Y, M.Margin + M.IconSize + M.Margin) << Count;
    } else {
      EXPECT_EQ(L.Button.Y, M.Margin + L.Text.Height + M.Margin) << Count;
      if (PreviousTextHeight > M.IconSize) {
        EXPECT_EQ(L.Height, PreviousHeight + LineHeight) << Count;
      }
    }
    EXPECT_GE(L.Height, PreviousHeight);
    PreviousHeight = L.Height;
    PreviousTextHeight = L.Text.Height;
    Message += "\rline";
  }
}

TEST(LayOutErrorBox, CentresAShortTextOnTheIcon) {
  const TErrorBoxLayout One = LayOut("one line");
  EXPECT_LE(std::abs((2 * One.Text.Y + One.Text.Height) - (2 * One.Icon.Y + One.Icon.Height)), 1);
  const TErrorBoxLayout Many = LayOut("1\r2\r3\r4\r5");
  EXPECT_EQ(Many.Text.Y, Many.Icon.Y);
}

TEST(LayOutErrorBox, LeavesOutLinesBeyondTheHeightLimit) {
  TErrorBoxMetrics M;
  M.MaxBoxHeight = 300;
  std::string Message;
  for (int I = 0; I < 1000; ++I) Message += "line " + std::to_string(I) + "\n";
  const TErrorBoxLayout L = LayOut(Message, M);
  EXPECT_LE(L.Height, 300);
  EXPECT_GT(L.Height, 300 - LineHeight);  // as many lines as fit
  ASSERT_GE(L.Lines.size(), 2u);
  EXPECT_EQ(L.Lines.front(), "line 0");
  EXPECT_EQ(L.Lines.back(), "...");
  ExpectWellFormed(L, M, "truncated");
}

// The title rule's policy: one U+FFFD for each ill-formed piece, so a bad
// file name reads the same in the caption and in the message.
TEST(LayOutErrorBox, ShowsBrokenUtf8AsReplacementCharacters) {
  EXPECT_EQ(LayOut("bad \xFF byte").Lines, Lines{"bad \xEF\xBF\xBD byte"});
  EXPECT_EQ(LayOut("cut \xE2\x82 short").Lines, Lines{"cut \xEF\xBF\xBD short"});
}

}  // namespace
