// quarvel-startup-bench: start-up time, peak memory and idle cost of the
// program against the floor program, both under the same private Xvfb with
// a window manager (openbox unless told otherwise), in the same run; or,
// with --managers, the program's start-up under each window manager listed
// against its start-up without one.
//
// With --link-delay both run through the harness's loopback proxy, which
// holds every chunk that long each way, as a slow link does.
//
// Start-up is the time from the spawn to the return of the first glFlush (the
// end of the first complete paint), taken by the probe; memory is VmHWM at
// that moment; idle is the CPU time the process uses in the ten seconds after
// its first paint, with nothing sent to it. Runs alternate between the two
// programs, with a warm shader cache and with the cache disabled.
//
// Needs: Xvfb and the window managers asked for, the program, the
// floor and the probe library (paths on the command line). Does not: judge; it prints the figures and
// the goals beside them.
#include <X11/Xlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/link_proxy.h"
#include "harness/options.h"
#include "bench/probe.h"
#include "bench/probed_process.h"
#include "harness/statistics.h"
#include "harness/wait.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using std::chrono::milliseconds;

struct Options {
  std::string Program, Floor, Probe, WorkDir;
  int Runs = 81;
  int IdleSeconds = 10;
  std::string WindowManager = "openbox";  // "" for none
  std::vector<std::string> Managers;      // --managers: "" stands for none
  int LinkDelayMs = 0;                    // --link-delay: through a slow link
};

// "none" names the session without a window manager.
std::string ManagerOption(std::string_view Name) { return Name == "none" ? "" : std::string(Name); }

struct Sample {
  double StartMs;
  double HwmMb;
  double CpuMs;  // all threads, up to the moment the first paint was seen
};

struct Subject {
  const char* Name;
  std::vector<std::string> Argv;
};

constexpr milliseconds kStartTimeout{30000};
constexpr int kMaxRuns = 100000;

bool ParseOptions(int argc, char** argv, Options& O) {
  const auto Manager = [&](const std::string& Value) {
    O.WindowManager = ManagerOption(Value);
    return true;
  };
  const auto Managers = [&](const std::string& Value) {
    for (std::string_view List = Value; !List.empty();) {
      const size_t Comma = std::min(List.find(','), List.size());
      O.Managers.push_back(ManagerOption(List.substr(0, Comma)));
      List.remove_prefix(std::min(Comma + 1, List.size()));
    }
    return true;
  };
  const auto NoManager = [&](const std::string&) {
    O.WindowManager = "";
    return true;
  };
  return TakeOptions(argc, argv,
                     {TextOption("--program", O.Program), TextOption("--floor", O.Floor),
                      TextOption("--probe", O.Probe), TextOption("--work-dir", O.WorkDir),
                      NumberOption("--runs", O.Runs, 1, kMaxRuns), NumberOption("--link-delay", O.LinkDelayMs, 0, 10000),
                      NumberOption("--idle-seconds", O.IdleSeconds, 1, 3600), {"--no-window-manager", NoManager, true},
                      {"--window-manager", Manager}, {"--managers", Managers}}) &&
         !O.Program.empty() && !O.Floor.empty() && !O.Probe.empty() && !O.WorkDir.empty();
}

class Bench {
 public:
  Bench(const Options& O, const xtest::XSession& Session) : O_(O), Session_(Session) {
    if (O.LinkDelayMs > 0)
      Link_ = std::make_unique<xtest::TLinkProxy>(Session.DisplayName(),
                                                  xtest::TLinkOptions{.Delay = milliseconds(O.LinkDelayMs), .CutAfter = std::nullopt});
    std::filesystem::create_directories(O.WorkDir);
    if (!Probe_.Create(O.WorkDir + "/probe")) throw std::runtime_error("cannot create the probe file");
  }

  // One start to the end of the first paint. Leaves the process running in
  // Keep when given, else ends it.
  Sample Run(const Subject& S, const ProbedProcess::EnvChanges& Env, std::unique_ptr<ProbedProcess>* Keep = nullptr) {
    Probe_.Clear();
    ProbedProcess::EnvChanges All = Env;
    All.emplace_back("DISPLAY", Link_ ? Link_->Address() : Session_.DisplayName());
    if (!Session_.XAuthority().empty()) All.emplace_back("XAUTHORITY", Session_.XAuthority());
    All.emplace_back("XDG_CACHE_HOME", O_.WorkDir + "/xdg-cache");
    auto P = std::make_unique<ProbedProcess>(S.Argv, All, O_.Probe, Probe_, O_.WorkDir + "/programs.log");
    if (!P->WaitForFirstFlush(kStartTimeout))
      throw std::runtime_error(std::string(S.Name) + " did not paint (see " + O_.WorkDir + "/programs.log)");
    const ProbeCounters& C = Probe_.Counters();
    // Read while the program waits for its next event, so it is the cost of
    // the start-up alone (to a millisecond: the probe is polled that often).
    const auto Cpu = ReadCpuTime(P->Pid());
    const Sample Result{(C.FirstFlushNs.load() - C.ExecNs.load()) / 1e6, C.FirstFlushHwmKb.load() / 1024.0,
                        Cpu ? Cpu->ScheduledNs / 1e6 : 0.0};
    if (Keep != nullptr) {
      *Keep = std::move(P);
    } else {
      P->End();
      // The next start begins once the server has the old window no more
      // (the manager's frame goes with it).
      xtest::WaitUntil([&] { return xtest::FindWindows(Session_.Connection(), "Logo Quarvel").empty(); },
                       kStartTimeout);
    }
    return Result;
  }

