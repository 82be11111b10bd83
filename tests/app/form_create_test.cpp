// TForm1's create and destroy handlers against the fake platform: the calls
// they make, in order, with their arguments and the pixel format request,
// all spelt out by hand, and what each failure leaves behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include "app/main_form.h"
#include "harness/fake_platform.h"
#include "harness/gl_recorder.h"
#include "platform/framework/exception.h"

namespace {

using fake_platform::CanvasDC;
using fake_platform::Context;
using fake_platform::WindowDC;
using Names = std::vector<std::string>;

// The message of the Exception that Action raises ("" and a test failure if
// it raises none).
std::string MessageOf(const std::function<void()>& Action) {
  try {
    Action();
  } catch (const Exception& E) {
    return E.Message();
  }
  ADD_FAILURE() << "no Exception raised";
  return "";
}

class FormCreateTest : public ::testing::Test {
 protected:
  void SetUp() override { fake_platform::Reset(); }
  TForm1 Form;
};

// The pixel format request as the window asks for it: zeros, then nSize 40,
// nVersion 1, PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL, RGBA, 24 colour bits,
// 32 depth bits, the main plane.
PIXELFORMATDESCRIPTOR Request() {
  PIXELFORMATDESCRIPTOR D;
  std::memset(&D, 0, sizeof D);
  D.nSize = 40;
  D.nVersion = 1;
  D.dwFlags = 0x24;
  D.iPixelType = 0;
  D.cColorBits = 24;
  D.cDepthBits = 32;
  D.iLayerType = 0;
  return D;
}

// One platform call of a successful FormCreate: its device context (the
// canvas's or the window's), format, context, and whether it gets the
// request.
enum class Dc { None, Canvas, Window };
struct Step {
  const char* Name;
  Dc On;
  int Format;
  bool WithContext;
  bool WithRequest;
};

TEST_F(FormCreateTest, SuccessMakesTheCallsInOrderWithTheirArguments) {
  Form.FormCreate(&Form);

  EXPECT_EQ(fake_platform::AllCallNames(),
            (Names{"GetDC", "ChoosePixelFormat", "SetPixelFormat", "SetPixelFormat",
                   "wglCreateContext", "wglMakeCurrent", "glOrtho", "glRotatef"}));
  const Step Steps[] = {
      {"GetDC", Dc::None, 0, false, false},
      {"ChoosePixelFormat", Dc::Canvas, 0, false, true},
      {"SetPixelFormat", Dc::Canvas, fake_platform::kChosenFormat, false, true},
      {"SetPixelFormat", Dc::Window, fake_platform::kChosenFormat, false, true},
      {"wglCreateContext", Dc::Canvas, 0, false, false},
      {"wglMakeCurrent", Dc::Window, 0, true, false},
  };
  const auto& Calls = fake_platform::Calls();
  ASSERT_EQ(Calls.size(), std::size(Steps));
  const PIXELFORMATDESCRIPTOR Wanted = Request();
  for (std::size_t I = 0; I < std::size(Steps); ++I) {
    const Step& S = Steps[I];
    const fake_platform::Call& C = Calls[I];
    SCOPED_TRACE(testing::Message() << "call " << I + 1 << ", " << S.Name);
    EXPECT_EQ(C.Name, S.Name);
    EXPECT_EQ(C.Window, I == 0 ? Form.Handle() : nullptr);
    EXPECT_EQ(C.DC, S.On == Dc::Canvas ? CanvasDC() : S.On == Dc::Window ? WindowDC() : nullptr);
    EXPECT_EQ(C.Format, S.Format);
    EXPECT_EQ(C.Context, S.WithContext ? Context() : nullptr);
    ASSERT_EQ(C.Descriptor.has_value(), S.WithRequest);
    if (S.WithRequest) {
      EXPECT_EQ(std::memcmp(&*C.Descriptor, &Wanted, sizeof Wanted), 0) << "not the request";
    }
  }

  const std::vector<gl_recorder::Call> Transform{{"glOrtho", {0, 200, -200, 0, -7000, 7000}},
                                                 {"glRotatef", {10, 1, 0, 0}}};
  EXPECT_EQ(gl_recorder::Calls(), Transform);

  EXPECT_EQ(Form.WindowDC, WindowDC());
  EXPECT_EQ(Form.GLContext, Context());
  EXPECT_TRUE(Form.GLReady);
  EXPECT_EQ(Form.LastGLError, 0u);
}

struct ChooseFailureCase {
  const char* Name;
  DWORD CanvasSetError;  // 0: SetPixelFormat on the canvas DC succeeds
  const char* Message;
};

void PrintTo(const ChooseFailureCase& C, std::ostream* Out) { *Out << C.Name; }

class ChooseFailureTest : public FormCreateTest,
                          public ::testing::WithParamInterface<ChooseFailureCase> {};

// The number in the message is the last error after SetPixelFormat on the
// canvas DC, not the one ChoosePixelFormat left.
TEST_P(ChooseFailureTest, SetsTheFormatOnTheCanvasAnywayThenStops) {
  fake_platform::FailOn("ChoosePixelFormat", 50);
  if (GetParam().CanvasSetError != 0) {
    fake_platform::FailOn("SetPixelFormat", GetParam().CanvasSetError, CanvasDC());
  }

  EXPECT_EQ(MessageOf([&] { Form.FormCreate(&Form); }), GetParam().Message);

  EXPECT_EQ(fake_platform::AllCallNames(),
            (Names{"GetDC", "ChoosePixelFormat", "SetPixelFormat", "GetLastError"}));
  EXPECT_EQ(fake_platform::Calls()[2].DC, CanvasDC());
  EXPECT_EQ(fake_platform::Calls()[2].Format, 0);
  EXPECT_EQ(Form.GLContext, nullptr);
  EXPECT_FALSE(Form.GLReady);
}

INSTANTIATE_TEST_SUITE_P(
    , ChooseFailureTest,
    ::testing::Values(ChooseFailureCase{"CanvasSetFails", 2000, "ChoosePixelFormat failed 2000"},
                      ChooseFailureCase{"CanvasSetSucceeds", 0, "ChoosePixelFormat failed 50"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

struct LaterFailureCase {
  const char* Name;
  const char* FailingCall;
  bool OnWindowDC;
  DWORD Error;
  const char* Message;
  Names Calls;
  bool ContextKept;
};

void PrintTo(const LaterFailureCase& C, std::ostream* Out) { *Out << C.Name; }

class LaterFailureTest : public FormCreateTest,
                         public ::testing::WithParamInterface<LaterFailureCase> {};

TEST_P(LaterFailureTest, RaisesItsMessageAndStops) {
  const LaterFailureCase& P = GetParam();
  fake_platform::FailOn(P.FailingCall, P.Error, P.OnWindowDC ? WindowDC() : nullptr);

  EXPECT_EQ(MessageOf([&] { Form.FormCreate(&Form); }), P.Message);

  EXPECT_EQ(fake_platform::AllCallNames(), P.Calls);
  EXPECT_EQ(Form.WindowDC, WindowDC());
  EXPECT_EQ(Form.GLContext, P.ContextKept ? Context() : nullptr);
  EXPECT_FALSE(Form.GLReady);
}

INSTANTIATE_TEST_SUITE_P(
    , LaterFailureTest,
    ::testing::Values(
        LaterFailureCase{"SetPixelFormatOnWindowDC", "SetPixelFormat", true, 2000,
                         "SetPixelFormat failed 2000",
                         {"GetDC", "ChoosePixelFormat", "SetPixelFormat", "SetPixelFormat",
                          "GetLastError"},
                         false},
        LaterFailureCase{"WglCreateContext", "wglCreateContext", false, 8,
                         "wglCreateContext failed 8",
                         {"GetDC", "ChoosePixelFormat", "SetPixelFormat", "SetPixelFormat",
                          "wglCreateContext", "GetLastError"},
                         false},
        // The number is written unsigned, as the 32-bit value it is.
        LaterFailureCase{"WglMakeCurrent", "wglMakeCurrent", false, 0xFFFFFFFF,
                         "wglMakeCurrent failed 4294967295",
                         {"GetDC", "ChoosePixelFormat", "SetPixelFormat", "SetPixelFormat",
                          "wglCreateContext", "wglMakeCurrent", "GetLastError"},
                         true}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// A WindowDC of 0 is not tested where it is obtained; the first use of it
// fails in its place.
TEST_F(FormCreateTest, NullWindowDCFailsAtSetPixelFormat) {
  fake_platform::FailOn("GetDC", 1400);
  fake_platform::FailOn("SetPixelFormat", 6, nullptr);

  // Both SetPixelFormat calls fail here, but only the one on WindowDC counts.
  EXPECT_EQ(MessageOf([&] { Form.FormCreate(&Form); }), "SetPixelFormat failed 6");
  EXPECT_EQ(Form.WindowDC, nullptr);
  EXPECT_EQ(fake_platform::Calls()[3].DC, nullptr);
}

TEST_F(FormCreateTest, DestroyReleasesThenDeletesTheContext) {
  Form.FormCreate(&Form);
  fake_platform::Reset();

  Form.FormDestroy(&Form);

  EXPECT_EQ(fake_platform::AllCallNames(), (Names{"wglMakeCurrent", "wglDeleteContext"}));
  EXPECT_EQ(fake_platform::Calls()[0].DC, CanvasDC());
  EXPECT_EQ(fake_platform::Calls()[0].Context, nullptr);
  EXPECT_EQ(fake_platform::Calls()[1].Context, Context());
  // The fields keep their values.
  EXPECT_EQ(Form.GLContext, Context());
  EXPECT_TRUE(Form.GLReady);
}

TEST_F(FormCreateTest, ContextLeftByAFailedMakeCurrentIsDeletedOnlyByDestroy) {
  fake_platform::FailOn("wglMakeCurrent", 5);
  MessageOf([&] { Form.FormCreate(&Form); });
  for (const auto& C : fake_platform::Calls()) EXPECT_NE(C.Name, "wglDeleteContext");

  Form.FormDestroy(&Form);

  const auto& C = fake_platform::Calls();
  ASSERT_EQ(C.back().Name, "wglDeleteContext");
  EXPECT_EQ(C.back().Context, Context());
}

// Whatever FormCreate reached, FormDestroy makes its two calls, with
// whatever context there is, and raises nothing even when both fail.
TEST_F(FormCreateTest, DestroyAfterEveryFailedCreateMakesItsTwoCallsQuietly) {
  const char* FailingCalls[] = {"ChoosePixelFormat", "SetPixelFormat", "wglCreateContext",
                                "wglMakeCurrent"};
  for (const char* Failing : FailingCalls) {
    SCOPED_TRACE(Failing);
    fake_platform::Reset();
    TForm1 Fresh;
    fake_platform::FailOn(Failing, 2000);
    MessageOf([&] { Fresh.FormCreate(&Fresh); });
    const HGLRC Left = Fresh.GLContext;
    fake_platform::Reset();
    fake_platform::FailOn("wglMakeCurrent", 6);
    fake_platform::FailOn("wglDeleteContext", 6);

    EXPECT_NO_THROW(Fresh.FormDestroy(&Fresh));

    EXPECT_EQ(fake_platform::AllCallNames(), (Names{"wglMakeCurrent", "wglDeleteContext"}));
    EXPECT_EQ(fake_platform::Calls()[0].DC, CanvasDC());
    EXPECT_EQ(fake_platform::Calls()[0].Context, nullptr);
    EXPECT_EQ(fake_platform::Calls()[1].Context, Left);
  }
}

TEST(TForm1Test, ConstructedWithZeroFieldsAndTheFormResource) {
  fake_platform::Reset();
  TForm1 Form;
  EXPECT_EQ(Form.GLContext, nullptr);
  EXPECT_EQ(Form.WindowDC, nullptr);
  EXPECT_EQ(Form.LastGLError, 0u);
  EXPECT_FALSE(Form.GLReady);
  EXPECT_EQ(Form.Left, 332);
  EXPECT_EQ(Form.Top, 168);
  EXPECT_EQ(Form.Width, 200);
  EXPECT_EQ(Form.Height, 224);
  EXPECT_EQ(Form.Caption, "Logo Quarvel");
  EXPECT_EQ(Form.Color, clBtnFace);
  // Constructing asks the platform for nothing: the window comes with OnCreate.
  EXPECT_TRUE(fake_platform::CallNames().empty());
  EXPECT_FALSE(Form.HandleAllocated());
}

// The form's events reach the three handlers.
TEST(TForm1Test, EventsAreBoundToTheHandlers) {
  fake_platform::Reset();
  TForm1 Form;

  Form.DoCreate();
  EXPECT_TRUE(Form.GLReady);

  gl_recorder::Reset();
  Form.OnPaint(&Form);
  EXPECT_EQ(gl_recorder::CallNames().front(), "glClearColor");

  fake_platform::Reset();
  Form.BeforeDestruction();
  EXPECT_EQ(fake_platform::CallNames(), (Names{"wglMakeCurrent", "wglDeleteContext"}));
}

}  // namespace
