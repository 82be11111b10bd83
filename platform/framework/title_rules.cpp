// The application object's two text rules, kept apart from X so that tests
// reach them without a server: the title made from the executable's path,
// and the full stop that the error report adds to a message.
//
// Needs from the caller: nothing. Does not: read the executable's path
// (application.cpp does), or show anything.
#include "platform/framework/title_rules.h"
#include "platform/text/lower_case.h"
#include "platform/text/utf8.h"

std::string ApplicationTitle(std::string_view ExecutablePath) {
  std::string_view Name = ExecutablePath;
  if (const size_t Slash = Name.rfind('/'); Slash != std::string_view::npos)
    Name.remove_prefix(Slash + 1);
  // '.' never occurs inside a multi-byte UTF-8 sequence, so cutting the raw
  // bytes cannot split a character.
  if (const size_t Dot = Name.find('.'); Dot != std::string_view::npos) Name = Name.substr(0, Dot);
  std::u32string Characters = DecodeUtf8(Name);
  for (size_t I = 1; I < Characters.size(); ++I) Characters[I] = ToLowerCase(Characters[I]);
  return EncodeUtf8(Characters);
}

std::string WithFullStop(std::string_view Message) {
  std::string Result(Message);
  // Every byte of a multi-byte character is above '.', as the character's
  // own code is, so the last byte decides.
  if (!Result.empty() && static_cast<unsigned char>(Result.back()) > '.') Result += '.';
  return Result;
}