  ProbeFile& Probe() { return Probe_; }

 private:
  const Options& O_;
  const xtest::XSession& Session_;
  std::unique_ptr<xtest::TLinkProxy> Link_;
  ProbeFile Probe_;
};

// The client size the program's window gets under this window manager, so
// the floor can open the same.
std::string ProgramClientSize(Bench& B, const Subject& Program, const ProbedProcess::EnvChanges& Env,
                              const xtest::XSession& Session) {
  std::unique_ptr<ProbedProcess> Running;
  B.Run(Program, Env, &Running);
  const Window W = xtest::WaitForWindow(Session.Connection(), "Logo Quarvel", milliseconds(10000));
  if (W == 0) throw std::runtime_error("the program's window did not appear");
  const xtest::Rect Client = xtest::RootGeometry(Session.Connection(), W);
  Running->End();
  return std::to_string(Client.Width) + "x" + std::to_string(Client.Height);
}

struct Idle {
  double ScheduledMs;
  double TicksMs;
};

Idle MeasureIdle(Bench& B, const Subject& S, const ProbedProcess::EnvChanges& Env, int Seconds) {
  std::unique_ptr<ProbedProcess> Running;
  B.Run(S, Env, &Running);
  const auto Before = ReadCpuTime(Running->Pid());
  std::this_thread::sleep_for(std::chrono::seconds(Seconds));
  const auto After = ReadCpuTime(Running->Pid());
  if (!Before || !After || !Running->Alive()) throw std::runtime_error(std::string(S.Name) + " died while idle");
  return {(After->ScheduledNs - Before->ScheduledNs) / 1e6, (After->TicksNs - Before->TicksNs) / 1e6};
}

constexpr int kLabelWidth = 52;

// The medians, their ratio and its 95 % bootstrap interval over the pairs
// of runs, and the goal read against the interval; a row without a goal
// when Goal is 0.
void PrintRow(const std::string& What, const std::vector<double>& Program, const std::vector<double>& Floor,
              const char* Unit, double Goal) {
  const double Ratio = Median(Program) / Median(Floor);
  const Interval Spread = MedianRatioInterval(Program, Floor);
  std::printf("%-*s %9.1f %s %9.1f %s %7.3f [%.3f, %.3f]", kLabelWidth, What.c_str(), Median(Program), Unit,
              Median(Floor), Unit, Ratio, Spread.Low, Spread.High);
  if (Goal > 0)
    std::printf("   ratio <= %.2f  %s", Goal, GoalVerdict(Spread, Goal));
  std::printf("\n");
  std::fflush(stdout);
}

// Start to the end of the first paint of the program alone, warm shader
// cache, under each manager against no manager: what placing the window
// under that manager costs before the user sees the picture. All the
// sessions run at once and each round starts the program once in each, in
// an order that turns from round to round, so a load that comes and goes
// falls on all alike; each manager's runs are paired with the runs without
// one from the same rounds.
void CompareManagers(const Options& O) {
  const ProbedProcess::EnvChanges Warm = {{"MESA_SHADER_CACHE_DIR", O.WorkDir + "/mesa-cache"},
                                          {"MESA_SHADER_CACHE_DISABLE", std::nullopt}};
  const Subject Program{"the program", {O.Program}};
  // The session without a manager first: every other row is set against it.
  std::vector<std::string> Order = {""};
  for (const std::string& M : O.Managers)
    if (!M.empty()) Order.push_back(M);
  // Each session keeps its probe file and logs apart; sized once, as each
  // Bench holds on to its options.
  std::vector<Options> Own(Order.size(), O);
  std::vector<std::unique_ptr<xtest::XSession>> Sessions;
  std::vector<std::unique_ptr<Bench>> Benches;
  for (std::size_t K = 0; K < Order.size(); ++K) {
    Own[K].WorkDir = O.WorkDir + "/" + (Order[K].empty() ? "none" : Order[K]);
    Sessions.push_back(std::make_unique<xtest::XSession>(xtest::SessionOptions{.WindowManager = Order[K], .ServerArgs = {}}));
    Benches.push_back(std::make_unique<Bench>(Own[K], *Sessions.back()));
    Benches.back()->Run(Program, Warm);  // fills the cache
  }
  std::vector<std::vector<double>> Times(Order.size());
  for (int I = 0; I < O.Runs; ++I)
    for (std::size_t Step = 0; Step < Order.size(); ++Step) {
      const std::size_t K = (Step + static_cast<std::size_t>(I)) % Order.size();
      Times[K].push_back(Benches[K]->Run(Program, Warm).StartMs);
    }
  std::printf("Start to the end of the first paint, warm shader cache, %d rounds, one start under each window "
              "manager a round\n\n",
              O.Runs);
  std::printf("%-*s %12s %12s %7s %16s\n", kLabelWidth, "(medians)", "manager", "no manager", "ratio",
              "95 % interval");
  for (std::size_t K = 1; K < Order.size(); ++K) PrintRow(Order[K], Times[K], Times[0], "ms", 0);
}

}  // namespace

