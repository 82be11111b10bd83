// TForm1's create and destroy handlers against the fake platform: the calls
// they make, in the order the design requires, with their arguments and the
// pixel format request, spelt out by hand, and what each failure leaves
// behind.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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

// A successful FormCreate's calls, in the order the design requires, stated
// here once; each failure below stops somewhere along it. Each platform
// call with its device context (the canvas's or the window's), format,
// context, and whether it gets the request; the transform's two calls last,
// once the context is current (where they put a point: the offscreen and
// wgl tests, on real Mesa).
enum class Dc { None, Canvas, Window };
struct Step {
  const char* Name;
  bool Gl;
  Dc On;
  int Format;
  bool WithContext;
  bool WithRequest;
};
constexpr Step kOrder[] = {
    {"GetDC", false, Dc::None, 0, false, false},
    {"ChoosePixelFormat", false, Dc::Canvas, 0, false, true},
    {"SetPixelFormat", false, Dc::Canvas, fake_platform::kChosenFormat, false, true},
    {"SetPixelFormat", false, Dc::Window, fake_platform::kChosenFormat, false, true},
    {"wglCreateContext", false, Dc::Canvas, 0, false, false},
    {"wglMakeCurrent", false, Dc::Window, 0, true, false},
    {"glOrtho", true, Dc::None, 0, false, false},
    {"glRotatef", true, Dc::None, 0, false, false},
};

// The calls of a FormCreate that got through Reached steps of kOrder and
// failed in the next: then the error number is read.
Names FailingAfter(std::size_t Reached) {
  Names Calls;
  for (std::size_t I = 0; I < Reached; ++I) Calls.push_back(kOrder[I].Name);
  Calls.push_back("GetLastError");
  return Calls;
}

TEST_F(FormCreateTest, SuccessMakesTheCallsInOrderWithTheirArguments) {
  Form.FormCreate(&Form);

  Names Order;
  for (const Step& S : kOrder) Order.push_back(S.Name);
  EXPECT_EQ(fake_platform::AllCallNames(), Order);
  const auto& Calls = fake_platform::Calls();
  const PIXELFORMATDESCRIPTOR Wanted = Request();
  std::size_t Next = 0;
  for (const Step& S : kOrder) {
    if (S.Gl) continue;
    ASSERT_LT(Next, Calls.size());
    const fake_platform::Call& C = Calls[Next++];
    SCOPED_TRACE(testing::Message() << "call " << Next << ", " << S.Name);
    EXPECT_EQ(C.Name, S.Name);
    EXPECT_EQ(C.Window, Next == 1 ? Form.Handle() : nullptr);
    EXPECT_EQ(C.DC, S.On == Dc::Canvas ? CanvasDC() : S.On == Dc::Window ? WindowDC() : nullptr);
    EXPECT_EQ(C.Format, S.Format);
    EXPECT_EQ(C.Context, S.WithContext ? Context() : nullptr);
    ASSERT_EQ(C.Descriptor.has_value(), S.WithRequest);
    if (S.WithRequest) {
      EXPECT_EQ(std::memcmp(&*C.Descriptor, &Wanted, sizeof Wanted), 0) << "not the request";
    }
  }
  EXPECT_EQ(Next, Calls.size());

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

  EXPECT_EQ(fake_platform::AllCallNames(), FailingAfter(3));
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
  std::size_t Reached;  // steps of kOrder made before the failing one
  bool ContextKept;
};

void PrintTo(const LaterFailureCase& C, std::ostream* Out) { *Out << C.Name; }

class LaterFailureTest : public FormCreateTest,
                         public ::testing::WithParamInterface<LaterFailureCase> {};

TEST_P(LaterFailureTest, RaisesItsMessageAndStops) {
  const LaterFailureCase& P = GetParam();
  fake_platform::FailOn(P.FailingCall, P.Error, P.OnWindowDC ? WindowDC() : nullptr);

  EXPECT_EQ(MessageOf([&] { Form.FormCreate(&Form); }), P.Message);

  EXPECT_EQ(fake_platform::AllCallNames(), FailingAfter(P.Reached));
  EXPECT_EQ(Form.WindowDC, WindowDC());
  EXPECT_EQ(Form.GLContext, P.ContextKept ? Context() : nullptr);
  EXPECT_FALSE(Form.GLReady);
}

INSTANTIATE_TEST_SUITE_P(
    , LaterFailureTest,
    ::testing::Values(
        LaterFailureCase{"SetPixelFormatOnWindowDC", "SetPixelFormat", true, 2000,
                         "SetPixelFormat failed 2000", 4, false},
        LaterFailureCase{"WglCreateContext", "wglCreateContext", false, 8,
                         "wglCreateContext failed 8", 5, false},
        // The number is written unsigned, as the 32-bit value it is.
        LaterFailureCase{"WglMakeCurrent", "wglMakeCurrent", false, 0xFFFFFFFF,
                         "wglMakeCurrent failed 4294967295", 6, true}),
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

// The form's place, size, caption and background are seen where the server
// shows them: quarvel_window_test (the frame and its name) and noglx_test
// (the background alone).
TEST(TForm1Test, ConstructedWithZeroFields) {
  fake_platform::Reset();
  TForm1 Form;
  EXPECT_EQ(Form.GLContext, nullptr);
  EXPECT_EQ(Form.WindowDC, nullptr);
  EXPECT_EQ(Form.LastGLError, 0u);
  EXPECT_FALSE(Form.GLReady);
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
