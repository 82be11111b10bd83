// A program started with the probe preloaded, for the start-up, idle and
// soak measurements: it writes the exec time into the probe's counters just
// before the spawn, and reads the process's CPU time and memory from /proc.
//
// Needs from the caller: a ProbeFile alive for as long as the process, and
// the probe library's path. Does not: wait for any window, or keep the
// program's output (it goes to a log file the caller names).
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "bench/probe.h"
#include "harness/process.h"

class ProbedProcess {
 public:
  using EnvChanges = harness::Process::EnvChanges;

  // Starts Argv with the caller's environment plus LD_PRELOAD of
  // ProbeLibrary and the probe's file, then changed by Env. Standard output and error go to
  // LogPath. Throws std::runtime_error when the process cannot be started.
  ProbedProcess(const std::vector<std::string>& Argv, const EnvChanges& Env, const std::string& ProbeLibrary,
                ProbeFile& Probe, const std::string& LogPath);
  // The process is ended, if it still runs, when this goes.
  ProbedProcess(const ProbedProcess&) = delete;
  ProbedProcess& operator=(const ProbedProcess&) = delete;

  pid_t Pid() const { return Process_.Pid(); }

  // Waits until the probe has seen the first glFlush; false on timeout or
  // when the process ended first.
  bool WaitForFirstFlush(std::chrono::milliseconds Timeout);

  // Whether the process has not exited (a zombie counts as exited).
  bool Alive() { return Process_.Running(); }
  // Exit status once it has exited within Timeout (128 + signal when
  // killed), nullopt while it runs.
  std::optional<int> WaitForExit(std::chrono::milliseconds Timeout) {
    return Process_.WaitForExit(Timeout);
  }
  // SIGTERM, a short grace, then SIGKILL; reaps it.
  void End() { Process_.Kill(); }

 private:
  ProbeFile& Probe_;
  harness::Process Process_;
};

// CPU time the process has used so far, all its threads together.
struct CpuTime {
  std::int64_t ScheduledNs = 0;  // from /proc/PID/task/*/schedstat, to the nanosecond
  std::int64_t TicksNs = 0;      // utime + stime from /proc/PID/stat, in clock ticks
};
std::optional<CpuTime> ReadCpuTime(pid_t Pid);

// A "Name:  N kB" field of /proc/PID/status, such as VmRSS or VmHWM.
std::optional<std::int64_t> ReadStatusKb(pid_t Pid, const char* Name);