int main(int argc, char** argv) {
  Options O;
  if (!ParseOptions(argc, argv, O)) {
    std::fprintf(stderr,
                 "usage: quarvel-startup-bench --program=PATH --floor=PATH --probe=LIB.so --work-dir=DIR "
                 "[--runs=N] [--idle-seconds=S] [--window-manager=NAME|none] [--managers=NAME,...] [--link-delay=MS]\n");
    return 2;
  }
  try {
    if (!O.Managers.empty()) {
      CompareManagers(O);
      return 0;
    }
    xtest::SessionOptions SessionOptions;
    SessionOptions.WindowManager = O.WindowManager;
    xtest::XSession Session(SessionOptions);
    Bench B(O, Session);
    const ProbedProcess::EnvChanges Warm = {{"MESA_SHADER_CACHE_DIR", O.WorkDir + "/mesa-cache"},
                                            {"MESA_SHADER_CACHE_DISABLE", std::nullopt}};
    const ProbedProcess::EnvChanges Cold = {{"MESA_SHADER_CACHE_DISABLE", "true"}};
    const Subject Program{"the program", {O.Program}};
    const std::string Size = ProgramClientSize(B, Program, Warm, Session);
    const Subject Floor{"the floor", {O.Floor, "--size=" + Size}};

    std::printf("Start-up, memory and idle under Xvfb%s%s; client area %s; %d runs each, alternating\n\n",
                O.WindowManager.empty() ? " without a window manager" : (" + " + O.WindowManager).c_str(),
                O.LinkDelayMs > 0 ? (", through a link of " + std::to_string(O.LinkDelayMs) + " ms each way").c_str()
                                  : "",
                Size.c_str(), O.Runs);
    std::printf("%-*s %12s %12s %7s %16s   %s\n", kLabelWidth, "(medians)", "program", "floor", "ratio",
                "95 % interval", "goal");

    struct Mode {
      const char* Name;
      const ProbedProcess::EnvChanges& Env;
    };
    for (const Mode& M : {Mode{"warm shader cache", Warm}, Mode{"shader cache disabled", Cold}}) {
      // One unmeasured start each fills the cache (or the page cache).
      B.Run(Program, M.Env);
      B.Run(Floor, M.Env);
      std::vector<double> Times[2], Hwm[2], Cpu[2];
      for (int I = 0; I < O.Runs; ++I) {
        for (int Which = 0; Which < 2; ++Which) {
          // Alternate which goes first, so neither always follows the other.
          const int Who = (I % 2 == 0) ? Which : 1 - Which;
          const Sample S = B.Run(Who == 0 ? Program : Floor, M.Env);
          Times[Who].push_back(S.StartMs);
          Hwm[Who].push_back(S.HwmMb);
          Cpu[Who].push_back(S.CpuMs);
        }
      }
      PrintRow("start-up, " + std::string(M.Name), Times[0], Times[1], "ms", 1.10);
      PrintRow("  CPU time to the first paint", Cpu[0], Cpu[1], "ms", 0);
      PrintRow("peak RSS at the first paint, " + std::string(M.Name), Hwm[0], Hwm[1], "MiB", 1.05);
    }

    const Idle ProgramIdle = MeasureIdle(B, Program, Warm, O.IdleSeconds);
    const Idle FloorIdle = MeasureIdle(B, Floor, Warm, O.IdleSeconds);
    const std::string IdleLabel = "CPU in the " + std::to_string(O.IdleSeconds) + " s after the first paint";
    std::printf("%-*s %9.2f ms %9.2f ms %7s   program < 10 ms  %s\n", kLabelWidth, IdleLabel.c_str(),
                ProgramIdle.ScheduledMs, FloorIdle.ScheduledMs, "", ProgramIdle.ScheduledMs < 10 ? "met" : "MISSED");
    std::printf("%-*s %9.0f ms %9.0f ms\n", kLabelWidth, "  the same in utime + stime (whole clock ticks)",
                ProgramIdle.TicksMs, FloorIdle.TicksMs);
  } catch (const std::exception& E) {
    std::fprintf(stderr, "quarvel-startup-bench: %s\n", E.what());
    return 1;
  }
  return 0;
}
