/*
 * Turns a driver's arguments into values in the caller's variables. TakeOptions finds the first
 * rule that fits each argument and hands the text after the equals sign to its Take, which parses
 * and stores it and says whether it was valid. The ready-made rules hold references, so the
 * variables must outlive them; a refused number or size leaves its variable as it was.
 */
#include "harness/options.h"

#include <algorithm>
#include <charconv>

std::optional<std::string> OptionValue(std::string_view Arg, std::string_view Name) {
  // The size test comes before the index. "--size" does not match "--sizes=3", and "--size=" gives
  // an empty value, not none.
  if (Arg.starts_with(Name) && Arg.size() > Name.size() && Arg[Name.size()] == '=')
    return std::string(Arg.substr(Name.size() + 1));
  return std::nullopt;
}

std::optional<int> OptionNumber(std::string_view Text, int Min, int Max) {
  if (Text.empty() || (Text[0] == '0' && Text.size() > 1)) return std::nullopt;
  for (char C : Text)
    if (C < '0' || C > '9') return std::nullopt;
  int Value = 0;
  const auto [End, Error] = std::from_chars(Text.data(), Text.data() + Text.size(), Value);
  // Digits too many for an int come back as an error from from_chars.
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max) return std::nullopt;
  return Value;
}

std::optional<OptionSize> OptionSizeValue(std::string_view Text, int Max) {
  // Splits at the first x, so "640x480x2" leaves "480x2" for the height, which OptionNumber
  // refuses.
  const std::size_t Cross = Text.find('x');
  if (Cross == std::string_view::npos) return std::nullopt;
  const auto Width = OptionNumber(Text.substr(0, Cross), 1, Max);
  const auto Height = OptionNumber(Text.substr(Cross + 1), 1, Max);
  if (!Width || !Height) return std::nullopt;
  return OptionSize{*Width, *Height};
}

bool TakeOptions(int argc, char** argv, const std::vector<OptionRule>& Rules) {
  for (int I = 1; I < argc; ++I) {
    const std::string_view Arg = argv[I];
    const auto Rule = std::find_if(Rules.begin(), Rules.end(), [&](const OptionRule& R) {
      return R.Bare ? Arg == R.Name : OptionValue(Arg, R.Name).has_value();
    });
    // Arguments before the refused one have already been stored. A repeated option overwrites its
    // earlier value.
    if (Rule == Rules.end() || !Rule->Take(OptionValue(Arg, Rule->Name).value_or(""))) return false;
  }
  return true;
}

OptionRule TextOption(std::string_view Name, std::string& Into) {
  return {Name, [&Into](const std::string& Value) {
            Into = Value;
            return true;
          }};
}

OptionRule NumberOption(std::string_view Name, int& Into, int Min, int Max) {
  return {Name, [&Into, Min, Max](const std::string& Value) {
            const auto Number = OptionNumber(Value, Min, Max);
            if (Number) Into = *Number;
            return Number.has_value();
          }};
}

OptionRule SizeOption(std::string_view Name, OptionSize& Into, int Max) {
  return {Name, [&Into, Max](const std::string& Value) {
            const auto Size = OptionSizeValue(Value, Max);
            if (Size) Into = *Size;
            return Size.has_value();
          }};
}
