// The bench drivers' command-line pieces, against hand-written cases.
#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

#include "harness/options.h"

namespace {

// Checks the option helpers from the smallest piece up: splitting a value from its name, reading a
// number or a size, then applying a driver's rules to a whole argument list. Each table row gives
// an input and its exact outcome, with nullopt or false meaning refused. The helpers only report a
// refusal by their result; an empty value is passed on, and refusing it is left to the number rule
// or to the driver.
TEST(OptionValue, TakesTheValueOfExactlyThatName) {
  EXPECT_EQ(OptionValue("--runs=81", "--runs"), "81");
  EXPECT_EQ(OptionValue("--runs=", "--runs"), "");  // an empty value, for the caller to refuse
  EXPECT_EQ(OptionValue("--runs", "--runs"), std::nullopt);
  EXPECT_EQ(OptionValue("--runsx=3", "--runs"), std::nullopt);
  // Only the first equals sign after the name separates; later ones belong to the value.
  EXPECT_EQ(OptionValue("--work-dir=/a=b", "--work-dir"), "/a=b");
}

TEST(OptionNumber, DigitsOnlyWithinTheRange) {
  struct Case {
    const char* Text;
    int Min, Max;
    std::optional<int> Expected;
  };
  // Both ends of the range are allowed. Most malformed rows use a range that would admit the
  // number a looser parser might read, so the form alone must refuse them: -3 lies within -10 to
  // 10, and 010 would fit 1 to 100 as ten or as octal eight. A lone 0 is still a number.
  const Case Cases[] = {
      {"81", 1, INT_MAX, 81},
      {"1", 1, INT_MAX, 1},
      {"0", 0, 10, 0},
      {"0", 1, 10, std::nullopt},
      {"11", 1, 10, std::nullopt},
      {"2147483647", 1, INT_MAX, INT_MAX},
      {"2147483648", 1, INT_MAX, std::nullopt},  // past int, not wrapped
      {"99999999999999999999", 1, INT_MAX, std::nullopt},
      {"", 1, 10, std::nullopt},
      {"-3", -10, 10, std::nullopt},
      {"+3", 1, 10, std::nullopt},
      {" 3", 1, 10, std::nullopt},
      {"3 ", 1, 10, std::nullopt},
      {"12ms", 1, 100, std::nullopt},
      {"0x10", 0, 100, std::nullopt},
      {"010", 1, 100, std::nullopt},
      {"1e3", 1, 10000, std::nullopt},
  };
  for (const Case& C : Cases) EXPECT_EQ(OptionNumber(C.Text, C.Min, C.Max), C.Expected) << '"' << C.Text << '"';
}

TEST(OptionSizeValue, WidthCrossHeightEachWithinTheRange) {
  struct Case {
    const char* Text;
    std::optional<OptionSize> Expected;
  };
  // The limit of 16384 is itself allowed and applies to each side separately; the smallest side is
  // 1. The separator is a lower-case x with no spaces.
  const Case Cases[] = {
      {"200x224", OptionSize{200, 224}},
      {"1x1", OptionSize{1, 1}},
      {"16384x16384", OptionSize{16384, 16384}},
      {"16385x1", std::nullopt},
      {"0x224", std::nullopt},
      {"200x0", std::nullopt},
      {"200", std::nullopt},
      {"200x", std::nullopt},
      {"x224", std::nullopt},
      {"200X224", std::nullopt},
      {"200x224x3", std::nullopt},
      {"200 x 224", std::nullopt},
      {"-200x224", std::nullopt},
  };
  for (const Case& C : Cases) {
    const auto Got = OptionSizeValue(C.Text, 16384);
    // Must stop the test on a mismatch, because the comparisons below read C.Expected whenever Got
    // holds a value.
    ASSERT_EQ(Got.has_value(), C.Expected.has_value()) << '"' << C.Text << '"';
    if (Got) {
      EXPECT_EQ(Got->Width, C.Expected->Width) << C.Text;
      EXPECT_EQ(Got->Height, C.Expected->Height) << C.Text;
    }
  }
}

// A driver's rules taking whole command lines: what each one is left with,
// or that the line is refused.
TEST(TakeOptions, EachArgumentByTheRuleOfItsName) {
  struct Case {
    std::vector<const char*> Args;
    bool Taken;
    std::string Program;
    int Runs;
    bool Quiet;
  };
  // The last three fields are the values left afterwards, also when the line is refused. With
  // --program=/bin/q before --colour=red the program stays set, so a caller must look at the
  // result before using the values.
  const Case Cases[] = {
      {{}, true, "", 5, false},
      {{"--program=/bin/q", "--runs=7"}, true, "/bin/q", 7, false},
      {{"--runs=7", "--runs=9"}, true, "", 9, false},  // the last one counts
      {{"--quiet"}, true, "", 5, true},
      {{"--program="}, true, "", 5, false},            // an empty text, for the driver to refuse
      {{"--program"}, false, "", 5, false},            // not a switch
      {{"--runs=0"}, false, "", 5, false},             // out of range
      {{"--runs="}, false, "", 5, false},
      {{"--runs"}, false, "", 5, false},
      {{"--quiet=yes"}, false, "", 5, false},          // a switch takes no value
      {{"--program=/bin/q", "--colour=red"}, false, "/bin/q", 5, false},  // no rule
      {{"--programme=/bin/q"}, false, "", 5, false},
      {{"program=/bin/q"}, false, "", 5, false},
  };
  for (const Case& C : Cases) {
    std::string Program;
    // Must equal the 5 that rows without a valid --runs expect.
    int Runs = 5;
    bool Quiet = false;
    // Stands for the program's name, which is not read as an option. The casts only fit main's
    // argv type; string literals must not be written to.
    std::vector<char*> Argv{const_cast<char*>("driver")};
    for (const char* Arg : C.Args) Argv.push_back(const_cast<char*>(Arg));
    // The last rule is a switch, marked by the final true. Its callback sets Quiet and, as the
    // assignment yields true, also reports the argument as accepted.
    const bool Taken = TakeOptions(static_cast<int>(Argv.size()), Argv.data(),
                                   {TextOption("--program", Program), NumberOption("--runs", Runs, 1, 10),
                                    {"--quiet", [&](const std::string&) { return Quiet = true; }, true}});
    const std::string Line = testing::PrintToString(C.Args);
    EXPECT_EQ(Taken, C.Taken) << Line;
    EXPECT_EQ(Program, C.Program) << Line;
    EXPECT_EQ(Runs, C.Runs) << Line;
    EXPECT_EQ(Quiet, C.Quiet) << Line;
  }
}

}  // namespace
