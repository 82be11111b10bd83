// The stop icon of the error box: a red disc with a white diagonal cross,
// computed as an antialiased pixel block so it looks the same on any server.
//
// Needs from the caller: the icon size and the colour behind it. Does not:
// draw anything; the error box copies the pixels to its window.
#pragma once

#include <cstdint>
#include <vector>

// Colours as 0xRRGGBB.
inline constexpr std::uint32_t StopIconRed = 0xD42020;
inline constexpr std::uint32_t StopIconRim = 0x9C1010;
inline constexpr std::uint32_t StopIconCross = 0xFFFFFF;

// Size * Size pixels, row by row from the top left, as 0xRRGGBB; the corners
// outside the disc are Background, blended at the disc's edge.
std::vector<std::uint32_t> RenderStopIcon(int Size, std::uint32_t Background);
