// The handle and integer types of the Windows API, as the rest of the program
// names them. The handles are opaque pointers to the platform layer's own
// records (the x11 layer's window, a drawable binding, a GLX context); nothing
// outside platform/ looks inside them, so a test can supply its own records.
#pragma once

#include <cstdint>

using BYTE = std::uint8_t;
using WORD = std::uint16_t;
using DWORD = std::uint32_t;
using BOOL = int;

inline constexpr BOOL FALSE = 0;
inline constexpr BOOL TRUE = 1;

using HWND = struct TXWindow*;  // a top-level window of ours
using HDC = struct HDC__*;      // a device context: the window, as GL draws to it
using HGLRC = struct HGLRC__*;  // a rendering context
