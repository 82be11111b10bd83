// Child processes through fork and execvp; the limits and redirections are
// set in the child between the two.
#include "cli_run.h"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>

ScratchDir::ScratchDir() {
  std::string Template = (fs::temp_directory_path() / "quarvel-snapshot-test-XXXXXX").string();
  Path_ = mkdtemp(Template.data());
}

ScratchDir::~ScratchDir() {
  std::error_code Ignored;
  fs::remove_all(Path_, Ignored);
}

std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> Found;
  for (const auto& Entry : fs::directory_iterator(Path_)) {
    const std::string Name = Entry.path().filename().string();
    if (Name != ".out" && Name != ".err") Found.push_back(Name);
  }
  std::sort(Found.begin(), Found.end());
  return Found;
}

Child::Child(const ScratchDir& Dir, RunSpec Spec) : Dir_(Dir), Out_(Dir.Path() / ".out"), Err_(Dir.Path() / ".err") {
  int Pipe[2] = {-1, -1};
  if (Spec.StdoutBrokenPipe && pipe(Pipe) != 0) return;
  Pid_ = fork();
  if (Pid_ == 0) {
    if (chdir(Dir.Path().c_str()) != 0) _exit(126);
    // Under LeakSanitizer, the one leak Mesa's driver leaves after feedback
    // mode is not the tool's (see mesa_lsan.supp); without it, no effect.
    setenv("LSAN_OPTIONS", "print_suppressions=0:suppressions=" QUARVEL_MESA_LSAN_SUPPRESSIONS, 1);
    for (std::string& Setting : Spec.Env) putenv(Setting.data());
    const int ErrFd = open(Err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(ErrFd, 2);
    if (Spec.StdoutClosed) {
      close(1);
    } else if (Spec.StdoutBrokenPipe) {
      close(Pipe[0]);
      dup2(Pipe[1], 1);
    } else {
      const int OutFd = Spec.StdoutTo ? open(Spec.StdoutTo->c_str(), O_WRONLY)
                                      : open(Out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (OutFd < 0) _exit(125);
      dup2(OutFd, 1);
    }
    if (Spec.FileSizeLimit) {
      const rlimit L{*Spec.FileSizeLimit, *Spec.FileSizeLimit};
      setrlimit(RLIMIT_FSIZE, &L);
    }
    if (Spec.AddressSpaceLimit) {
      const rlimit L{*Spec.AddressSpaceLimit, *Spec.AddressSpaceLimit};
      setrlimit(RLIMIT_AS, &L);
    }
    // The test runner may have ignored some of these; a user's shell has not.
    for (int S : {SIGINT, SIGTERM, SIGHUP, SIGPIPE, SIGXFSZ}) signal(S, SIG_DFL);
    std::vector<char*> Argv;
    for (std::string& A : Spec.Argv) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    execvp(Argv[0], Argv.data());
    _exit(127);
  }
  if (Spec.StdoutBrokenPipe) {
    close(Pipe[0]);
    close(Pipe[1]);
  }
}

Child::~Child() {
  if (!Waited_ && Pid_ > 0) {
    kill(Pid_, SIGKILL);
    waitpid(Pid_, nullptr, 0);
  }
}

Outcome Child::Wait() {
  Outcome Result;
  if (Pid_ <= 0) return Result;
  int WaitStatus = 0;
  waitpid(Pid_, &WaitStatus, 0);
  Waited_ = true;
  Result.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
  Result.Signal = WIFSIGNALED(WaitStatus) ? WTERMSIG(WaitStatus) : 0;
  Result.Out = Slurp(Out_);
  Result.Err = Slurp(Err_);
  (void)Dir_;
  return Result;
}

Outcome RunChild(const ScratchDir& Dir, RunSpec Spec) { return Child(Dir, std::move(Spec)).Wait(); }

Outcome RunSnapshotCli(const ScratchDir& Dir, std::vector<std::string> Args, std::vector<std::string> Env) {
  RunSpec Spec;
  Spec.Argv.push_back(QUARVEL_SNAPSHOT);
  Spec.Argv.insert(Spec.Argv.end(), Args.begin(), Args.end());
  Spec.Env = std::move(Env);
  return RunChild(Dir, std::move(Spec));
}

std::string Slurp(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

std::size_t Lines(const std::string& Text) { return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')); }
