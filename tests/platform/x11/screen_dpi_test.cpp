// Xft.dpi as the resource database hands it over, and the scale it gives,
// against values worked out by hand: a number of dots per inch a screen can
// have (24 to 960), blanks around it allowed, anything else nothing; the
// scale Dpi / 96 to the nearest quarter. That a real xrdb setting reaches
// the error box: its own test, once.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/x11/screen_dpi.h"

namespace {

TEST(ParseDpi, TakesANumberAScreenCanHaveAndNothingElse) {
  using namespace std::string_literals;
  struct Case {
    std::string Text;
    std::optional<double> Dpi;
  };
  const Case Cases[] = {
      {"96", 96},
      {"192", 192},
      {"96.5", 96.5},
      {" \t144\t ", 144},
      {"+120", 120},
      {"1e2", 100},
      {"24", 24},
      {"960", 960},
      {"96" + std::string(10000, ' '), 96},
      {"23.99", std::nullopt},
      {"960.01", std::nullopt},
      {"0", std::nullopt},
      {"-5", std::nullopt},
      {"-192", std::nullopt},
      {"1e9", std::nullopt},
      {"1" + std::string(400, '0'), std::nullopt},  // overflows to infinity
      {"1e-400", std::nullopt},
      {"nan", std::nullopt},
      {"NAN(1)", std::nullopt},
      {"inf", std::nullopt},
      {"-infinity", std::nullopt},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"lots", std::nullopt},
      {"96dpi", std::nullopt},
      {"96 96", std::nullopt},
      {"96,5", std::nullopt},
      {"96\n", std::nullopt},
      {"96\xC2\x85", std::nullopt},       // NEL, a C1 control, in UTF-8
      {"\xC2\xA0" "96", std::nullopt},    // a no-break space is no blank
      {"96\x85", std::nullopt},
      {"\xFF" "96", std::nullopt},
      {"96\xFF", std::nullopt},
  };
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::PrintToString(C.Text.substr(0, 40)));
    EXPECT_EQ(ParseDpi(C.Text), C.Dpi);
  }
}

// Only dpi ParseDpi lets through (or the 96 put in its place) come here.
TEST(ScaleForDpi, IsTheNearestQuarterOfTheRatioTo96) {
  struct Case {
    double Dpi;
    double Scale;
  };
  const Case Cases[] = {
      {96, 1},      {100, 1},      {107.9, 1}, {108, 1.25},  // 108 / 96 is 1.125 exactly: halves go up
      {120, 1.25},  {144, 1.5},    {168, 1.75}, {192, 2},    {288, 3},
      {84.1, 1},    {83.9, 0.75},  {72, 0.75}, {48, 0.5},    {36, 0.5},
      {24, 0.25},   {960, 10},
  };
  for (const Case& C : Cases) EXPECT_EQ(ScaleForDpi(C.Dpi), C.Scale) << C.Dpi;
}

}  // namespace
