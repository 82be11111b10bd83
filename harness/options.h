// The "--name=value" options of the bench drivers.
//
// Needs nothing. Does not: report unknown options (the caller decides).
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The value of Arg when it is "Name=value".
inline std::optional<std::string> OptionValue(std::string_view Arg, std::string_view Name) {
  if (Arg.starts_with(Name) && Arg.size() > Name.size() && Arg[Name.size()] == '=')
    return std::string(Arg.substr(Name.size() + 1));
  return std::nullopt;
}
