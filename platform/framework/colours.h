// The framework's colours: a form's background and the error box's face
// are the same button face.
#pragma once

#include <cstdint>

using TColor = std::uint32_t;  // 0xRRGGBB
// The button-face colour of the classic desktop the program was designed on.
inline constexpr TColor clBtnFace = 0xF0F0F0;
