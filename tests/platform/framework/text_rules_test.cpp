// The application title rule and the error report's full-stop rule, as
// tables of paths and messages with the text a user must see.
#include <gtest/gtest.h>

#include <string>

#include "platform/framework/application.h"
#include "platform/text/utf8.h"

namespace {

struct TitleCase {
  const char* Why;
  std::string Path;
  std::string Title;
};

class TitleRule : public testing::TestWithParam<TitleCase> {};

TEST_P(TitleRule, GivesTheExpectedTitle) {
  const TitleCase& Case = GetParam();
  EXPECT_EQ(ApplicationTitle(Case.Path), Case.Title) << Case.Why;
}

const TitleCase kTitleCases[] = {
    {"upper-case name, cut at the dot", "SHAPES.EXE", "Shapes"},
    {"cut at the first dot, not the last", "Demo.App.exe", "Demo"},
    {"directory dropped; a lower-case first letter is kept, not raised", "/usr/bin/quarvel",
     "quarvel"},
    {"directory dropped, rest lowered", "/opt/Logo/QUARVEL", "Quarvel"},
    {"a dot in the directory does not cut", "/home/a.b/Tool", "Tool"},
    {"accented capitals are lowered", "ÉCLAIR", "Éclair"},
    {"the first character is kept, even a capital with accent", "ÀBC", "Àbc"},
    {"a lower-case first character stays lower case", "éCOLE.bin", "école"},
    {"Greek capitals", "ΑΘΗΝΑ", "Αθηνα"},
    {"Cyrillic capitals", "МОСКВА.exe", "Москва"},
    {"capitals outside Latin-1: Latin Extended-A", "ŁÓDŹ", "Łódź"},
    {"fullwidth Latin capitals", "ＡＢＣ", "Ａｂｃ"},
    {"letters without case and digits are untouched", "X11日本2", "X11日本2"},
    {"empty path", "", ""},
    {"leading dot leaves nothing", ".hidden", ""},
    {"path ending in a slash has no name", "/usr/bin/", ""},
    {"a stray byte is replaced", "AB\xFF" "CD", "Ab\xEF\xBF\xBD" "cd"},
    {"an invalid first byte is replaced too", "\xC0" "ABC", "\xEF\xBF\xBD" "abc"},
    {"a sequence cut short is one replacement", "Q\xE2\x82", "Q\xEF\xBF\xBD"},
    {"an encoded surrogate is not a character", "Q\xED\xA0\x80Z",
     "Q\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBDz"},
    {"an overlong slash does not count as a directory", "A\xC0\xAF" "B",
     "A\xEF\xBF\xBD\xEF\xBF\xBD" "b"},
};

INSTANTIATE_TEST_SUITE_P(Paths, TitleRule, testing::ValuesIn(kTitleCases));

// Whatever the bytes of a file name, the title is well-formed UTF-8: every
// byte value alone, amid letters, at the end, and repeated. (Well-formed
// text is exactly the text that decoding and encoding again leaves alone;
// an ill-formed byte would come back as U+FFFD's three bytes.)
TEST(TitleRuleOutput, IsAlwaysWellFormedUtf8) {
  for (int Byte = 1; Byte < 256; ++Byte) {
    const char B = static_cast<char>(Byte);
    for (const std::string& Name : {std::string{B}, std::string{'A', B, 'C'},
                                    std::string{'Z', B}, std::string{B, B, B, B}}) {
      const std::string Title = ApplicationTitle(Name);
      EXPECT_EQ(EncodeUtf8(DecodeUtf8(Title)), Title) << "byte " << Byte;
    }
  }
}

struct StopCase {
  std::string Message;
  std::string Shown;
};

class FullStopRule : public testing::TestWithParam<StopCase> {};

TEST_P(FullStopRule, AppendsAFullStopOnlyAfterCodesAboveIt) {
  EXPECT_EQ(WithFullStop(GetParam().Message), GetParam().Shown);
}

const StopCase kStopCases[] = {
    {"ChoosePixelFormat failed 2000", "ChoosePixelFormat failed 2000."},
    {"wglMakeCurrent failed 0", "wglMakeCurrent failed 0."},
    {"Error in Paint\rinvalid enumerant", "Error in Paint\rinvalid enumerant."},
    {"ends in a slash/", "ends in a slash/."},   // '/' is 47, just above '.'
    {"already stopped.", "already stopped."},    // '.' itself
    {"a hyphen-", "a hyphen-"},                  // '-' is 45, just below
    {"shouted!", "shouted!"},
    {"(closed)", "(closed)"},
    {"trailing blank ", "trailing blank "},
    {"", ""},
    {"déjà vu é", "déjà vu é."},                 // non-ASCII ends above '.'
};

INSTANTIATE_TEST_SUITE_P(Messages, FullStopRule, testing::ValuesIn(kStopCases));

}  // namespace
