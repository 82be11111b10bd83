// The application object without a display: its title comes from this test
// executable's file, and the error report falls back to one line on stderr.
#include <gtest/gtest.h>

#include "platform/framework/application.h"
#include "platform/framework/exception.h"

namespace {

TEST(ApplicationWithoutDisplay, TakesItsTitleFromTheExecutable) {
  // The file is platform_unit_tests: no dot, lower-case first letter kept.
  EXPECT_EQ(Application->Title(), "platform_unit_tests");
}

TEST(ApplicationWithoutDisplay, ReportsAnErrorOnStderrWithTheFullStopRule) {
  const struct {
    const char* Message;
    const char* Line;
  } Cases[] = {
      {"wglCreateContext failed 1400", "platform_unit_tests: wglCreateContext failed 1400.\n"},
      {"already stopped.", "platform_unit_tests: already stopped.\n"},
  };
  for (const auto& Case : Cases) {
    testing::internal::CaptureStderr();
    Application->HandleException(Exception(Case.Message));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), Case.Line);
  }
}

}  // namespace
