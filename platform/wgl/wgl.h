// Stand-ins for the Win32 and WGL calls that give a window its OpenGL
// rendering context, implemented over GLX (wgl.cpp).
//
// Needs from the caller: a window handle from TForm::Handle(), on the thread
// that owns the display connection. Does not: palettes, sharing between
// contexts, or drawing to anything but a form's window.
//
// A pixel format number is the X visual id of a GLX visual on the window's
// screen. An X window takes its visual when it is created, so SetPixelFormat
// creates the form's X window with the chosen visual (RealizeFormWindow);
// until then the HWND is a record without an X window, and it keeps the one
// X window it gets.
// SetPixelFormat also makes a GLX window for it, which contexts are made
// current on and which goes with the X window, after every context.
// A device context is a record of its window, read at each use; GetDC hands
// out a new one on every call, ReleaseDC frees it.
//
// A context takes its viewport from the client area at its first
// make-current and keeps it, except once per correction that the window's
// placement makes for a frame learnt only after mapping: then the viewport
// becomes the corrected client area (wglMakeCurrent hands the window the
// callback that does it).
//
// Every failure is recorded through SetLastError and read back with
// GetLastError, like their Windows namesakes. The numbers are always
// Windows' own (the table below). Where an X protocol error made the call
// fail, the number is still the call's own, and the X error's text is said
// on stderr in one line, "PROGRAM: CALL: X error TEXT", with Xlib's words.
#pragma once

#include "platform/wgl/win_types.h"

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

inline constexpr DWORD PFD_STEREO = 0x02;
inline constexpr DWORD PFD_DOUBLEBUFFER_DONTCARE = 0x40000000;
inline constexpr DWORD PFD_STEREO_DONTCARE = 0x80000000;

// Error numbers (GetLastError).
inline constexpr DWORD ERROR_INVALID_HANDLE = 6;         // null, released or deleted handle
inline constexpr DWORD ERROR_GEN_FAILURE = 31;           // GLX or the X server refused
// The display has no GLX, or a context made current there draws nothing
// (no GL_VERSION: indirect GLX).
inline constexpr DWORD ERROR_NOT_SUPPORTED = 50;
inline constexpr DWORD ERROR_INVALID_PARAMETER = 87;     // no descriptor
inline constexpr DWORD ERROR_INVALID_WINDOW_HANDLE = 1400;  // no window, or its X window is gone
// Format 0 or not a GLX visual, no visual fits the descriptor, a second
// different format for a window, or a context made for another format.
inline constexpr DWORD ERROR_INVALID_PIXEL_FORMAT = 2000;

HDC GetDC(HWND Form);
// Form may be nullptr when the window is already gone.
int ReleaseDC(HWND Form, HDC DC);
DWORD GetLastError();
void SetLastError(DWORD Error);

// The closest visual: type, layer, buffering and stereo must match; then the
// colour bits nearest the request, the largest depth buffer up to the
// request, and alpha, stencil, accumulation and aux buffers nearest theirs.
int ChoosePixelFormat(HDC DC, const PIXELFORMATDESCRIPTOR* Descriptor);
BOOL SetPixelFormat(HDC DC, int Format, const PIXELFORMATDESCRIPTOR* Descriptor);

HGLRC wglCreateContext(HDC DC);
// With a null Context, releases the thread's current context, whatever DC.
BOOL wglMakeCurrent(HDC DC, HGLRC Context);
BOOL wglDeleteContext(HGLRC Context);
