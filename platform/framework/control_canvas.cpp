// TControlCanvas; see control_canvas.h.
#include "platform/framework/control_canvas.h"

#include "platform/framework/exception.h"
#include "platform/wgl/wgl.h"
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
