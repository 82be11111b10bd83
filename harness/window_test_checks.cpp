// Linked into every window test (the "window" label): each program a test
// session starts fails the test if it reported an X error that no part of
// the platform took. Such an error is a fault of ours even where the
// program went on, so no window test may pass over it.
#include <gtest/gtest.h>

#include "harness/x_session.h"

namespace {

[[maybe_unused]] const bool Installed = [] {
  xtest::SetProgramStderrCheck([](const std::string& Program, const std::string& Stderr) {
    const std::vector<std::string> Lines = xtest::UnclaimedXErrorLines(Stderr);
    if (Lines.empty()) return;
    std::string Said;
    for (const std::string& Line : Lines) Said += "\n  " + Line;
    ADD_FAILURE() << Program << " reported an X error no one handled:" << Said;
  });
  return true;
}();

}  // namespace
