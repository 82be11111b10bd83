// The text layer: the lossy UTF-8 decoder with its one replacement policy,
// the Latin-1 conversion for X, and the locale-free lower-case mapping,
// checked against glibc's own over every code point.
#include <gtest/gtest.h>

#include <locale.h>
#include <wctype.h>

#include <string>

#include "platform/text/lower_case.h"
#include "platform/text/utf8.h"

namespace {

// A char32_t constant, so a braced row can mix it with literals such as U'A' and plain code points
// such as 0xE9 when it builds its u32string.
constexpr char32_t R = kReplacementCharacter;

// Bytes built from a plain literal would end at the first NUL, so a row that needs a zero byte has
// to give the length, as std::string("\x00", 1) does.
struct DecodeCase {
  const char* Why;
  std::string Bytes;
  std::u32string Characters;
};

class Utf8Decoding : public testing::TestWithParam<DecodeCase> {};

// Whole strings are compared, so the number of replacements counts as well as their place: E2 82
// 41 must give exactly two characters, one replacement and then 'A'.
TEST_P(Utf8Decoding, ReplacesEachIllFormedPieceOnce) {
  EXPECT_EQ(DecodeUtf8(GetParam().Bytes), GetParam().Characters) << GetParam().Why;
}

// The replacements follow the standard's maximal-subpart practice (Unicode
// 15, table 3-8).
const DecodeCase kDecodeCases[] = {
    {"ASCII", "Az09", U"Az09"},
    {"two, three and four bytes", "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", U"\u00E9\u20AC\U0001F600"},
    {"lowest and highest scalar values", std::string("\x00", 1) + "\xF4\x8F\xBF\xBF",
     std::u32string(1, 0) + U"\U0010FFFF"},
    {"lone continuation bytes", "\x80\xBF", {R, R}},
    {"bytes that never start a sequence", "\xC0\xC1\xF5\xFF", {R, R, R, R}},
    {"overlong two-byte form", "\xC0\xAF", {R, R}},
    {"overlong three-byte form", "\xE0\x80\xAF", {R, R, R}},
    {"surrogate", "\xED\xA0\x80", {R, R, R}},
    {"past U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}},
    {"truncated three-byte sequence then ASCII", "\xE2\x82" "A", {R, U'A'}},
    {"truncated four-byte sequence at the end", "\xF0\x9F\x98", {R}},
    {"truncated sequence followed by a good one", "\xE2\x82\xC3\xA9", {R, 0xE9}},
    {"the standard's own example", "\x61\xF1\x80\x80\xE1\x80\xC2\x62\x80\x63\x80\xBF\x64",
     {U'a', R, R, R, U'b', R, U'c', R, R, U'd'}},
};

INSTANTIATE_TEST_SUITE_P(Bytes, Utf8Decoding, testing::ValuesIn(kDecodeCases));

// The round trip alone would miss an encoder and a decoder that are wrong in matching ways; the
// byte strings in the decoding table pin the decoder on its own.
TEST(Utf8Encoding, RoundTripsEveryScalarValueAndReplacesTheRest) {
  for (char32_t Code = 0; Code <= 0x10FFFF; ++Code) {
    // Surrogates are no scalar values and encode as the replacement character, so they could not
    // come back unchanged.
    if (Code >= 0xD800 && Code <= 0xDFFF) continue;
    const std::u32string One(1, Code);
    ASSERT_EQ(DecodeUtf8(EncodeUtf8(One)), One) << std::hex << static_cast<unsigned>(Code);
  }
  EXPECT_EQ(EncodeUtf8(U"\xD800"), "\xEF\xBF\xBD");
  // 0x110000 is the first value past the last code point.
  EXPECT_EQ(EncodeUtf8(std::u32string(1, 0x110000)), "\xEF\xBF\xBD");
}

// One input with the results of three functions. Fits has its own column because a '?' in Latin1
// proves nothing: C3 A9 3F fits and gives E9 3F with a real question mark, while C4 80 does not
// fit and gives '?' as a substitute.
struct TextCase {
  const char* Why;
  std::string Bytes;
  std::string Valid;   // ValidUtf8
  std::string Latin1;  // Latin1Of
  bool Fits;           // FitsLatin1
};

class Utf8Conversions : public testing::TestWithParam<TextCase> {};

TEST_P(Utf8Conversions, ReplaceAsTheDecoderDoes) {
  const TextCase& C = GetParam();
  EXPECT_EQ(ValidUtf8(C.Bytes), C.Valid) << C.Why;
  EXPECT_EQ(Latin1Of(C.Bytes), C.Latin1) << C.Why;
  EXPECT_EQ(FitsLatin1(C.Bytes), C.Fits) << C.Why;
}

// A std::string, so that "a" + Fffd + "z" concatenates. It has to stay above the table: objects in
// one file are initialised in order of definition, and the rows read it while they are built.
const std::string Fffd = "\xEF\xBF\xBD";

const TextCase kTextCases[] = {
    {"ASCII", "Logo Quarvel", "Logo Quarvel", "Logo Quarvel", true},
    {"e acute then a question mark", "\xC3\xA9?", "\xC3\xA9?", "\xE9?", true},
    {"the last Latin-1 character", "\xC3\xBF", "\xC3\xBF", "\xFF", true},
    {"the first character past Latin-1", "\xC4\x80", "\xC4\x80", "?", false},
    {"euro and emoji", "\xE2\x82\xAC\xF0\x9F\x98\x80", "\xE2\x82\xAC\xF0\x9F\x98\x80", "??", false},
    {"stray continuation byte", "a\x80z", "a" + Fffd + "z", "a?z", false},
    {"cut short at the end: one replacement", "a\xE2\x82", "a" + Fffd, "a?", false},
    {"overlong slash", "\xC0\xAF", Fffd + Fffd, "??", false},
    {"surrogate", "\xED\xA0\x80", Fffd + Fffd + Fffd, "???", false},
    {"beyond U+10FFFF", "\xF4\x90\x80\x80", Fffd + Fffd + Fffd + Fffd, "????", false},
    {"a Latin-1 byte is not UTF-8", "caf\xE9!", "caf" + Fffd + "!", "caf?!", false},
};

INSTANTIATE_TEST_SUITE_P(Texts, Utf8Conversions, testing::ValuesIn(kTextCases));

TEST(Utf8CharacterEnds, FallAfterEachWholeCharacter) {
  const std::string Text = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
  // The characters take 1, 2, 3, 4 and 1 bytes, so the running sums are 1, 3, 6, 10 and 11; the
  // last one equals the text's size.
  EXPECT_EQ(CharacterEnds(Text), (std::vector<std::size_t>{1, 3, 6, 10, 11}));
  // The second argument is a byte offset to start from. The results still count from the start of
  // the text, and the end at 3 itself is left out.
  EXPECT_EQ(CharacterEnds(Text, 3), (std::vector<std::size_t>{6, 10, 11}));
  EXPECT_EQ(CharacterEnds(Text, 11), std::vector<std::size_t>{});
}

struct CaseMapping {
  char32_t Code;
  char32_t Lower;
};

class LowerCase : public testing::TestWithParam<CaseMapping> {};

TEST_P(LowerCase, MapsByTheUnicodeSimpleMapping) {
  // Compared as unsigned so that a failure shows plain numbers.
  EXPECT_EQ(static_cast<unsigned>(ToLowerCase(GetParam().Code)),
            static_cast<unsigned>(GetParam().Lower));
}

// Rows that map to themselves guard the edges and gaps of ranges: 0x00D7 sits among capitals that
// move up by 0x20, yet must stay. Others move by unusual distances, such as 0x0178 down to 0x00FF
// and 0x10400 up by 0x28.
const CaseMapping kCaseMappings[] = {
    {U'A', U'a'},       {U'Z', U'z'},       {U'@', U'@'},       {U'[', U'['},
    {U'a', U'a'},       {0x00C0, 0x00E0},   {0x00D7, 0x00D7},   {0x00DE, 0x00FE},
    {0x00DF, 0x00DF},   {0x0100, 0x0101},   {0x0101, 0x0101},   {0x0130, U'i'},
    {0x0178, 0x00FF},   {0x0141, 0x0142},   {0x0391, 0x03B1},   {0x03A2, 0x03A2},
    {0x03A3, 0x03C3},   {0x0401, 0x0451},   {0x0410, 0x0430},   {0x042F, 0x044F},
    {0x1E9E, 0x00DF},   {0x2126, 0x03C9},   {0x212A, U'k'},     {0xFF21, 0xFF41},
    {0x10400, 0x10428}, {0x1E900, 0x1E922}, {0x65E5, 0x65E5},   {0xFFFD, 0xFFFD},
};

INSTANTIATE_TEST_SUITE_P(Codes, LowerCase, testing::ValuesIn(kCaseMappings));

// A lower-case letter has no lower case of its own: a mapping that lands on
// another capital (a wrong delta or stride in the table) shows up here.
TEST(LowerCaseTable, IsIdempotentOverAllCodePoints) {
  for (char32_t Code = 0; Code <= 0x10FFFF; ++Code) {
    const char32_t Lower = ToLowerCase(Code);
    ASSERT_EQ(static_cast<unsigned>(ToLowerCase(Lower)), static_cast<unsigned>(Lower))
        << std::hex << static_cast<unsigned>(Code);
    // Only changed results are checked, since the sweep also passes through the surrogates, which
    // may map to themselves; no letter may be mapped onto one or past 0x10FFFF.
    if (Lower != Code) {
      ASSERT_TRUE(Lower < 0xD800 || (Lower > 0xDFFF && Lower <= 0x10FFFF));
    }
  }
}

// glibc's C.UTF-8 locale carries the same simple mappings: an independent
// table to hold ours against, code point by code point.
TEST(LowerCaseTable, AgreesWithGlibcOverAllCodePoints) {
  // A separate locale object holding only the character-type category; the process's own locale is
  // left as it was.
  const locale_t Utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  // Has to stop the test here, because towlower_l has no defined behaviour with a null locale.
  ASSERT_NE(Utf8, static_cast<locale_t>(nullptr)) << "no C.UTF-8 locale";
  for (char32_t Code = 0; Code <= 0x10FFFF; ++Code) {
    const auto Theirs = static_cast<char32_t>(towlower_l(static_cast<wint_t>(Code), Utf8));
    ASSERT_EQ(static_cast<unsigned>(ToLowerCase(Code)), static_cast<unsigned>(Theirs))
        << std::hex << static_cast<unsigned>(Code);
  }
  freelocale(Utf8);
}

}  // namespace
