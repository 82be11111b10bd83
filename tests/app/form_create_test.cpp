// TForm1's create and destroy handlers against the fake platform: which
// calls they make, in which order, with which arguments, and what each
// failure leaves behind.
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

TEST_F(FormCreateTest, SuccessMakesTheCallsInOrderWithTheirArguments) {
  Form.FormCreate(&Form);

  EXPECT_EQ(fake_platform::AllCallNames(),
            (Names{"GetDC", "ChoosePixelFormat", "SetPixelFormat", "SetPixelFormat",
                   "wglCreateContext", "wglMakeCurrent", "glOrtho", "glRotatef"}));
  const auto& C = fake_platform::Calls();
  ASSERT_EQ(C.size(), 6u);
  EXPECT_EQ(C[0].Window, Form.Handle());
  EXPECT_EQ(C[1].DC, CanvasDC());
  EXPECT_EQ(C[2].DC, CanvasDC());
  EXPECT_EQ(C[2].Format, fake_platform::kChosenFormat);
  EXPECT_EQ(C[3].DC, WindowDC());
  EXPECT_EQ(C[3].Format, fake_platform::kChosenFormat);
  EXPECT_EQ(C[4].DC, CanvasDC());
  EXPECT_EQ(C[5].DC, WindowDC());
  EXPECT_EQ(C[5].Context, Context());

  const auto& Gl = gl_recorder::Calls();
  EXPECT_EQ(Gl[0].Args, (std::vector<double>{0, 200, -200, 0, -7000, 7000}));
  EXPECT_EQ(Gl[1].Args, (std::vector<double>{10, 1, 0, 0}));

  EXPECT_EQ(Form.WindowDC, WindowDC());
  EXPECT_EQ(Form.GLContext, Context());
  EXPECT_TRUE(Form.GLReady);
  EXPECT_EQ(Form.LastGLError, 0u);
}

TEST_F(FormCreateTest, EveryCallGetsTheSameDescriptor) {
  Form.FormCreate(&Form);

  int Seen = 0;
  for (const fake_platform::Call& C : fake_platform::Calls()) {
    if (!C.Descriptor) continue;
    ++Seen;
    SCOPED_TRACE(C.Name);
    const PIXELFORMATDESCRIPTOR& D = *C.Descriptor;
    EXPECT_EQ(D.nSize, 40);
    EXPECT_EQ(D.nVersion, 1);
    EXPECT_EQ(D.dwFlags, 0x24u);
    EXPECT_EQ(D.iPixelType, 0);
    EXPECT_EQ(D.cColorBits, 24);
    EXPECT_EQ(D.cDepthBits, 32);
    EXPECT_EQ(D.iLayerType, 0);
    // Every other field is zero.
    PIXELFORMATDESCRIPTOR Rest = D;
    Rest.nSize = Rest.nVersion = 0;
    Rest.dwFlags = 0;
    Rest.cColorBits = Rest.cDepthBits = 0;
    const PIXELFORMATDESCRIPTOR Zero{};
    EXPECT_EQ(std::memcmp(&Rest, &Zero, sizeof Rest), 0);
  }
  EXPECT_EQ(Seen, 3);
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
