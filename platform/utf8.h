// UTF-8 to code points and back, for the application title. Decoding never
// fails: each ill-formed piece (a stray byte, a cut-off sequence, an overlong
// form, a surrogate, a value past U+10FFFF) becomes one U+FFFD, the maximal
// subpart practice of the Unicode standard, so whatever comes in, valid UTF-8
// goes out.
//
// Needs from the caller: nothing. Does not: normalise, or know about case.
#pragma once

#include <string>
#include <string_view>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

std::u32string DecodeUtf8(std::string_view Text);
// Code points that are not Unicode scalar values are written as U+FFFD.
std::string EncodeUtf8(std::u32string_view Text);
