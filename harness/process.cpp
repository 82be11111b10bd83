/*
 * Runs a child program with a chosen environment, descriptors and working directory, and reports
 * its exit status and output. The constructor prepares all of this before the spawn; captured
 * output goes to files in a scratch directory, so a child that writes much does not block on a
 * full pipe. Running reaps the child and stores its status, WaitForExit waits on Running, and
 * Kill, which the destructor calls, uses both. Stdout and Stderr read the files anew at each call,
 * so they also show what a running child has written so far.
 */
#include "harness/process.h"

#include "harness/wait.h"


#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace harness {

namespace {

using Clock = std::chrono::steady_clock;

std::string ReadWholeFile(const std::string& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::ostringstream Out;
  Out << In.rdbuf();
  return Out.str();
}

// Closes a descriptor when it goes.
struct Fd {
  int N = -1;
  ~Fd() {
    if (N >= 0) close(N);
  }
};

}  // namespace

namespace {

Process::Options WithEnv(const Process::EnvChanges& Env, int InheritFd) {
  Process::Options Settings;
  Settings.Env = Env;
  Settings.InheritFd = InheritFd;
  return Settings;
}

}  // namespace

Process::Process(const std::vector<std::string>& Argv, const EnvChanges& Env, int InheritFd)
    : Process(Argv, WithEnv(Env, InheritFd)) {}

