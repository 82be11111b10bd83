// Starting a program under the probe, and reading its CPU time and memory
// from /proc.
#include "bench/probed_process.h"

#include "harness/wait.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

}  // namespace

namespace {

harness::Process::Options Settings(const ProbedProcess::EnvChanges& Env,
                                   const std::string& ProbeLibrary, ProbeFile& Probe,
                                   const std::string& LogPath) {
  harness::Process::Options Result;
  Result.Env = {{"LD_PRELOAD", ProbeLibrary}, {kProbeFileVariable, Probe.Path()}};
  // The caller's changes win, as they come later.
  for (const auto& Change : Env) {
    std::erase_if(Result.Env, [&](const auto& Set) { return Set.first == Change.first; });
    Result.Env.push_back(Change);
  }
  Result.LogPath = LogPath;
  // The exec time: as close before the spawn as the parent can take it.
  Probe.Counters().ExecNs.store(MonotonicNs());
  return Result;
}

}  // namespace

ProbedProcess::ProbedProcess(const std::vector<std::string>& Argv, const EnvChanges& Env,
                             const std::string& ProbeLibrary, ProbeFile& Probe, const std::string& LogPath)
    : Probe_(Probe), Process_(Argv, Settings(Env, ProbeLibrary, Probe, LogPath)) {}

bool ProbedProcess::WaitForFirstFlush(milliseconds Timeout) {
  // The probe stamps the time itself: how soon this notices changes no figure.
  bool Died = false;
  const bool Flushed = xtest::WaitUntil(
      [&] {
        if (Probe_.Counters().FirstFlushNs.load() != 0) return true;
        Died = !Alive();
        return Died;
      },
      Timeout);
  return Flushed && !Died;
}

std::optional<CpuTime> ReadCpuTime(pid_t Pid) {
  CpuTime Time;
  // utime and stime are fields 14 and 15; the command name before them may
  // hold spaces, so count from its closing parenthesis.
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  if (!std::getline(Stat, Line)) return std::nullopt;
  const auto Close = Line.rfind(')');
  if (Close == std::string::npos) return std::nullopt;
  std::istringstream Fields(Line.substr(Close + 2));
  std::string Skip;
  for (int Field = 3; Field < 14; ++Field) Fields >> Skip;
  long long UTime = 0, STime = 0;
  if (!(Fields >> UTime >> STime)) return std::nullopt;
  Time.TicksNs = (UTime + STime) * (1000000000LL / sysconf(_SC_CLK_TCK));

  const std::string TaskDir = "/proc/" + std::to_string(Pid) + "/task";
  DIR* Dir = opendir(TaskDir.c_str());
  if (Dir == nullptr) return std::nullopt;
  while (dirent* Entry = readdir(Dir)) {
    if (Entry->d_name[0] == '.') continue;
    std::ifstream Sched(TaskDir + "/" + Entry->d_name + "/schedstat");
    long long OnCpu = 0;
    if (Sched >> OnCpu) Time.ScheduledNs += OnCpu;
  }
  closedir(Dir);
  return Time;
}

std::optional<std::int64_t> ReadStatusKb(pid_t Pid, const char* Name) {
  std::ifstream Status("/proc/" + std::to_string(Pid) + "/status");
  const std::string Prefix = std::string(Name) + ":";
  for (std::string Line; std::getline(Status, Line);) {
    if (Line.rfind(Prefix, 0) == 0) return std::stoll(Line.substr(Prefix.size()));
  }
  return std::nullopt;
}
