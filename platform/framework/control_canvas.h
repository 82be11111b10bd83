// TWinControl and TControlCanvas: a control with a window, and its canvas,
// which holds one device context of that window at a time, obtained on
// request and given back when the application releases canvases after a
// message, and when the canvas goes.
//
// Needs from the caller: a control whose window can be created. Does not:
// draw; the program draws only through OpenGL.
#pragma once

#include <functional>

#include "platform/wgl/win_types.h"

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

class TWinControl : public TObject {
 public:
  // The window, created the first time anything asks for it.
  virtual HWND Handle() = 0;
  virtual bool HandleAllocated() const = 0;
};

class TControlCanvas {
 public:
  explicit TControlCanvas(TWinControl& Owner) : Owner_(Owner) {}
  ~TControlCanvas();
  TControlCanvas(const TControlCanvas&) = delete;
  TControlCanvas& operator=(const TControlCanvas&) = delete;

  // A device context of the owner's window (GetDC), kept until released.
  HDC Handle();
  // Gives the device context back (ReleaseDC); the application calls this
  // after every message it has dispatched.
  void ReleaseHandle();

 private:
  TWinControl& Owner_;
  HDC DC_ = nullptr;
};
