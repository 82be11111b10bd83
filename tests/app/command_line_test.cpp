// The program's command line on a desktop, as a user at a terminal meets it:
// --help and --version answer on standard output and end with status 0
// without creating a single window on the display that is there; a failed
// write of that answer is a failure with a line on stderr; every other
// argument is ignored, and the window opens as it does without any.
//
// The server's own account decides "no window": the root's CreateNotify
// events, which any window of the program (its hidden group leader
// included) would produce. The rows that do open the window show that this
// watch sees one.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <ostream>
#include <string>
#include <vector>

#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using namespace std::chrono_literals;

constexpr auto kHangGuard = 30s;
const char kCaption[] = "Logo Quarvel";

// No manager: every top-level window on this display is the program's.
xtest::SessionOptions BareServer() {
  xtest::SessionOptions Options;
  Options.WindowManager = "";
  return Options;
}

// Top-level windows created since the last call, by the root's
// CreateNotify events; the server has answered everything sent before.
std::vector<Window> NewTopLevels(Display* Dpy) {
  XSync(Dpy, False);
  std::vector<Window> Created;
  XEvent Event;
  while (XCheckTypedWindowEvent(Dpy, DefaultRootWindow(Dpy), CreateNotify, &Event)) {
    Created.push_back(Event.xcreatewindow.window);
  }
  return Created;
}

std::vector<std::string> Lines(const std::string& Text) {
  std::vector<std::string> Result;
  std::size_t Start = 0;
  while (Start < Text.size()) {
    const std::size_t End = Text.find('\n', Start);
    if (End == std::string::npos) {
      Result.push_back(Text.substr(Start));
      break;
    }
    Result.push_back(Text.substr(Start, End - Start));
    Start = End + 1;
  }
  return Result;
}

enum class Answer { Help, Version, Window };

struct CommandLineCase {
  const char* Name;
  std::vector<std::string> Args;
  Answer Expected;
};

void PrintTo(const CommandLineCase& Case, std::ostream* Out) { *Out << Case.Name; }

class CommandLine : public testing::TestWithParam<CommandLineCase> {
 protected:
  void SetUp() override {
    Session = std::make_unique<xtest::XSession>(BareServer());
    Dpy = Session->Connection();
    XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
    NewTopLevels(Dpy);
  }

  std::unique_ptr<xtest::XSession> Session;
  Display* Dpy = nullptr;
};

