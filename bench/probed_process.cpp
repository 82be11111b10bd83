// Starting a program under the probe, and reading its CPU time and memory
// from /proc. The child is forked and exec'd by hand so that the exec time
// can be taken in the child itself, just before execve.
#include "bench/probed_process.h"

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

extern char** environ;

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

int StatusOf(int Raw) { return WIFEXITED(Raw) ? WEXITSTATUS(Raw) : 128 + WTERMSIG(Raw); }

}  // namespace

ProbedProcess::ProbedProcess(const std::vector<std::string>& Argv, const EnvChanges& Env,
                             const std::string& ProbeLibrary, ProbeFile& Probe, const std::string& LogPath)
    : Probe_(Probe) {
  if (Argv.empty()) throw std::runtime_error("nothing to start");
  std::map<std::string, std::string> Vars;
  for (char** E = environ; *E != nullptr; ++E) {
    const std::string Entry = *E;
    const auto Eq = Entry.find('=');
    if (Eq != std::string::npos) Vars[Entry.substr(0, Eq)] = Entry.substr(Eq + 1);
  }
  Vars["LD_PRELOAD"] = ProbeLibrary;
  Vars[kProbeFileVariable] = Probe.Path();
  for (const auto& [Name, Value] : Env) {
    if (Value) Vars[Name] = *Value;
    else Vars.erase(Name);
  }

  // Everything the child needs is built before fork: after it, only
  // async-signal-safe calls.
  std::vector<std::string> EnvText;
  for (const auto& [Name, Value] : Vars) EnvText.push_back(Name + "=" + Value);
  std::vector<char*> EnvP, ArgP;
  for (std::string& S : EnvText) EnvP.push_back(S.data());
  EnvP.push_back(nullptr);
  std::vector<std::string> Args = Argv;
  for (std::string& S : Args) ArgP.push_back(S.data());
  ArgP.push_back(nullptr);
  const int Log = open(LogPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  const int Null = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (Log < 0 || Null < 0) throw std::runtime_error("cannot open " + LogPath);
  std::atomic<std::int64_t>* ExecNs = &Probe.Counters().ExecNs;

  Pid_ = fork();
  if (Pid_ == 0) {
    setpgid(0, 0);
    dup2(Null, 0);
    dup2(Log, 1);
    dup2(Log, 2);
    ExecNs->store(MonotonicNs());
    execve(ArgP[0], ArgP.data(), EnvP.data());
    _exit(127);
  }
  close(Log);
  close(Null);
  if (Pid_ < 0) throw std::runtime_error("fork failed");
}

ProbedProcess::~ProbedProcess() { End(); }

bool ProbedProcess::WaitForFirstFlush(milliseconds Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  while (Probe_.Counters().FirstFlushNs.load() == 0) {
    if (Clock::now() > Deadline || !Alive()) return false;
    std::this_thread::sleep_for(milliseconds(1));
  }
  return true;
}

bool ProbedProcess::Alive() { return !WaitForExit(milliseconds(0)).has_value(); }

std::optional<int> ProbedProcess::WaitForExit(milliseconds Timeout) {
  if (Status_ || Pid_ <= 0) return Status_;
  const auto Deadline = Clock::now() + Timeout;
  for (;;) {
    int Raw = 0;
    const pid_t R = waitpid(Pid_, &Raw, WNOHANG);
    if (R == Pid_) {
      Status_ = StatusOf(Raw);
      return Status_;
    }
    if (R < 0 || Clock::now() >= Deadline) return std::nullopt;
    std::this_thread::sleep_for(milliseconds(2));
  }
}

void ProbedProcess::End() {
  if (Pid_ <= 0 || Status_) return;
  kill(Pid_, SIGTERM);
  if (WaitForExit(milliseconds(2000))) return;
  kill(Pid_, SIGKILL);
  WaitForExit(milliseconds(5000));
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

double Median(std::vector<double> Samples) {
  if (Samples.empty()) return 0;
  std::sort(Samples.begin(), Samples.end());
  const std::size_t N = Samples.size();
  return N % 2 == 1 ? Samples[N / 2] : (Samples[N / 2 - 1] + Samples[N / 2]) / 2;
}
