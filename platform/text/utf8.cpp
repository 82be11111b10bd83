// Table 3-7 of the Unicode standard decides what is well formed: the second
// byte's range depends on the first byte, every later byte is 80..BF.
#include "platform/text/utf8.h"

namespace {

struct Lead {
  int Length;                   // bytes in the sequence
  unsigned char Low, High;      // allowed range of the second byte
};

// Lead byte -> sequence length and second-byte range; Length 0 for a byte
// that cannot start a sequence.
constexpr Lead LeadOf(unsigned char Byte) {
  if (Byte < 0x80) return {1, 0, 0};
  if (Byte >= 0xC2 && Byte <= 0xDF) return {2, 0x80, 0xBF};
  if (Byte == 0xE0) return {3, 0xA0, 0xBF};
  if (Byte >= 0xE1 && Byte <= 0xEC) return {3, 0x80, 0xBF};
  if (Byte == 0xED) return {3, 0x80, 0x9F};  // no surrogates
  if (Byte >= 0xEE && Byte <= 0xEF) return {3, 0x80, 0xBF};
  if (Byte == 0xF0) return {4, 0x90, 0xBF};
  if (Byte >= 0xF1 && Byte <= 0xF3) return {4, 0x80, 0xBF};
  if (Byte == 0xF4) return {4, 0x80, 0x8F};  // nothing past U+10FFFF
  return {0, 0, 0};
}

}  // namespace

TUtf8Piece FirstUtf8Piece(std::string_view Text) {
  const auto Byte = static_cast<unsigned char>(Text[0]);
  const Lead L = LeadOf(Byte);
  if (L.Length == 1) return {Byte, 1, true};
  if (L.Length == 0) return {kReplacementCharacter, 1, false};
  char32_t Code = Byte & (0xFF >> (L.Length + 1));
  std::size_t Taken = 1;
  for (; Taken < static_cast<std::size_t>(L.Length) && Taken < Text.size(); ++Taken) {
    const auto Next = static_cast<unsigned char>(Text[Taken]);
    const unsigned char Low = Taken == 1 ? L.Low : 0x80;
    const unsigned char High = Taken == 1 ? L.High : 0xBF;
    if (Next < Low || Next > High) break;
    Code = Code << 6 | (Next & 0x3F);
  }
  // A sequence cut short is replaced as a whole, the offending byte kept
  // for the next character.
  if (Taken != static_cast<std::size_t>(L.Length)) return {kReplacementCharacter, Taken, false};
  return {Code, Taken, true};
}

std::u32string DecodeUtf8(std::string_view Text) {
  std::u32string Result;
  Result.reserve(Text.size());
  while (!Text.empty()) {
    const TUtf8Piece Piece = FirstUtf8Piece(Text);
    Result.push_back(Piece.Code);
    Text.remove_prefix(Piece.Length);
  }
  return Result;
}

std::string EncodeUtf8(std::u32string_view Text) {
  std::string Result;
  Result.reserve(Text.size());
  for (char32_t Code : Text) {
    if (Code > 0x10FFFF || (Code >= 0xD800 && Code <= 0xDFFF)) Code = kReplacementCharacter;
    if (Code < 0x80) {
      Result.push_back(static_cast<char>(Code));
    } else if (Code < 0x800) {
      Result.push_back(static_cast<char>(0xC0 | Code >> 6));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
      Result.push_back(static_cast<char>(0xE0 | Code >> 12));
      Result.push_back(static_cast<char>(0x80 | (Code >> 6 & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    } else {
      Result.push_back(static_cast<char>(0xF0 | Code >> 18));
      Result.push_back(static_cast<char>(0x80 | (Code >> 12 & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code >> 6 & 0x3F)));
      Result.push_back(static_cast<char>(0x80 | (Code & 0x3F)));
    }
  }
  return Result;
}

std::string ValidUtf8(std::string_view Text) { return EncodeUtf8(DecodeUtf8(Text)); }

std::string Latin1Of(std::string_view Utf8) {
  std::string Result;
  for (char32_t Code : DecodeUtf8(Utf8)) Result.push_back(Code <= 0xFF ? static_cast<char>(Code) : '?');
  return Result;
}

bool FitsLatin1(std::string_view Utf8) {
  for (char32_t Code : DecodeUtf8(Utf8))
    if (Code > 0xFF) return false;
  return true;
}

std::vector<std::size_t> CharacterEnds(std::string_view Text, std::size_t Begin) {
  // In well-formed text every byte but a continuation byte (10xxxxxx)
  // starts a character.
  std::vector<std::size_t> Ends;
  for (std::size_t I = Begin + 1; I <= Text.size(); ++I) {
    if (I == Text.size() || (static_cast<unsigned char>(Text[I]) & 0xC0) != 0x80) Ends.push_back(I);
  }
  return Ends;
}
