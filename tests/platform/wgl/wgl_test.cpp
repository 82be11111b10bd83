// The WGL stand-ins on real GLX (Mesa under a private Xvfb, no window
// manager): which visual a descriptor gets, the pixel-format and context
// rules, and the state a real FormCreate leaves.
// GoogleTest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "platform/framework/application.h"
#include "platform/wgl/wgl.h"
#include "platform/x11/window.h"
#include "harness/x_session.h"

namespace {

// One X server for the whole run; the application connects to it once.
class ServerEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    Session = std::make_unique<xtest::XSession>(xtest::SessionOptions{.WindowManager = "", .ServerArgs = {}});
    setenv("DISPLAY", Session->DisplayName().c_str(), 1);
    Application->Initialize();
  }
  void TearDown() override { Session.reset(); }
  std::unique_ptr<xtest::XSession> Session;
};

[[maybe_unused]] auto* const Server = ::testing::AddGlobalTestEnvironment(new ServerEnvironment);

PIXELFORMATDESCRIPTOR Request(DWORD Flags, BYTE Depth, BYTE Stencil) {
  PIXELFORMATDESCRIPTOR D{};
  D.nSize = sizeof D;
  D.nVersion = 1;
  D.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | Flags;
  D.iPixelType = PFD_TYPE_RGBA;
  D.cColorBits = 24;
  D.cDepthBits = Depth;
  D.cStencilBits = Stencil;
  D.iLayerType = PFD_MAIN_PLANE;
  return D;
}

// The program's own request.
const PIXELFORMATDESCRIPTOR kProgramRequest = Request(0, 32, 0);

struct VisualOffer {
  int UsesGL, Rgba, DoubleBuffer, Red, Green, Blue, Depth, Stencil, Class;
};

VisualOffer OfferOf(Display* Dpy, int Format) {
  XVisualInfo Template{};
  Template.visualid = static_cast<VisualID>(Format);
  int Count = 0;
  XVisualInfo* Info = XGetVisualInfo(Dpy, VisualIDMask, &Template, &Count);
  EXPECT_EQ(Count, 1) << "format " << Format << " is not one visual";
  VisualOffer O{};
  if (Info == nullptr) return O;
  auto Get = [&](int Attribute) {
    int Value = -1;
    glXGetConfig(Dpy, Info, Attribute, &Value);
    return Value;
  };
  O = {Get(GLX_USE_GL), Get(GLX_RGBA),       Get(GLX_DOUBLEBUFFER),
       Get(GLX_RED_SIZE), Get(GLX_GREEN_SIZE), Get(GLX_BLUE_SIZE),
       Get(GLX_DEPTH_SIZE), Get(GLX_STENCIL_SIZE), Info->c_class};
  XFree(Info);
  return O;
}

// A hidden form window of the program's size and the device contexts of it
// that a test asks for, released at the end.
class WindowTest : public ::testing::Test {
 protected:
  WindowTest() {
    Form.Left = 332;
    Form.Top = 168;
    Form.Width = 200;
    Form.Height = 224;
    Form.Caption = "WGL test";
  }
  ~WindowTest() override {
    for (HDC DC : DCs) ReleaseDC(Form.Handle(), DC);
  }
  HDC NewDC() {
    DCs.push_back(GetDC(Form.Handle()));
    return DCs.back();
  }
  Display* Dpy() { return Form.Handle()->Dpy; }

  TForm Form;
  std::vector<HDC> DCs;
};

TEST_F(WindowTest, ProgramRequestGetsSingleBufferedRgba888WithDepth32) {
  const int Format = ChoosePixelFormat(NewDC(), &kProgramRequest);
  ASSERT_NE(Format, 0) << "error " << GetLastError();

  const VisualOffer O = OfferOf(Dpy(), Format);
  EXPECT_EQ(O.UsesGL, 1);
  EXPECT_EQ(O.Rgba, 1);
  EXPECT_EQ(O.DoubleBuffer, 0);
  EXPECT_EQ(O.Red, 8);
  EXPECT_EQ(O.Green, 8);
  EXPECT_EQ(O.Blue, 8);
  EXPECT_EQ(O.Depth, 32);
  EXPECT_EQ(O.Stencil, 0);
  EXPECT_EQ(O.Class, TrueColor);
}

struct ChoiceCase {
  const char* Name;
  PIXELFORMATDESCRIPTOR Descriptor;
  int DoubleBuffer, Depth, Stencil;
};

void PrintTo(const ChoiceCase& C, std::ostream* Out) { *Out << C.Name; }

