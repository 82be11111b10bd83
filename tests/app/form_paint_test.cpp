// TForm1's paint handler against the recording GL: the guard, LastGLError,
// and how a pending OpenGL error becomes the paint's error message.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "app/main_form.h"
#include "harness/fake_platform.h"
#include "harness/gl_recorder.h"
#include "platform/framework/exception.h"
#include "render/scene.h"

namespace {

// FormCreate runs before each test so the form is ready to paint. The second Reset then drops what
// creation left in the fake platform, so a test's expectations see only the paint.
class FormPaintTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_platform::Reset();
    Form.FormCreate(&Form);
    fake_platform::Reset();
  }
  TForm1 Form;
};

// Plain TEST, not the fixture: FormCreate never runs, so the form stays unready. The pending error
// is bait, since a paint that got past the guard and read it would change LastGLError.
TEST(FormPaintGuardTest, NotReadyMakesNoGLCallAndKeepsState) {
  fake_platform::Reset();
  TForm1 Form;
  PrimitiveMode = 0;
  gl_recorder::SetPendingError(GL_INVALID_VALUE);

  EXPECT_NO_THROW(Form.FormPaint(&Form));

  EXPECT_TRUE(gl_recorder::Calls().empty());
  EXPECT_EQ(Form.LastGLError, 0u);
  EXPECT_EQ(PrimitiveMode, 0u);
}

TEST_F(FormPaintTest, CleanPaintDrawsTheSceneAndStoresNoError) {
  // Starts from a stale error, so the 0 expected below proves that the paint overwrote the field.
  Form.LastGLError = GL_OUT_OF_MEMORY;

  EXPECT_NO_THROW(Form.FormPaint(&Form));

  const auto Names = gl_recorder::CallNames();
  ASSERT_FALSE(Names.empty());
  EXPECT_EQ(Names.front(), "glClearColor");
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "glGetError"), 1);
  EXPECT_EQ(std::count(Names.begin(), Names.end(), "gluErrorString"), 0);
  EXPECT_EQ(Form.LastGLError, 0u);
  EXPECT_TRUE(fake_platform::CallNames().empty());
}

struct PendingErrorCase {
  GLenum Code;
  const char* Message;
};

// GoogleTest finds this by argument-dependent lookup and prints the code instead of the struct's
// raw bytes.
void PrintTo(const PendingErrorCase& C, std::ostream* Out) { *Out << "code " << C.Code; }

class PendingErrorTest : public FormPaintTest,
                         public ::testing::WithParamInterface<PendingErrorCase> {};

TEST_P(PendingErrorTest, RaisesAfterDrawingAndTheNextCleanPaintClearsIt) {
  gl_recorder::SetPendingError(GetParam().Code);

  // Stays as it is when nothing is thrown, so a missing exception fails the comparison below.
  std::string Message = "(none)";
  try {
    Form.FormPaint(&Form);
  } catch (const Exception& E) {
    Message = E.Message();
  }

  EXPECT_EQ(Message, GetParam().Message);
  EXPECT_EQ(Form.LastGLError, GetParam().Code);
  // The whole picture was sent before the error was read.
  const auto Names = gl_recorder::CallNames();
  // Splits the recorded calls at the error read: vertices must come before it and none after.
  // Without a read the split would mean nothing, hence the ASSERT.
  const auto Read = std::find(Names.begin(), Names.end(), "glGetError");
  ASSERT_NE(Read, Names.end());
  EXPECT_EQ(std::count(Read, Names.end(), "glVertex3f"), 0);
  EXPECT_GT(std::count(Names.begin(), Read, "glVertex3f"), 0);

  // Empties the call list but not the form: LastGLError still holds the case's code, which the
  // second paint has to replace with 0.
  gl_recorder::Reset();
  EXPECT_NO_THROW(Form.FormPaint(&Form));
  EXPECT_EQ(Form.LastGLError, 0u);
}

INSTANTIATE_TEST_SUITE_P(
    , PendingErrorTest,
    ::testing::Values(PendingErrorCase{GL_INVALID_VALUE, "Error in Paint\rinvalid value"},
                      PendingErrorCase{GL_INVALID_ENUM, "Error in Paint\rinvalid enumerant"},
                      PendingErrorCase{GL_OUT_OF_MEMORY, "Error in Paint\rout of memory"},
                      // A code GLU has no text for leaves the prefix alone.
                      PendingErrorCase{0x1234, "Error in Paint\r"}));

}  // namespace
