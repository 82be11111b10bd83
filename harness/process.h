// A child process for tests and benchmarks, started with posix_spawn: its
// own process group, stdin from /dev/null, its standard output and error
// captured to files (or both appended to a log the caller names; or standard
// output sent elsewhere, closed, or a pipe nobody reads), in a chosen
// working directory, with the signals a shell gives at their defaults,
// waited for with timeouts and ended by its id.
//
// Needs from the caller: one thread per Process. Does not: run a shell, or
// run any code of ours in the child (a caller that times the start takes
// the time just before the spawn).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "harness/scratch.h"

namespace harness {

using Milliseconds = std::chrono::milliseconds;

class Process {
 public:
  // Environment changes applied on top of the caller's own environment: a
  // value sets the variable, std::nullopt removes it; of two changes of one
  // name the later holds.
  using EnvChanges = std::vector<std::pair<std::string, std::optional<std::string>>>;

  struct Options {
    EnvChanges Env;
    int InheritFd = -1;   // stays open in the child under its number
    std::string LogPath;  // when set, stdout and stderr are appended here
    std::string WorkingDirectory;  // the child's, when set
    // Standard output, when not captured or logged: this existing file
    // (a device node, say) opened for writing; or closed; or the writing end
    // of a pipe whose reading end is already closed.
    std::string StdoutPath;
    bool StdoutClosed = false;
    bool StdoutBrokenPipe = false;
    // Standard input and error closed, as "<&-" and "2>&-" in a shell.
    bool StdinClosed = false;
    bool StderrClosed = false;
    // Given what the process wrote on its standard error (when captured)
    // once it has ended, as the Process is destroyed.
    std::function<void(const std::string& Stderr)> CheckStderr;
  };

  // Starts Argv[0] (a path, or a name looked up in PATH). Throws
  // std::runtime_error when it cannot be started at all.
  Process(const std::vector<std::string>& Argv, const EnvChanges& Env = {}, int InheritFd = -1);
  Process(const std::vector<std::string>& Argv, const Options& Settings);
  // Ends the process (SIGTERM, then SIGKILL) if still running, then runs
  // the CheckStderr given.
  ~Process();
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;

  pid_t Pid() const { return Pid_; }

  // The exit status once the process has exited within Timeout;
  // std::nullopt while it still runs. A process ended by a signal gives
  // 128 + the signal number, as a shell reports it.
  std::optional<int> WaitForExit(Milliseconds Timeout);
  // Whether it has not exited (a zombie counts as exited; it is reaped).
  bool Running();
  // What it wrote, when not sent to a log.
  std::string Stdout() const;
  std::string Stderr() const;
  // Ends the process and its process group now (SIGTERM, a short grace,
  // then SIGKILL) and reaps it.
  void Kill();

 private:
  pid_t Pid_ = -1;
  std::optional<int> Status_;
  std::function<void(const std::string&)> CheckStderr_;
  std::unique_ptr<ScratchDirectory> Captures_;  // stdout/stderr, unless logged
};

}  // namespace harness
