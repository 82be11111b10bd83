// TForm1: the program's one window. It owns the OpenGL rendering context
// (created in FormCreate, deleted in FormDestroy) and paints the scene on
// every paint request (FormPaint).
#pragma once

#include <GL/gl.h>

#include "platform/framework/form.h"
#include "platform/wgl/win_types.h"

class TForm1 : public TForm {
 public:
  TForm1();

  HGLRC GLContext = nullptr;
  HDC WindowDC = nullptr;
  GLenum LastGLError = 0;
  bool GLReady = false;

  void FormCreate(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void FormPaint(TObject* Sender);
};

extern TForm1* Form1;
