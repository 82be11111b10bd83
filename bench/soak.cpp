// quarvel-soak: a long run of the program's window under Xvfb + openbox.
// Sends it many expose events (from a connection of its own, as a covering
// window would cause them) and a few hundred resize and iconify/restore
// cycles, then checks that the program is alive, that every paint read
// GL_NO_ERROR, that no X error reached its handler, that no second window
// (an error box) appeared, that its memory stayed flat after the first
// hundred paints, and that it still closes cleanly. Prints its figures.
//
// Needs: Xvfb and openbox, the program and the probe library (paths on the
// command line). Does not: run as part of the tests; it takes a minute or
// more.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "harness/options.h"
#include "bench/probe.h"
#include "bench/probed_process.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_root_messages.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using std::chrono::milliseconds;

struct Options {
  std::string Program, Probe, WorkDir;
  int Exposes = 10000;
  int Resizes = 300;
  int Iconifies = 200;
};

constexpr int kBlocks = 50;            // the cycles are spread over this many expose blocks
constexpr std::int64_t kBaselinePaints = 100;
constexpr std::int64_t kMaxGrowthKb = 1024;
constexpr milliseconds kWait{10000};  // hang guard for each step

bool ParseOptions(int argc, char** argv, Options& O) {
  return TakeOptions(argc, argv,
                     {TextOption("--program", O.Program), TextOption("--probe", O.Probe),
                      TextOption("--work-dir", O.WorkDir), NumberOption("--exposes", O.Exposes, static_cast<int>(kBaselinePaints), INT_MAX),
                      NumberOption("--resizes", O.Resizes, 0, INT_MAX),
                      NumberOption("--iconifies", O.Iconifies, 0, INT_MAX)}) &&
         !O.Program.empty() && !O.Probe.empty() && !O.WorkDir.empty();
}

// Errors on our own connection (the window gone under us) are counted, not
// fatal: the soak must still get to its report.
int OwnXErrors = 0;
int CountOwnXError(Display*, XErrorEvent*) {
  ++OwnXErrors;
  return 0;
}

class Soak {
 public:
  Soak(Display* Dpy, Window W, ProbedProcess& P, ProbeFile& Probe) : Dpy_(Dpy), W_(W), P_(P), Probe_(Probe) {}

  std::int64_t Paints() const { return Probe_.Counters().Flushes.load(); }

  // Asks for N repaints of the whole window, one at a time, each painted
  // before the next is sent: exposes that reach the program together are
  // joined into one paint, and the soak means to count one for each.
  void SendExposes(int N) {
    for (; N > 0; --N) {
      const std::int64_t Target = Paints() + 1;
      XClearArea(Dpy_, W_, 0, 0, 0, 0, True);
      XFlush(Dpy_);
      ++Sent_;
      Require(Wait([&] { return Paints() >= Target; }), "an expose sent was not painted");
    }
  }

  // Grows the window and gives it its size back, each time waiting until
  // the window manager has done it.
  void ResizeCycle() {
    const xtest::Rect Before = xtest::RootGeometry(Dpy_, W_);
    for (const auto& [Width, Height] : {std::pair{Before.Width + 90, Before.Height + 60},
                                        std::pair{Before.Width, Before.Height}}) {
      XResizeWindow(Dpy_, W_, static_cast<unsigned>(Width), static_cast<unsigned>(Height));
      XFlush(Dpy_);
      Require(Wait([&] {
                const xtest::Rect Now = xtest::RootGeometry(Dpy_, W_);
                return Now.Width == Width && Now.Height == Height;
              }),
              "the window manager did not resize the window");
    }
    ++Resizes_;
  }

  // Iconifies the window, restores it, and waits for the repaint.
  void IconifyCycle() {
    XIconifyWindow(Dpy_, W_, DefaultScreen(Dpy_));
    XFlush(Dpy_);
    Require(Wait([&] { return xtest::WmState(Dpy_, W_) == 3L; }), "the window was not iconified");
    const std::int64_t Before = Paints();
    XEvent Activate{};
    Activate.xclient.type = ClientMessage;
    Activate.xclient.window = W_;
    Activate.xclient.message_type = xtest::AtomOf(Dpy_, "_NET_ACTIVE_WINDOW");
    Activate.xclient.format = 32;
    Activate.xclient.data.l[0] = 2;  // from a pager: honoured without focus rules
    XSendEvent(Dpy_, DefaultRootWindow(Dpy_), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &Activate);
    XFlush(Dpy_);
    Require(Wait([&] { return xtest::WmState(Dpy_, W_) == 1L && Paints() > Before; }),
            "the window was not restored and repainted");
    ++Iconifies_;
  }

  int Sent() const { return Sent_; }
  int Resizes() const { return Resizes_; }
  int Iconifies() const { return Iconifies_; }

 private:
  bool Wait(const std::function<bool()>& Done) {
    return xtest::WaitUntil([&] { return Done() || !P_.Alive(); }, kWait) && P_.Alive();
  }
  void Require(bool Ok, const char* What) {
    if (!Ok) throw std::runtime_error(P_.Alive() ? What : "the program died");
  }

  Display* Dpy_;
  Window W_;
  ProbedProcess& P_;
  ProbeFile& Probe_;
  int Sent_ = 0;
  int Resizes_ = 0;
  int Iconifies_ = 0;
};

// Top-level client windows the window manager lists.
long ClientCount(Display* Dpy) {
  return static_cast<long>(xtest::LongProperty(Dpy, DefaultRootWindow(Dpy), "_NET_CLIENT_LIST").size());
}

}  // namespace

