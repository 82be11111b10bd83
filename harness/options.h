// The command lines of the bench drivers: "--name=value" options and the
// numbers and sizes in them, parsed one way for every driver.
//
// Numbers are decimal digits only: no sign, no spaces, no leading zero, no
// trailing text ("12ms" and "0x10" are refused, not read as 12 and 0).
//
// Needs nothing. Does not: report unknown or wrong options (the caller
// decides and prints its usage).
#pragma once

#include <optional>
#include <string>
#include <string_view>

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