TEST_P(CommandLine, AnswersOrOpensTheWindow) {
  const CommandLineCase& Case = GetParam();
  std::vector<std::string> Argv{QUARVEL_EXE};
  Argv.insert(Argv.end(), Case.Args.begin(), Case.Args.end());
  auto Program = Session->Start(Argv);

  if (Case.Expected == Answer::Window) {
    const Window Client = xtest::WaitForWindow(Dpy, kCaption, kHangGuard);
    ASSERT_NE(Client, 0u) << "no window; stderr: " << Program->Stderr();
    EXPECT_FALSE(NewTopLevels(Dpy).empty()) << "the watch on the root saw no window created";
    EXPECT_EQ(Program->Stdout(), "");
    xtest::SendDeleteWindow(Dpy, Client);
    EXPECT_EQ(Program->WaitForExit(kHangGuard), 0) << "stderr: " << Program->Stderr();
    return;
  }

  ASSERT_EQ(Program->WaitForExit(kHangGuard), 0) << "stderr: " << Program->Stderr();
  EXPECT_EQ(NewTopLevels(Dpy), std::vector<Window>{}) << "windows were created";
  EXPECT_EQ(Program->Stderr(), "");
  const std::string Out = Program->Stdout();
  ASSERT_FALSE(Out.empty());
  EXPECT_EQ(Out.back(), '\n');
  if (Case.Expected == Answer::Version) {
    EXPECT_EQ(Out, std::string("quarvel ") + QUARVEL_VERSION + "\n");
  } else {
    // What a user needs from it: how it is called, what it does, that it
    // takes nothing else, and where the manual is.
    const std::vector<std::string> Text = Lines(Out);
    ASSERT_GE(Text.size(), 3u) << Out;
    EXPECT_EQ(Text[0], "Usage: quarvel [--help | --version]");
    EXPECT_NE(Out.find("Logo Quarvel"), std::string::npos) << Out;
    EXPECT_NE(Out.find("no other options"), std::string::npos) << Out;
    EXPECT_NE(Out.find("man quarvel"), std::string::npos) << Out;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, CommandLine,
    testing::Values(CommandLineCase{"Help", {"--help"}, Answer::Help},
                    CommandLineCase{"Version", {"--version"}, Answer::Version},
                    // Other arguments around them change nothing.
                    CommandLineCase{"VersionAmongOthers", {"-geometry", "10x10+0+0", "--version", "x"}, Answer::Version},
                    // The first of the two decides.
                    CommandLineCase{"HelpBeforeVersion", {"--help", "--version"}, Answer::Help},
                    CommandLineCase{"VersionBeforeHelp", {"--version", "--help"}, Answer::Version},
                    // Neither is an abbreviation, an option of another
                    // spelling, nor an argument after "--": ignored, the
                    // window opens.
                    CommandLineCase{"Unknown", {"--geometry=10x10", "-h", "--he", "--versio"}, Answer::Window},
                    CommandLineCase{"AfterEndOfOptions", {"--", "--help"}, Answer::Window}),
    [](const testing::TestParamInfo<CommandLineCase>& Info) { return std::string(Info.param.Name); });

// Standard output that cannot take the answer: closed at start, a full
// device, a pipe nobody reads. The program says so and fails, as GNU
// programs do, still without a window.
struct WriteFailureCase {
  const char* Name;
  harness::Process::Options Settings;
  const char* Reason;  // strerror's text for the errno a write gets there
};

void PrintTo(const WriteFailureCase& Case, std::ostream* Out) { *Out << Case.Name; }

class AnswerNotWritten : public testing::TestWithParam<WriteFailureCase> {};

TEST_P(AnswerNotWritten, FailsWithOneLineOnStderr) {
  xtest::XSession Session(BareServer());
  Display* Dpy = Session.Connection();
  XSelectInput(Dpy, DefaultRootWindow(Dpy), SubstructureNotifyMask);
  NewTopLevels(Dpy);
  for (const auto& [Option, What] : {std::pair{"--help", "help text"}, std::pair{"--version", "version"}}) {
    SCOPED_TRACE(Option);
    auto Program = Session.StartWith({QUARVEL_EXE, Option}, GetParam().Settings);
    EXPECT_EQ(Program->WaitForExit(kHangGuard), 1);
    EXPECT_EQ(Program->Stderr(),
              std::string("quarvel: cannot write the ") + What + ": " + GetParam().Reason + "\n");
    EXPECT_EQ(NewTopLevels(Dpy), std::vector<Window>{}) << "windows were created";
  }
}

harness::Process::Options StdoutClosed() {
  harness::Process::Options Settings;
  Settings.StdoutClosed = true;
  return Settings;
}
harness::Process::Options StdoutOn(const char* Path) {
  harness::Process::Options Settings;
  Settings.StdoutPath = Path;
  return Settings;
}
harness::Process::Options StdoutBrokenPipe() {
  harness::Process::Options Settings;
  Settings.StdoutBrokenPipe = true;
  return Settings;
}

INSTANTIATE_TEST_SUITE_P(
    Outputs, AnswerNotWritten,
    testing::Values(WriteFailureCase{"Closed", StdoutClosed(), "Bad file descriptor"},
                    WriteFailureCase{"Full", StdoutOn("/dev/full"), "No space left on device"},
                    WriteFailureCase{"BrokenPipe", StdoutBrokenPipe(), "Broken pipe"}),
    [](const testing::TestParamInfo<WriteFailureCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
