// TForm1's handlers: the rendering context's life (FormCreate, FormDestroy)
// and the paint (FormPaint), which draws the scene and reports a pending
// OpenGL error.
//
// Needs from the caller: the framework's event order (OnCreate once the form
// is built, OnDestroy with the window still there). Does not: catch its own
// errors; whatever it raises is the application's to report.
#include "app/main_form.h"

#include <string>

#include "app/icon.h"
#include "platform/framework/exception.h"
#include "platform/wgl/wgl.h"
#include "render/paint_error.h"
#include "render/scene.h"

TForm1* Form1 = nullptr;

namespace {

// A failed step of FormCreate: its text followed by the system's error number.
[[noreturn]] void Fail(const char* Text) {
  throw Exception(Text + std::to_string(GetLastError()));
}

}  // namespace

TForm1::TForm1() {
  Left = 332;
  Top = 168;
  Width = 200;
  Height = 224;
  Caption = "Logo Quarvel";
  Color = clBtnFace;
  // The program's identity for the window manager: its class and its icon.
  WindowInstance = "quarvel";
  WindowClass = "Quarvel";
  Icon = MainIconProperty();
  PictureName = "Quarvel logo";
  OnCreate = [this](TObject* Sender) { FormCreate(Sender); };
  OnDestroy = [this](TObject* Sender) { FormDestroy(Sender); };
  OnPaint = [this](TObject* Sender) { FormPaint(Sender); };
}

void TForm1::FormCreate(TObject*) {
  PIXELFORMATDESCRIPTOR Descriptor{};
  Descriptor.nSize = sizeof(PIXELFORMATDESCRIPTOR);
  Descriptor.nVersion = 1;
  Descriptor.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL;
  Descriptor.iPixelType = PFD_TYPE_RGBA;
  Descriptor.cColorBits = 24;
  Descriptor.cDepthBits = 32;
  Descriptor.iLayerType = PFD_MAIN_PLANE;

  WindowDC = GetDC(Handle());
  const int Format = ChoosePixelFormat(Canvas->Handle(), &Descriptor);
  // Made before Format is checked, and its result ignored: when no format
  // was found this call fails too, with ERROR_INVALID_PIXEL_FORMAT (2000),
  // and that is the number the report below shows, whatever
  // ChoosePixelFormat left.
  SetPixelFormat(Canvas->Handle(), Format, &Descriptor);
  if (Format == 0) Fail("ChoosePixelFormat failed ");
  if (!SetPixelFormat(WindowDC, Format, &Descriptor)) Fail("SetPixelFormat failed ");
  GLContext = wglCreateContext(Canvas->Handle());
  if (GLContext == nullptr) Fail("wglCreateContext failed ");
  if (!wglMakeCurrent(WindowDC, GLContext)) Fail("wglMakeCurrent failed ");
  GLReady = true;
  LoadSceneTransform();
}

void TForm1::FormDestroy(TObject*) {
  wglMakeCurrent(Canvas->Handle(), nullptr);
  wglDeleteContext(GLContext);
}

void TForm1::FormPaint(TObject*) {
  if (!GLReady) return;
  LastGLError = PaintScene();
  // A single-buffered picture reaches an X window only once it is flushed.
  glFlush();
  if (LastGLError != GL_NO_ERROR) throw Exception(PaintErrorMessage(LastGLError));
}
