// The probe preloaded into a program: what it counts, and that the program
// still sees every wrapped call behave as the real library's (the subject
// checks that itself and says so in its exit status).
//
// Needs: Xvfb, Mesa's surfaceless EGL, the probe library and the subject
// (QUARVEL_PROBE_LIBRARY, QUARVEL_PROBE_SUBJECT).
#include <gtest/gtest.h>
// After gtest: Xlib's macros would break its headers.
#include <GL/gl.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/probe.h"
#include "bench/probed_process.h"
#include "harness/scratch.h"
#include "harness/x_session.h"

namespace {

using std::chrono::milliseconds;

std::string Slurp(const std::string& Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

class Probe : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(File_.Create(Dir_ + "/counters"));
  }

  // Runs the subject to its end under the probe; its exit status.
  std::optional<int> RunSubject(const ProbedProcess::EnvChanges& Env, bool ContextOnly = false) {
    std::vector<std::string> Argv = {QUARVEL_PROBE_SUBJECT};
    if (ContextOnly) Argv.push_back("--context-only");
    File_.Clear();
    ProbedProcess Subject(Argv, Env, QUARVEL_PROBE_LIBRARY, File_, Dir_ + "/subject.log");
    return Subject.WaitForExit(milliseconds(30000));
  }
  std::string Log() const { return Slurp(Dir_ + "/subject.log"); }

  ScratchDirectory Scratch_{"probe-test"};
  const std::string Dir_ = Scratch_.Path();
  ProbeFile File_;
};

xtest::SessionOptions NoWindowManager() {
  xtest::SessionOptions Options;
  Options.WindowManager = "";
  return Options;
}

TEST_F(Probe, CountsFlushesErrorsAndXErrorsWhileCallsStillWork) {
  xtest::XSession Session(NoWindowManager());
  const ProbedProcess::EnvChanges Env = {{"DISPLAY", Session.DisplayName()}};
  // Whatever making the context calls by itself is not the subject's.
  ASSERT_EQ(RunSubject(Env, true), 0) << Log();
  const std::int64_t ContextFlushes = File_.Counters().Flushes.load();
  const std::int64_t ContextGetErrors = File_.Counters().GetErrorCalls.load();
  EXPECT_EQ(File_.Counters().GetErrorFailures.load(), 0);
  // Its flushed clear is counted as a flush but ends no paint.
  EXPECT_GE(ContextFlushes, 1);
  EXPECT_EQ(File_.Counters().FirstFlushNs.load(), 0);
  EXPECT_EQ(File_.Counters().FirstFlushRssKb.load(), 0);

  const std::int64_t Before = MonotonicNs();
  ASSERT_EQ(RunSubject(Env), 0) << Log();
  const ProbeCounters& C = File_.Counters();
  EXPECT_EQ(C.Flushes.load() - ContextFlushes, 3);
  EXPECT_EQ(C.GetErrorCalls.load() - ContextGetErrors, 2);
  EXPECT_EQ(C.GetErrorFailures.load(), 1);
  EXPECT_EQ(C.LastGetErrorFailure.load(), GL_INVALID_ENUM);
  EXPECT_EQ(C.XErrors.load(), 2);
  EXPECT_EQ(C.LastXErrorCode.load(), BadWindow);

  // The exec time is taken just before the spawn; the first flush comes
  // after an EGL context was made, so well after it, and before now.
  EXPECT_GE(C.ExecNs.load(), Before);
  EXPECT_GT(C.FirstFlushNs.load(), C.ExecNs.load());
  EXPECT_LT(C.FirstFlushNs.load(), MonotonicNs());
  // Mesa alone needs tens of megabytes; the peak can only be above the
  // current size.
  EXPECT_GT(C.FirstFlushRssKb.load(), 10 * 1024);
  EXPECT_GE(C.FirstFlushHwmKb.load(), C.FirstFlushRssKb.load());
}

TEST_F(Probe, WithoutItsFileItOnlyPassesCallsOn) {
  xtest::XSession Session(NoWindowManager());
  // The file's name is taken away from the subject: the probe is loaded but
  // has nowhere to count.
  ASSERT_EQ(RunSubject({{"DISPLAY", Session.DisplayName()}, {kProbeFileVariable, ""}}), 0) << Log();
  const ProbeCounters& C = File_.Counters();
  EXPECT_EQ(C.Flushes.load(), 0);
  EXPECT_EQ(C.GetErrorCalls.load(), 0);
  EXPECT_EQ(C.XErrors.load(), 0);
  EXPECT_EQ(C.FirstFlushNs.load(), 0);
}

}  // namespace
