// Escaped byte by byte; a C1 control is two bytes in UTF-8 (C2 80..C2 9F).
#include "platform/text/escape.h"

#include <cstdio>

namespace {

void AppendHex(std::string& Out, unsigned char Byte) {
  char Text[8];
  std::snprintf(Text, sizeof Text, "\\x%02X", Byte);
  Out += Text;
}

}  // namespace

std::string Escaped(std::string_view Text) {
  std::string Out;
  for (std::size_t I = 0; I < Text.size(); ++I) {
    const auto Byte = static_cast<unsigned char>(Text[I]);
    if (Byte == '\n') {
      Out += "\\n";
    } else if (Byte == '\t') {
      Out += "\\t";
    } else if (Byte == '\r') {
      Out += "\\r";
    } else if (Byte < 0x20 || Byte == 0x7F) {
      AppendHex(Out, Byte);
    } else if (Byte == 0xC2 && I + 1 < Text.size() && static_cast<unsigned char>(Text[I + 1]) >= 0x80 &&
               static_cast<unsigned char>(Text[I + 1]) <= 0x9F) {
      AppendHex(Out, Byte);
      AppendHex(Out, static_cast<unsigned char>(Text[++I]));
    } else if (Byte == '\\') {
      Out += "\\\\";
    } else {
      Out += static_cast<char>(Byte);
    }
  }
  return Out;
}

std::string MessageLine(std::string_view Program, std::string_view Message) {
  std::string Line = Program.empty() ? std::string() : Escaped(Program) + ": ";
  Line += Message;
  Line += '\n';
  return Line;
}
