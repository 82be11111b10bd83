// Escaped character by character, as the one UTF-8 decoder cuts the text: a
// terminal takes a raw 0x9B for CSI as readily as its encoded form, so an
// ill-formed piece is shown byte for byte just as a control is.
#include "platform/text/escape.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/text/utf8.h"

namespace {

bool IsControl(char32_t Code) { return Code < 0x20 || (Code >= 0x7F && Code <= 0x9F); }

// The one escaping rule, for a string and for a fixed buffer alike: Put
// takes each piece of the escaped text. Allocates nothing itself.
template <typename TPut>
void EscapeInto(std::string_view Text, TPut&& Put) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  while (!Text.empty()) {
    const TUtf8Piece Piece = FirstUtf8Piece(Text);
    const std::string_view Bytes = Text.substr(0, Piece.Length);
    Text.remove_prefix(Piece.Length);
    if (!Piece.WellFormed || IsControl(Piece.Code)) {
      for (char Byte : Bytes) {
        const auto Code = static_cast<unsigned char>(Byte);
        if (Code == '\n') {
          Put("\\n");
        } else if (Code == '\t') {
          Put("\\t");
        } else if (Code == '\r') {
          Put("\\r");
        } else {
          const char Escape[4] = {'\\', 'x', kHex[Code >> 4], kHex[Code & 0xF]};
          Put(std::string_view(Escape, 4));
        }
      }
    } else if (Piece.Code == '\\') {
      Put("\\\\");
    } else {
      Put(Bytes);
    }
  }
}

}  // namespace

std::string Escaped(std::string_view Text) {
  std::string Out;
  Out.reserve(Text.size());
  EscapeInto(Text, [&Out](std::string_view Piece) { Out += Piece; });
  return Out;
}

std::string MessageLine(std::string_view Program, std::string_view Message) {
  std::string Line = Program.empty() ? std::string() : Escaped(Program) + ": ";
  Line += Message;
  Line += '\n';
  return Line;
}

TFixedMessageLine::TFixedMessageLine(std::string_view Program) {
  if (Program.empty()) return;
  AddEscaped(Program);
  Add(": ");
}

TFixedMessageLine& TFixedMessageLine::Add(std::string_view Text) {
  if (Cut_) return *this;
  // Room is kept for "..." and the newline: a cut line still says so.
  const std::size_t Room = kCapacity - kReserved - Size_;
  if (Text.size() > Room) {
    // Not inside a UTF-8 sequence: the cut line is still well-formed.
    std::size_t Keep = Room;
    while (Keep > 0 && (static_cast<unsigned char>(Text[Keep]) & 0xC0) == 0x80) --Keep;
    std::memcpy(Text_ + Size_, Text.data(), Keep);
    Size_ += Keep;
    std::memcpy(Text_ + Size_, "...", 3);
    Size_ += 3;
    Cut_ = true;
    return *this;
  }
  std::memcpy(Text_ + Size_, Text.data(), Text.size());
  Size_ += Text.size();
  return *this;
}

TFixedMessageLine& TFixedMessageLine::AddEscaped(std::string_view Text) {
  EscapeInto(Text, [this](std::string_view Piece) { Add(Piece); });
  return *this;
}

std::string_view TFixedMessageLine::Line() {
  if (Size_ == 0 || Text_[Size_ - 1] != '\n') Text_[Size_++] = '\n';
  return {Text_, Size_};
}

void TFixedMessageLine::Write(int Fd) {
  const std::string_view Whole = Line();
  std::size_t Done = 0;
  while (Done < Whole.size()) {
    const ssize_t Written = write(Fd, Whole.data() + Done, Whole.size() - Done);
    if (Written > 0) {
      Done += static_cast<std::size_t>(Written);
    } else if (Written < 0 && errno == EINTR) {
      continue;
    } else {
      return;  // nowhere left to say it
    }
  }
}
