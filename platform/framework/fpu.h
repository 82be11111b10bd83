// The floating-point setting the program runs with: every exception masked,
// so a division by zero or an invalid operation quietly gives an infinity or
// a NaN. On x86 that is the x87 control word 0x133F (extended precision,
// round to nearest) and all SSE exceptions masked in MXCSR.
#pragma once

#include <cstdint>

inline constexpr std::uint16_t kProgramControlWord = 0x133F;

void SetProgramFloatingPointMode();
std::uint16_t ReadX87ControlWord();
