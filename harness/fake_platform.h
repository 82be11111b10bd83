// A fake platform for unit tests of the main window. Linked in place of
// quarvel_framework (and, with gl_recorder, in place of libGL): it defines
// TForm's and TControlCanvas's members without a window, and the Win32/WGL
// calls of platform/wgl.h, which record every call and fail on request.
//
// Needs from the test: Reset() before each case. Does not: create windows,
// show an error box, or check handles; the handles it hands out are fixed
// records a test compares against.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "platform/wgl/wgl.h"

namespace fake_platform {

struct Call {
  std::string Name = "";  // "GetDC", "ChoosePixelFormat", ..., "GetLastError"
  HWND Window = nullptr;
  HDC DC = nullptr;
  int Format = 0;
  HGLRC Context = nullptr;
  std::optional<PIXELFORMATDESCRIPTOR> Descriptor = std::nullopt;  // a copy, if passed
  std::size_t GlCallsBefore = 0;  // GL calls the recorder held at this call
};

// Forgets the calls recorded here and by gl_recorder, the failures to
// inject and the last error.
void Reset();

const std::vector<Call>& Calls();
std::vector<std::string> CallNames();
// The platform calls and the recorded GL calls together, in the order made.
std::vector<std::string> AllCallNames();

// The handles the fake hands out: GetDC always gives WindowDC(), a form's
// canvas always CanvasDC(), wglCreateContext always Context().
HDC WindowDC();
HDC CanvasDC();
HGLRC Context();

// ChoosePixelFormat's answer when it is not made to fail.
inline constexpr int kChosenFormat = 7;

// From now on Name fails (GetDC and wglCreateContext give nullptr,
// ChoosePixelFormat 0, the others FALSE), leaving Error for GetLastError.
// With OnlyOn, only calls on that device context fail.
void FailOn(const std::string& Name, DWORD Error, HDC OnlyOn = nullptr);

}  // namespace fake_platform
