// Escaped, the one routine that makes outside text safe for a line of
// stderr or a title: a table of hand-written cases, hostile ones among
// them, and a sweep of every string of one and two bytes (and a spread of
// three) held against two independent properties: what comes out is
// printable UTF-8, and reading the escapes back gives the input again.
#include <gtest/gtest.h>

#include <cctype>
#include <optional>
#include <string>

#include "platform/text/escape.h"
#include "platform/text/utf8.h"

namespace {

struct EscapeCase {
  const char* Why;
  std::string Text;
  std::string Shown;
};

class Escaping : public testing::TestWithParam<EscapeCase> {};

TEST_P(Escaping, ShowsEveryUnprintableByteAsAnEscape) {
  EXPECT_EQ(Escaped(GetParam().Text), GetParam().Shown) << GetParam().Why;
}

// The line built without allocating escapes exactly alike, its program's
// name too, in MessageLine's shape.
TEST_P(Escaping, TheFixedLineEscapesAlike) {
  TFixedMessageLine Line(GetParam().Text);
  Line.Add("said: ").AddEscaped(GetParam().Text);
  const std::string Program = GetParam().Text.empty() ? "" : GetParam().Shown + ": ";
  EXPECT_EQ(Line.Line(), Program + "said: " + GetParam().Shown + "\n") << GetParam().Why;
}

const EscapeCase kEscapeCases[] = {
    {"empty", "", ""},
    {"plain ASCII", "quarvel-snapshot 200x224", "quarvel-snapshot 200x224"},
    {"a backslash is doubled", R"(a\x41\)", R"(a\\x41\\)"},
    {"the three named controls", "a\nb\tc\rd", R"(a\nb\tc\rd)"},
    {"NUL, ESC and the last C0", std::string("\x00\x1B[31m\x1F", 7), R"(\x00\x1B[31m\x1F)"},
    {"DEL", "x\x7Fy", R"(x\x7Fy)"},
    {"raw C1 bytes: 8-bit CSI and its neighbours", "C1raw\x9B" "31mX\x80\x9F", R"(C1raw\x9B31mX\x80\x9F)"},
    {"encoded C1: CSI and NEL", "\xC2\x9B" "31m\xC2\x85", R"(\xC2\x9B31m\xC2\x85)"},
    {"the first character past C1 is printable", "\xC2\xA0\xC2\xA9", "\xC2\xA0\xC2\xA9"},
    {"two, three and four bytes kept", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80"},
    {"highest scalar value kept", "\xF4\x8F\xBF\xBF", "\xF4\x8F\xBF\xBF"},
    {"overlong slash", "\xC0\xAF", R"(\xC0\xAF)"},
    {"overlong three-byte NUL", "\xE0\x80\x80", R"(\xE0\x80\x80)"},
    {"overlong four-byte CSI", "\xF0\x80\x82\x9B", R"(\xF0\x80\x82\x9B)"},
    {"surrogates, high and low", "\xED\xA0\x80\xED\xBF\xBF", R"(\xED\xA0\x80\xED\xBF\xBF)"},
    {"past U+10FFFF", "\xF4\x90\x80\x80", R"(\xF4\x90\x80\x80)"},
    {"bytes that never start a sequence", "\xF5\xFE\xFF", R"(\xF5\xFE\xFF)"},
    {"a Latin-1 file name", "caf\xE9.png", R"(caf\xE9.png)"},
    {"truncated sequence, then ASCII", "\xE2\x82" "A", R"(\xE2\x82A)"},
    {"truncated sequence at the end", "10x\xF0\x9F\x98", R"(10x\xF0\x9F\x98)"},
    {"truncated sequence, then a good one", "\xE2\x82\xC3\xA9", "\\xE2\\x82\xC3\xA9"},
    {"a lead byte swallowing a newline", "\xC3\n", R"(\xC3\n)"},
};

INSTANTIATE_TEST_SUITE_P(Texts, Escaping, testing::ValuesIn(kEscapeCases));

// The escapes read back; nullopt where the text is not one Escaped could
// give (a lone backslash, a bad escape, a raw control).
std::optional<std::string> Unescaped(const std::string& Shown) {
  std::string Out;
  for (std::size_t I = 0; I < Shown.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Shown[I]);
    if (Byte < 0x20 || Byte == 0x7F) return std::nullopt;
    if (Byte != '\\') {
      Out += Shown[I];
      continue;
    }
    if (++I == Shown.size()) return std::nullopt;
    switch (Shown[I]) {
      case '\\': Out += '\\'; break;
      case 'n': Out += '\n'; break;
      case 't': Out += '\t'; break;
      case 'r': Out += '\r'; break;
      case 'x':
        if (I + 2 >= Shown.size() || !std::isxdigit(static_cast<unsigned char>(Shown[I + 1])) ||
            !std::isxdigit(static_cast<unsigned char>(Shown[I + 2])))
          return std::nullopt;
        Out += static_cast<char>(std::stoi(Shown.substr(I + 1, 2), nullptr, 16));
        I += 2;
        break;
      default:
        return std::nullopt;
    }
  }
  return Out;
}

// Printable, well-formed UTF-8, checked here with its own reading of the
// standard's table 3-7 (the first byte bounds the second).
bool IsPrintableUtf8(const std::string& Text) {
  for (std::size_t I = 0; I < Text.size();) {
    const auto B = static_cast<unsigned char>(Text[I]);
    int Length = 0;
    unsigned Low = 0x80, High = 0xBF;
    if (B < 0x80) {
      if (B < 0x20 || B == 0x7F) return false;
      ++I;
      continue;
    }
    if (B >= 0xC2 && B <= 0xDF) Length = 2;
    else if (B == 0xE0) Length = 3, Low = 0xA0;
    else if (B >= 0xE1 && B <= 0xEF) Length = 3, High = B == 0xED ? 0x9F : 0xBF;
    else if (B == 0xF0) Length = 4, Low = 0x90;
    else if (B >= 0xF1 && B <= 0xF3) Length = 4;
    else if (B == 0xF4) Length = 4, High = 0x8F;
    else return false;
    if (I + Length > Text.size()) return false;
    for (int K = 1; K < Length; ++K) {
      const auto C = static_cast<unsigned char>(Text[I + K]);
      if (C < (K == 1 ? Low : 0x80) || C > (K == 1 ? High : 0xBF)) return false;
    }
    if (B == 0xC2 && static_cast<unsigned char>(Text[I + 1]) <= 0x9F) return false;  // C1
    I += Length;
  }
  return true;
}

void ExpectSafeAndReversible(const std::string& Text) {
  const std::string Shown = Escaped(Text);
  ASSERT_TRUE(IsPrintableUtf8(Shown)) << testing::PrintToString(Text) << " -> " << testing::PrintToString(Shown);
  ASSERT_EQ(Unescaped(Shown), Text) << testing::PrintToString(Text) << " -> " << testing::PrintToString(Shown);
}

TEST(EscapingSweep, EveryStringOfOneAndTwoBytesIsSafeAndReadsBack) {
  for (int A = 0; A < 256; ++A) {
    ExpectSafeAndReversible(std::string(1, static_cast<char>(A)));
    for (int B = 0; B < 256; ++B) ExpectSafeAndReversible({static_cast<char>(A), static_cast<char>(B)});
  }
}

// Three bytes after each lead byte: every second byte, with a third from
// each range that decides (ASCII, continuation low and high, a lead, 0xFF),
// and four-byte leads cut short or completed.
TEST(EscapingSweep, ThreeAndFourByteSequencesAreSafeAndReadBack) {
  for (int A = 0x80; A < 256; ++A)
    for (int B = 0; B < 256; ++B)
      for (int C : {0x41, 0x80, 0x9B, 0xBF, 0xC2, 0xFF}) {
        ExpectSafeAndReversible({static_cast<char>(A), static_cast<char>(B), static_cast<char>(C)});
        ExpectSafeAndReversible({static_cast<char>(A), static_cast<char>(B), static_cast<char>(C), '\x80'});
      }
}

// A megabyte of hostile bytes: every one is escaped, nothing is lost, and
// the work grows with the input (no quadratic path: a hang guard, not a
// timing).
TEST(EscapingSweep, HugeInputIsEscapedWhole) {
  const std::string Raw(1 << 20, '\x9B');
  std::string Expected;
  for (int I = 0; I < (1 << 20); ++I) Expected += "\\x9B";
  EXPECT_TRUE(Escaped(Raw) == Expected);
  std::string Mixed;
  for (int I = 0; I < (1 << 18); ++I) Mixed += "a\xC2\x9B\xE2\x82";
  const std::string Shown = Escaped(Mixed);
  EXPECT_EQ(Shown.size(), (1u << 18) * std::string(R"(a\xC2\x9B\xE2\x82)").size());
  EXPECT_EQ(Unescaped(Shown), Mixed);
}

}  // namespace

