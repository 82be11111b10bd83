// Stand-ins for the Win32 and WGL calls that give a window its OpenGL
// rendering context, implemented over GLX (glx_wgl.cpp).
//
// Needs from the caller: a window handle from TForm::Handle(), on the thread
// that owns the display connection. Does not: double buffering, layers,
// palettes, or any pixel format other than the closest single-buffered RGBA
// one.
//
// Every failure is recorded through SetLastError and read back with
// GetLastError, like their Windows namesakes. The numbers are Windows' own
// where one fits, or an X protocol error code caught by the layer's X error
// handler; see the table below.
#pragma once

#include "platform/win_types.h"

struct PIXELFORMATDESCRIPTOR {
  WORD nSize;
  WORD nVersion;
  DWORD dwFlags;
  BYTE iPixelType;
  BYTE cColorBits;
  BYTE cRedBits;
  BYTE cRedShift;
  BYTE cGreenBits;
  BYTE cGreenShift;
  BYTE cBlueBits;
  BYTE cBlueShift;
  BYTE cAlphaBits;
  BYTE cAlphaShift;
  BYTE cAccumBits;
  BYTE cAccumRedBits;
  BYTE cAccumGreenBits;
  BYTE cAccumBlueBits;
  BYTE cAccumAlphaBits;
  BYTE cDepthBits;
  BYTE cStencilBits;
  BYTE cAuxBuffers;
  BYTE iLayerType;
  BYTE bReserved;
  DWORD dwLayerMask;
  DWORD dwVisibleMask;
  DWORD dwDamageMask;
};
static_assert(sizeof(PIXELFORMATDESCRIPTOR) == 40);

inline constexpr DWORD PFD_DOUBLEBUFFER = 0x01;
inline constexpr DWORD PFD_DRAW_TO_WINDOW = 0x04;
inline constexpr DWORD PFD_SUPPORT_OPENGL = 0x20;
inline constexpr BYTE PFD_TYPE_RGBA = 0;
inline constexpr BYTE PFD_MAIN_PLANE = 0;

// Error numbers (GetLastError). X protocol errors keep their own codes (1-17).
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

HDC GetDC(HWND Window);
int ReleaseDC(HWND Window, HDC DC);
DWORD GetLastError();
void SetLastError(DWORD Error);

int ChoosePixelFormat(HDC DC, const PIXELFORMATDESCRIPTOR* Descriptor);
BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR* Descriptor);

HGLRC wglCreateContext(HDC DC);
BOOL wglMakeCurrent(HDC DC, HGLRC Context);
BOOL wglDeleteContext(HGLRC Context);