class ChoiceTest : public WindowTest, public ::testing::WithParamInterface<ChoiceCase> {};

// Mesa offers depth buffers of 0, 16, 24 (with and without 8 stencil bits)
// and 32; the choice is the largest up to the request.
TEST_P(ChoiceTest, PicksTheClosestVisual) {
  const int Format = ChoosePixelFormat(NewDC(), &GetParam().Descriptor);
  ASSERT_NE(Format, 0) << "error " << GetLastError();
  const VisualOffer O = OfferOf(Dpy(), Format);
  EXPECT_EQ(O.DoubleBuffer, GetParam().DoubleBuffer);
  EXPECT_EQ(O.Depth, GetParam().Depth);
  EXPECT_EQ(O.Stencil, GetParam().Stencil);
  EXPECT_EQ(O.Red + O.Green + O.Blue, 24);
}

INSTANTIATE_TEST_SUITE_P(
    , ChoiceTest,
    ::testing::Values(ChoiceCase{"Depth24", Request(0, 24, 0), 0, 24, 0},
                      ChoiceCase{"Depth24Stencil8", Request(0, 24, 8), 0, 24, 8},
                      ChoiceCase{"Depth20GetsLargestBelow", Request(0, 20, 0), 0, 16, 0},
                      ChoiceCase{"NoDepth", Request(0, 0, 0), 0, 0, 0},
                      ChoiceCase{"DoubleBuffered", Request(PFD_DOUBLEBUFFER, 32, 0), 1, 32, 0}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST_F(WindowTest, SetPixelFormatBindsTheVisualOnceForTheWindow) {
  HDC CanvasDC = NewDC();
  HDC WindowDC = NewDC();
  ASSERT_NE(CanvasDC, WindowDC);
  const int Format = ChoosePixelFormat(CanvasDC, &kProgramRequest);
  ASSERT_NE(Format, 0);
  const PIXELFORMATDESCRIPTOR OtherRequest = Request(PFD_DOUBLEBUFFER, 16, 0);
  const int Other = ChoosePixelFormat(CanvasDC, &OtherRequest);
  ASSERT_NE(Other, Format);

  struct Step {
    const char* What;
    HDC DC;
    int Format;
    BOOL Result;
    DWORD Error;  // looked at only on failure
  };
  const Step Steps[] = {
      {"null DC", nullptr, Format, FALSE, ERROR_INVALID_HANDLE},
      {"format 0", CanvasDC, 0, FALSE, ERROR_INVALID_PIXEL_FORMAT},
      {"no such visual", CanvasDC, 0x7fffffff, FALSE, ERROR_INVALID_PIXEL_FORMAT},
      {"first set", CanvasDC, Format, TRUE, 0},
      {"same again, other DC", WindowDC, Format, TRUE, 0},
      {"a different one", WindowDC, Other, FALSE, ERROR_INVALID_PIXEL_FORMAT},
      {"format 0 after", WindowDC, 0, FALSE, ERROR_INVALID_PIXEL_FORMAT},
  };
  for (const Step& S : Steps) {
    SCOPED_TRACE(S.What);
    SetLastError(0);
    EXPECT_EQ(SetPixelFormat(S.DC, S.Format, &kProgramRequest), S.Result);
    if (!S.Result) {
      EXPECT_EQ(GetLastError(), S.Error);
    }
  }

  // The window now has the visual: X knows it by the format's number.
  XWindowAttributes Attributes;
  ASSERT_NE(XGetWindowAttributes(Dpy(), Form.Handle()->Id, &Attributes), 0);
  EXPECT_EQ(XVisualIDFromVisual(Attributes.visual), static_cast<VisualID>(Format));
}

TEST_F(WindowTest, ContextCallsRefuseWhatTheyCannotUse) {
  HDC DC = NewDC();

  SetLastError(0);
  EXPECT_EQ(wglCreateContext(DC), nullptr) << "no pixel format set yet";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);

  SetLastError(0);
  EXPECT_EQ(wglCreateContext(nullptr), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  ASSERT_TRUE(SetPixelFormat(DC, ChoosePixelFormat(DC, &kProgramRequest), &kProgramRequest));
  HGLRC Context = wglCreateContext(DC);
  ASSERT_NE(Context, nullptr) << "error " << GetLastError();

  SetLastError(0);
  EXPECT_FALSE(wglMakeCurrent(nullptr, Context));
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

  EXPECT_TRUE(wglDeleteContext(Context));
  SetLastError(0);
  EXPECT_FALSE(wglMakeCurrent(DC, Context)) << "a deleted context";
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_FALSE(wglDeleteContext(Context));
  EXPECT_FALSE(wglDeleteContext(nullptr));

  // A released device context is refused, not used.
  HDC Released = GetDC(Form.Handle());
  ASSERT_EQ(ReleaseDC(Form.Handle(), Released), 1);
  SetLastError(0);
  EXPECT_EQ(ChoosePixelFormat(Released, &kProgramRequest), 0);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  EXPECT_EQ(ReleaseDC(Form.Handle(), Released), 0);
}

// What the process writes to stderr while it lives, as the file it went to
// reads afterwards.
class StderrCapture {
 public:
  StderrCapture() : Saved_(dup(2)), File_(std::tmpfile()) {
    std::fflush(stderr);
    if (Saved_ >= 0 && File_ != nullptr) dup2(fileno(File_), 2);
  }
  ~StderrCapture() {
    Restore();
    if (File_ != nullptr) std::fclose(File_);
  }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string Take() {
    Restore();
    std::string Text;
    if (File_ == nullptr) return Text;
    std::rewind(File_);
    char Chunk[256];
    for (size_t Got; (Got = std::fread(Chunk, 1, sizeof Chunk, File_)) > 0;) Text.append(Chunk, Got);
    return Text;
  }

 private:
  void Restore() {
    if (Saved_ < 0) return;
    std::fflush(stderr);
    dup2(Saved_, 2);
    close(Saved_);
    Saved_ = -1;
  }
  int Saved_;
  std::FILE* File_;
};

// An X error under a call: GetLastError holds the call's own Win32 number,
// never the X error code (which may be a Win32 number of another meaning),
// and the X error is named on stderr. The form's X window is destroyed by
// another client, which our connection has not heard of yet, so the next
// request about it fails with BadWindow.
TEST_F(WindowTest, AnXErrorLeavesTheCallsOwnNumberAndSaysTheXErrorOnStderr) {
  HDC DC = NewDC();
  const int Format = ChoosePixelFormat(DC, &kProgramRequest);
  ASSERT_NE(Format, 0) << "error " << GetLastError();
  ASSERT_TRUE(SetPixelFormat(DC, Format, &kProgramRequest)) << "error " << GetLastError();
  ASSERT_NE(Form.Handle()->Id, 0u);

  Display* Other = XOpenDisplay(nullptr);
  ASSERT_NE(Other, nullptr);
  XDestroyWindow(Other, Form.Handle()->Id);
  XSync(Other, False);
  XCloseDisplay(Other);

  StderrCapture Stderr;
  SetLastError(0);
  EXPECT_EQ(ChoosePixelFormat(DC, &kProgramRequest), 0);
  const DWORD Error = GetLastError();
  const std::string Said = Stderr.Take();
  EXPECT_EQ(Error, ERROR_INVALID_WINDOW_HANDLE);
  EXPECT_NE(Error, static_cast<DWORD>(BadWindow));
  EXPECT_EQ(Said, "glx_wgl_test: ChoosePixelFormat: X error BadWindow (invalid Window parameter)\n");
}

// The pixel format lives with the window: a window record made where a
// destroyed one was starts without one, free to take another.
TEST(WindowLifeTest, AWindowAtAFreedWindowsAddressHasNoPixelFormat) {
  TWindowLook Look;
  Look.Caption = "WGL test";
  Look.Width = 200;
  Look.Height = 224;
  TXWindow* First = CreateFormWindow(Look);
  ASSERT_NE(First, nullptr);
  HDC DC = GetDC(First);
  const int Format = ChoosePixelFormat(DC, &kProgramRequest);
  const PIXELFORMATDESCRIPTOR OtherRequest = Request(PFD_DOUBLEBUFFER, 16, 0);
  const int Other = ChoosePixelFormat(DC, &OtherRequest);
  ASSERT_NE(Format, 0);
  ASSERT_NE(Other, Format);
  ASSERT_TRUE(SetPixelFormat(DC, Format, &kProgramRequest));
  ReleaseDC(First, DC);
  DestroyFormWindow(First);

  // The allocator hands the freed block out again, mostly at once; the
  // records made on the way are kept so that each try gets a new block.
  std::vector<TXWindow*> Made;
  for (int Try = 0; Try < 64 && (Made.empty() || Made.back() != First); ++Try) {
    Made.push_back(CreateFormWindow(Look));
  }
  TXWindow* Second = Made.back();
  if (Second == First) {
    HDC SecondDC = GetDC(Second);
    SetLastError(0);
    EXPECT_EQ(wglCreateContext(SecondDC), nullptr) << "no pixel format set yet";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PIXEL_FORMAT);
    EXPECT_TRUE(SetPixelFormat(SecondDC, Other, &OtherRequest)) << "error " << GetLastError();
    ReleaseDC(Second, SecondDC);
  }
  for (TXWindow* Window : Made) DestroyFormWindow(Window);
  if (Second != First) GTEST_SKIP() << "the allocator never reused the freed record";
}

// A real FormCreate on the real platform, as the program runs it.
TEST(RealFormCreateTest, ContextIsCurrentOnTheFrontBufferWithTheClientViewport) {
  TForm1 Form;
  ASSERT_NO_THROW(Form.FormCreate(&Form));
  ASSERT_TRUE(Form.GLReady);

  GLint DrawBuffer = 0;
  glGetIntegerv(GL_DRAW_BUFFER, &DrawBuffer);
  EXPECT_EQ(DrawBuffer, GL_FRONT);
  GLint DepthBits = 0;
  glGetIntegerv(GL_DEPTH_BITS, &DepthBits);
  EXPECT_EQ(DepthBits, 32);

  XWindowAttributes Client;
  ASSERT_NE(XGetWindowAttributes(Form.Handle()->Dpy, Form.Handle()->Id, &Client), 0);
  // Current on a GLX window of the form's window (an X window bound
  // directly is let go at the release, which softpipe does not survive):
  // GLX gives its size as the window's and its configuration's visual as
  // the window's.
  Display* Dpy = Form.Handle()->Dpy;
  const GLXDrawable Current = glXGetCurrentDrawable();
  ASSERT_NE(Current, 0u);
  EXPECT_NE(Current, Form.Handle()->Id);
  unsigned DrawableWidth = 0, DrawableHeight = 0, ConfigId = 0;
  glXQueryDrawable(Dpy, Current, GLX_WIDTH, &DrawableWidth);
  glXQueryDrawable(Dpy, Current, GLX_HEIGHT, &DrawableHeight);
  glXQueryDrawable(Dpy, Current, GLX_FBCONFIG_ID, &ConfigId);
  EXPECT_EQ(DrawableWidth, static_cast<unsigned>(Client.width));
  EXPECT_EQ(DrawableHeight, static_cast<unsigned>(Client.height));
  const int Wanted[] = {GLX_FBCONFIG_ID, static_cast<int>(ConfigId), None};
  int Count = 0;
  GLXFBConfig* Config = glXChooseFBConfig(Dpy, DefaultScreen(Dpy), Wanted, &Count);
  ASSERT_EQ(Count, 1);
  int VisualId = 0;
  glXGetFBConfigAttrib(Dpy, Config[0], GLX_VISUAL_ID, &VisualId);
  XFree(Config);
  EXPECT_EQ(static_cast<VisualID>(VisualId), XVisualIDFromVisual(Client.visual));
  GLint Viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, Viewport);
  EXPECT_EQ(Viewport[0], 0);
  EXPECT_EQ(Viewport[1], 0);
  EXPECT_EQ(Viewport[2], Client.width);
  EXPECT_EQ(Viewport[3], Client.height);
  EXPECT_GT(Client.width, 0);

  // The transform went into the initial modelview matrix: the scene point
  // (100, -100, 20) lands at x 0 and at height -100 cos 10 - 20 sin 10
  // mapped from [-200, 0] to [-1, 1].
  GLint Mode = 0;
  glGetIntegerv(GL_MATRIX_MODE, &Mode);
  EXPECT_EQ(Mode, GL_MODELVIEW);
  GLdouble M[16], P[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, M);
  glGetDoublev(GL_PROJECTION_MATRIX, P);
  for (int I = 0; I < 16; ++I) EXPECT_EQ(P[I], I % 5 == 0 ? 1.0 : 0.0) << I;
  const double X = 100, Y = -100, Z = 20;
  const double ClipX = M[0] * X + M[4] * Y + M[8] * Z + M[12];
  const double ClipY = M[1] * X + M[5] * Y + M[9] * Z + M[13];
  const double Rad = 10 * std::acos(-1.0) / 180;
  const double Height = -100 * std::cos(Rad) - 20 * std::sin(Rad);
  EXPECT_NEAR(ClipX, 0.0, 1e-6);
  EXPECT_NEAR(ClipY, (Height + 100) / 100, 1e-6);
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));

  // Releasing with no context leaves nothing current.
  EXPECT_TRUE(wglMakeCurrent(Form.Canvas->Handle(), nullptr));
  EXPECT_EQ(glXGetCurrentContext(), nullptr);

  Form.FormDestroy(&Form);
  Form.Canvas->ReleaseHandle();
}

}  // namespace