int main(int argc, char** argv) {
  Options O;
  if (!ParseOptions(argc, argv, O)) {
    std::fprintf(stderr,
                 "usage: quarvel-soak --program=PATH --probe=LIB.so --work-dir=DIR [--exposes=N] [--resizes=N] "
                 "[--iconifies=N]\n");
    return 2;
  }
  int Failures = 0;
  const auto Check = [&](bool Ok, const char* What) {
    std::printf("  %-58s %s\n", What, Ok ? "ok" : "FAILED");
    if (!Ok) ++Failures;
  };
  try {
    std::filesystem::create_directories(O.WorkDir);
    xtest::XSession Session;
    Display* Dpy = Session.Connection();
    XSetErrorHandler(CountOwnXError);
    ProbeFile Probe;
    if (!Probe.Create(O.WorkDir + "/probe")) throw std::runtime_error("cannot create the probe file");
    ProbedProcess Program({O.Program},
                          {{"DISPLAY", Session.DisplayName()},
                           {"XDG_CACHE_HOME", O.WorkDir + "/xdg-cache"},
                           {"MESA_SHADER_CACHE_DIR", O.WorkDir + "/mesa-cache"}},
                          O.Probe, Probe, O.WorkDir + "/program.log");
    if (!Program.WaitForFirstFlush(milliseconds(30000))) throw std::runtime_error("the program did not paint");
    const Window W = xtest::WaitForWindow(Dpy, "Logo Quarvel", kWait);
    if (W == 0) throw std::runtime_error("the program's window did not appear");

    Soak S(Dpy, W, Program, Probe);
    const auto Started = std::chrono::steady_clock::now();
    S.SendExposes(static_cast<int>(kBaselinePaints));
    const auto BaselineKb = ReadStatusKb(Program.Pid(), "VmRSS");
    const std::int64_t BaselinePaints = S.Paints();

    const int Rest = O.Exposes - static_cast<int>(kBaselinePaints);
    for (int Block = 0; Block < kBlocks; ++Block) {
      S.SendExposes(Rest * (Block + 1) / kBlocks - Rest * Block / kBlocks);
      for (int I = O.Resizes * Block / kBlocks; I < O.Resizes * (Block + 1) / kBlocks; ++I) S.ResizeCycle();
      for (int I = O.Iconifies * Block / kBlocks; I < O.Iconifies * (Block + 1) / kBlocks; ++I) S.IconifyCycle();
    }
    // Every expose sent has been handled once the program answers a ping
    // sent after them: its loop takes events in order.
    xtest::RootListener Root(Session);
    if (!Root.Ping(W, milliseconds(60000))) throw std::runtime_error("the program answered no ping after the soak");
    const double Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - Started).count();
    const auto FinalKb = ReadStatusKb(Program.Pid(), "VmRSS");
    const auto PeakKb = ReadStatusKb(Program.Pid(), "VmHWM");
    const ProbeCounters& C = Probe.Counters();
    const std::int64_t Paints = C.Flushes.load();
    std::optional<std::int64_t> Growth;
    if (BaselineKb && FinalKb) Growth = *FinalKb - *BaselineKb;

    std::printf("Soak under Xvfb + openbox, %.1f s\n", Seconds);
    std::printf("  exposes sent          %d\n", S.Sent());
    std::printf("  resize cycles         %d\n", S.Resizes());
    std::printf("  iconify/restore       %d\n", S.Iconifies());
    std::printf("  paints (glFlush)      %lld\n", static_cast<long long>(Paints));
    std::printf("  glGetError calls      %lld, non-zero %lld\n", static_cast<long long>(C.GetErrorCalls.load()),
                static_cast<long long>(C.GetErrorFailures.load()));
    std::printf("  X errors (program)    %lld\n", static_cast<long long>(C.XErrors.load()));
    std::printf("  VmRSS after %lld paints %lld kB, at the end %lld kB, growth %lld kB (peak %lld kB)\n",
                static_cast<long long>(BaselinePaints), static_cast<long long>(BaselineKb.value_or(-1)),
                static_cast<long long>(FinalKb.value_or(-1)), static_cast<long long>(Growth.value_or(-1)),
                static_cast<long long>(PeakKb.value_or(-1)));

    Check(Program.Alive(), "the program is alive");
    Check(Paints >= S.Sent(), "every expose was painted");
    // One glFlush is not a paint: the window's background at the first
    // make-current (openbox frames the window before it is mapped, so no
    // correction of the placement flushes it again).
    Check(C.GetErrorCalls.load() == Paints - 1 && C.GetErrorFailures.load() == 0,
          "every paint read glGetError once, and it gave 0");
    Check(C.XErrors.load() == 0, "no X error reached the program's handler");
    Check(ClientCount(Dpy) == 1, "no other window (error box) appeared");
    Check(Growth && *Growth < kMaxGrowthKb, "VmRSS grew by less than 1 MiB after the first 100 paints");
    Check(OwnXErrors == 0, "the soak's own requests raised no X error");
    Check(xtest::CloseViaWindowManager(Session, W) && Program.WaitForExit(kWait) == 0,
          "the window manager's close ends it with status 0");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "quarvel-soak: %s\n", E.what());
    return 1;
  }
  std::printf(Failures == 0 ? "soak: all checks passed\n" : "soak: %d check(s) FAILED\n", Failures);
  return Failures == 0 ? 0 : 1;
}
