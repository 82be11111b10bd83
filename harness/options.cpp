#include "harness/options.h"

#include <charconv>

std::optional<std::string> OptionValue(std::string_view Arg, std::string_view Name) {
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
  if (Error != std::errc() || End != Text.data() + Text.size() || Value < Min || Value > Max) return std::nullopt;
  return Value;
}

std::optional<OptionSize> OptionSizeValue(std::string_view Text, int Max) {
  const std::size_t Cross = Text.find('x');
  if (Cross == std::string_view::npos) return std::nullopt;
  const auto Width = OptionNumber(Text.substr(0, Cross), 1, Max);
  const auto Height = OptionNumber(Text.substr(Cross + 1), 1, Max);
  if (!Width || !Height) return std::nullopt;
  return OptionSize{*Width, *Height};
}
