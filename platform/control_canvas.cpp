// TControlCanvas: the form's canvas holds one device context of the form's
// window at a time, obtained on request and given back when the application
// releases canvases after a message, and when the canvas goes.
//
// Needs from the caller: a form whose window can be created. Does not: draw;
// the program draws only through OpenGL.
#include "platform/exception.h"
#include "platform/form.h"
#include "platform/wgl.h"

TControlCanvas::~TControlCanvas() { ReleaseHandle(); }

HDC TControlCanvas::Handle() {
  if (DC_ == nullptr) {
    DC_ = GetDC(Owner_.Handle());
    if (DC_ == nullptr) throw Exception("Error creating window device context");
  }
  return DC_;
}

void TControlCanvas::ReleaseHandle() {
  if (DC_ == nullptr) return;
  // The canvas outlives the window at the form's end; asking the form for
  // its handle then would create a new window.
  ReleaseDC(Owner_.HandleAllocated() ? Owner_.Handle() : nullptr, DC_);
  DC_ = nullptr;
}