Process::Process(const std::vector<std::string>& Argv, const Options& Settings)
    : CheckStderr_(Settings.CheckStderr) {
  if (Argv.empty()) throw std::runtime_error("Process: empty command");

  std::vector<std::string> EnvStrings;
  for (char** E = environ; *E; ++E) {
    std::string Entry = *E;
    // Whole names are compared, so a change to PATH leaves PATH_EXTRA alone. Each inherited entry
    // that Env names is dropped here; the loop below adds back those with a value, so a name
    // without one is unset in the child.
    const std::string Key = Entry.substr(0, Entry.find('='));
    bool Changed = false;
    for (const auto& [Name, Value] : Settings.Env) Changed = Changed || Name == Key;
    if (!Changed) EnvStrings.push_back(Entry);
  }
  for (const auto& [Name, Value] : Settings.Env)
    if (Value) EnvStrings.push_back(Name + "=" + *Value);
  std::vector<char*> EnvPointers, ArgPointers;
  // Pointers are taken only once EnvStrings is complete: growing the vector could move the strings
  // and leave them dangling.
  for (auto& E : EnvStrings) EnvPointers.push_back(E.data());
  EnvPointers.push_back(nullptr);
  std::vector<std::string> ArgCopy = Argv;
  for (auto& A : ArgCopy) ArgPointers.push_back(A.data());
  ArgPointers.push_back(nullptr);

  // All are opened close-on-exec, so the child gets only the copies that dup2 makes on 0, 1 and 2.
  // The parent's own close when the constructor ends or throws.
  Fd In{open("/dev/null", O_RDONLY | O_CLOEXEC)}, Out, Err;
  if (Settings.LogPath.empty()) {
    Captures_ = std::make_unique<ScratchDirectory>("process");
    Out.N = open((Captures_->Path() + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    Err.N = open((Captures_->Path() + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  } else {
    Out.N = open(Settings.LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    // A duplicate shares the log's file position, and both streams append in the order written.
    // With a log there are no captures: Stdout and Stderr return empty text and CheckStderr_ is
    // not called.
    Err.N = dup(Out.N);
  }
  Fd Pipe[2];
  if (!Settings.StdoutPath.empty()) {
    close(Out.N);
    // No O_CREAT: the target must exist already, or the check below throws.
    Out.N = open(Settings.StdoutPath.c_str(), O_WRONLY | O_CLOEXEC);
  } else if (Settings.StdoutBrokenPipe) {
    int Ends[2] = {-1, -1};
    if (pipe2(Ends, O_CLOEXEC) != 0) throw std::runtime_error("Process: no pipe for " + Argv[0]);
    Pipe[0].N = Ends[0];
    Pipe[1].N = Ends[1];
    close(Out.N);
    // The read end is closed before the spawn, so the child's very first write to stdout already
    // fails. Setting it to -1 keeps its Fd from closing that number a second time.
    Out.N = dup(Pipe[1].N);
    close(Pipe[0].N);  // nobody will read
    Pipe[0].N = -1;
  }
  if (In.N < 0 || Out.N < 0 || Err.N < 0)
    throw std::runtime_error("Process: cannot prepare descriptors for " + Argv[0]);

  posix_spawn_file_actions_t Actions;
  posix_spawnattr_t Attributes;
  posix_spawn_file_actions_init(&Actions);
  posix_spawnattr_init(&Attributes);
  if (Settings.StdinClosed) posix_spawn_file_actions_addclose(&Actions, 0);
  else posix_spawn_file_actions_adddup2(&Actions, In.N, 0);
  if (Settings.StdoutClosed) posix_spawn_file_actions_addclose(&Actions, 1);
  else posix_spawn_file_actions_adddup2(&Actions, Out.N, 1);
  if (Settings.StderrClosed) posix_spawn_file_actions_addclose(&Actions, 2);
  else posix_spawn_file_actions_adddup2(&Actions, Err.N, 2);
  // dup2 onto itself clears close-on-exec in the child only.
  if (Settings.InheritFd >= 0)
    posix_spawn_file_actions_adddup2(&Actions, Settings.InheritFd, Settings.InheritFd);
  if (!Settings.WorkingDirectory.empty())
    posix_spawn_file_actions_addchdir_np(&Actions, Settings.WorkingDirectory.c_str());
  // What a shell gives a command: these at their defaults, even when the
  // test runner ignores some of them.
  sigset_t Defaults;
  sigemptyset(&Defaults);
  for (int S : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) sigaddset(&Defaults, S);
  posix_spawnattr_setsigdefault(&Attributes, &Defaults);
  posix_spawnattr_setflags(&Attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF);
  // Group 0 makes the child the leader of a new group numbered like its own pid, which is what
  // lets Kill signal -Pid_ without hitting the test itself.
  posix_spawnattr_setpgroup(&Attributes, 0);
  // posix_spawnp searches PATH like a shell, and reports a failed exec.
  const int Error = posix_spawnp(&Pid_, ArgPointers[0], &Actions, &Attributes, ArgPointers.data(),
                                 EnvPointers.data());
  posix_spawn_file_actions_destroy(&Actions);
  posix_spawnattr_destroy(&Attributes);
  if (Error != 0) {
    Pid_ = -1;
    throw std::runtime_error("Process: cannot run " + Argv[0] + ": " + std::strerror(Error));
  }
}

Process::~Process() {
  // Killed first, so that standard error is complete when it is checked.
  Kill();
  if (CheckStderr_ && Captures_) CheckStderr_(Stderr());
}

std::optional<int> Process::WaitForExit(Milliseconds Timeout) {
  // A timeout leaves the child running, and the caller may wait again.
  if (!xtest::WaitUntil([this] { return !Running(); }, Timeout)) return std::nullopt;
  return Status_;
}

bool Process::Running() {
  // Once reaped, the pid may belong to another process, so the stored status answers from then on.
  if (Status_ || Pid_ <= 0) return false;
  int WaitStatus = 0;
  if (waitpid(Pid_, &WaitStatus, WNOHANG) != Pid_) return true;
  // As a shell reports it: exit code 3 gives 3, death by SIGKILL (9) gives 137.
  Status_ = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : 128 + WTERMSIG(WaitStatus);
  return false;
}

std::string Process::Stdout() const {
  return Captures_ ? ReadWholeFile(Captures_->Path() + "/stdout") : std::string();
}

std::string Process::Stderr() const {
  return Captures_ ? ReadWholeFile(Captures_->Path() + "/stderr") : std::string();
}

void Process::Kill() {
  if (!Running()) return;
  // The whole process group: what the process started itself (fvwm's
  // modules, for one) goes with it instead of lingering.
  kill(-Pid_, SIGTERM);
  // The child has 2 seconds to end by itself before SIGKILL, which it cannot catch. The last wait
  // reaps it, so that no zombie is left.
  if (WaitForExit(Milliseconds(2000))) return;
  kill(-Pid_, SIGKILL);
  WaitForExit(Milliseconds(5000));
}

}  // namespace harness