namespace {

// A line longer than the fixed buffer is cut whole characters short, says
// so with "...", and still ends in its newline; a program's name alone
// makes no "PROGRAM: " when empty.
TEST(FixedMessageLine, ALongLineIsCutBetweenCharacters) {
  struct Case {
    const char* Why;
    std::string Piece;  // repeated past the buffer
  };
  const Case Cases[] = {
      {"ASCII", "a"},
      {"two-byte characters", "\xC3\xA9"},
      {"four-byte characters", "\xF0\x9F\x98\x80"},
      {"escapes", "\x1B"},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Why);
    std::string Long;
    while (Long.size() < 3 * TFixedMessageLine::kCapacity) Long += C.Piece;
    TFixedMessageLine Line("");
    Line.AddEscaped(Long).Add("never shown");
    const std::string Shown(Line.Line());
    ASSERT_LE(Shown.size(), TFixedMessageLine::kCapacity);
    EXPECT_GT(Shown.size(), TFixedMessageLine::kCapacity - 8);
    ASSERT_GE(Shown.size(), 4u);
    EXPECT_EQ(Shown.substr(Shown.size() - 4), "...\n");
    const std::string Kept = Shown.substr(0, Shown.size() - 4);
    EXPECT_EQ(Escaped(Long).rfind(Kept, 0), 0u) << "not a prefix of the whole line";
    EXPECT_EQ(ValidUtf8(Kept), Kept) << "cut inside a character";
  }
  TFixedMessageLine Short("");
  EXPECT_EQ(Short.Add("x").Line(), "x\n");
}

}  // namespace
