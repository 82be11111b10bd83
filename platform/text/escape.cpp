// Escaped character by character, as the one UTF-8 decoder cuts the text: a
// terminal takes a raw 0x9B for CSI as readily as its encoded form, so an
// ill-formed piece is shown byte for byte just as a control is.
#include "platform/text/escape.h"

#include <cstdio>

#include "platform/text/utf8.h"

namespace {

bool IsControl(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F); }

void AppendEscape(std::string& Out, unsigned char Byte) {
  switch (Byte) {
    case '\n':
      Out += "\\n";
      return;
    case '\t':
      Out += "\\t";
      return;
    case '\r':
      Out += "\\r";
      return;
    default: {
      char Text[8];
      std::snprintf(Text, sizeof Text, "\\x%02X", Byte);
      Out += Text;
    }
  }
}

}  // namespace

std::string Escaped(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  while (!Text.empty()) {
    const TUtf8Piece Piece = FirstUtf8Piece(Text);
    const std::string_view Bytes = Text.substr(0, Piece.Length);
    Text.remove_prefix(Piece.Length);
    if (!Piece.WellFormed || IsControl(Piece.Code)) {
      for (char Byte : Bytes) AppendEscape(Out, static_cast<unsigned char>(Byte));
    } else if (Piece.Code == '\\') {
      Out += "\\\\";
    } else {
      Out += Bytes;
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
