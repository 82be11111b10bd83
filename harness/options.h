// The command lines of the bench drivers: "--name=value" options and the
// numbers and sizes in them, parsed one way for every driver.
//
// Numbers are decimal digits only: no sign, no spaces, no leading zero, no
// trailing text ("12ms" and "0x10" are refused, not read as 12 and 0).
//
// Needs nothing. Does not: report unknown or wrong options (the caller
// decides and prints its usage).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The value of Arg when it is "Name=value".
std::optional<std::string> OptionValue(std::string_view Arg, std::string_view Name);

// A whole number from Min to Max.
std::optional<int> OptionNumber(std::string_view Text, int Min, int Max);

struct OptionSize {
  int Width;
  int Height;
};

// "WIDTHxHEIGHT", each from 1 to Max.
std::optional<OptionSize> OptionSizeValue(std::string_view Text, int Max);

// One option of a driver: its name, and what takes its value and says
// whether the value is a valid one. A bare option (a switch) is the name
// alone, and its Take gets an empty value; any other is "Name=value".
struct OptionRule {
  std::string_view Name;
  std::function<bool(const std::string& Value)> Take;
  bool Bare = false;
};

// Takes each argument after the program's name by the rule it matches.
// False at the first argument that no rule matches or whose value its rule
// refuses.
bool TakeOptions(int argc, char** argv, const std::vector<OptionRule>& Rules);

// The rules most options need: the text as it is; a whole number from Min
// to Max; a size, each side from 1 to Max.
OptionRule TextOption(std::string_view Name, std::string& Into);
OptionRule NumberOption(std::string_view Name, int& Into, int Min, int Max);
OptionRule SizeOption(std::string_view Name, OptionSize& Into, int Max);
