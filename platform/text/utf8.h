// UTF-8 to code points and back: the program's one UTF-8 decoder, used by
// the title rule, the window and box captions and the error box's text.
// Decoding never
// fails: each ill-formed piece (a stray byte, a cut-off sequence, an overlong
// form, a surrogate, a value past U+10FFFF) becomes one U+FFFD, the maximal
// subpart practice of the Unicode standard, so whatever comes in, valid UTF-8
// goes out.
//
// Needs from the caller: nothing. Does not: normalise, or know about case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string DecodeUtf8(std::string_view Text);

// The first character of a non-empty Text as DecodeUtf8 takes it: its code
// point (U+FFFD for an ill-formed piece), the bytes it spans, and whether
// they were well formed.
struct TUtf8Piece {
  char32_t Code;
  std::size_t Length;
  bool WellFormed;
};
TUtf8Piece FirstUtf8Piece(std::string_view Text);
// Code points that are not Unicode scalar values are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view Text);

// Text as well-formed UTF-8: every ill-formed piece replaced as DecodeUtf8
// replaces it, everything else kept byte for byte.
std::string ValidUtf8(std::string_view Text);

// The offsets after each character of well-formed UTF-8 Text that starts at
// or after Begin (a character boundary), the end of Text last.
std::vector<std::size_t> CharacterEnds(std::string_view Text, std::size_t Begin = 0);

// ISO Latin-1, one byte a character, for X's STRING properties and core
// fonts: a character past U+00FF (a replacement character included) becomes
// "?".
std::string Latin1Of(std::string_view Utf8);
// Whether Latin1Of gives back every character of Utf8 (it is well formed and
// has nothing past U+00FF).
bool FitsLatin1(std::string_view Utf8);
