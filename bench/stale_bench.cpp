// quarvel-stale-bench: how often a compositing manager keeps showing a
// window's old picture. Starts the program again and again under one
// private desktop (mutter --x11 by default); each time waits until the
// window's own pixels hold the finished picture, and then until the screen
// (what the compositor drew, read from the root) shows the same, giving up
// after --settle-ms. A start whose screen then still shows nothing but the
// window's background colour is stale grey; one showing something else (a
// map animation not yet over on a loaded machine) is late. Prints each such
// start and the count, with a 95 % Wilson interval of the stale rate.
// --preload puts a library before the program's own (the late-flush shim
// makes the rare moment mutter loses a paint common); --screen sets the
// private server's screen.
//
// Needs: Xvfb and the desktop, the program (--program). Does not: run as a
// test; 100 starts take a few minutes.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "harness/options.h"
#include "harness/wait.h"
#include "harness/shown_picture.h"
#include "harness/x_capture.h"
#include "harness/x_close.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using std::chrono::milliseconds;

constexpr std::uint32_t kBackground = 0xF0F0F0;  // the form's clBtnFace
constexpr milliseconds kHangGuard{20000};

struct Options {
  std::string Program;
  std::string Desktop = "mutter";
  std::string Caption = "Logo Quarvel";
  int Starts = 100;
  int SettleMs = 3000;
  std::string Preload;
  std::string Screen = "1024x768x24";
};

bool ParseOptions(int argc, char** argv, Options& O) {
  return TakeOptions(argc, argv,
                     {TextOption("--program", O.Program), TextOption("--desktop", O.Desktop),
                      TextOption("--caption", O.Caption), NumberOption("--starts", O.Starts, 1, INT_MAX),
                      NumberOption("--settle-ms", O.SettleMs, 1, INT_MAX), TextOption("--preload", O.Preload),
                      TextOption("--screen", O.Screen)}) &&
         !O.Program.empty();
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  Options O;
  if (!ParseOptions(argc, argv, O)) {
    std::fprintf(stderr,
                 "usage: %s --program=PATH [--desktop=mutter] [--caption=TITLE] [--starts=100] [--settle-ms=3000]"
                 " [--preload=LIBRARY] [--screen=1024x768x24]\n",
                 argv[0]);
    return 2;
  }
  xtest::XSession Session({.WindowManager = O.Desktop, .ServerArgs = {}, .Screen = O.Screen});
  harness::Process::EnvChanges Env;
  if (!O.Preload.empty()) Env.emplace_back("LD_PRELOAD", O.Preload);
  Display* Dpy = Session.Connection();
  XSetErrorHandler(IgnoreErrors);
  int Stale = 0, Late = 0, Lost = 0;
  for (int Start = 1; Start <= O.Starts; ++Start) {
    auto Program = Session.Start({O.Program}, Env);
    const Window Client = xtest::WaitForWindow(Dpy, O.Caption, kHangGuard);
    const xtest::ShownPicture Seen =
        Client != 0 ? xtest::WaitUntilShown(Dpy, Client, kBackground, kHangGuard, milliseconds(O.SettleMs))
                    : xtest::ShownPicture{};
    switch (Seen.Verdict) {
      case xtest::Shown::NeverFinished:
        ++Lost;
        std::printf("start %d: the window's own picture never finished\n", Start);
        break;
      case xtest::Shown::StaleBackground:
      case xtest::Shown::Late: {
        // Grey: the compositor shows the window's erase and never its
        // picture. Anything else (a map animation still running on a
        // loaded machine) is only late.
        const bool Grey = Seen.Verdict == xtest::Shown::StaleBackground;
        (Grey ? Stale : Late) += 1;
        const xtest::Image& Shot = Seen.Screen;
        std::printf("start %d: %s, the screen shows %d of %d pixels in the background colour\n", Start,
                    Grey ? "stale grey" : "late", Shot.Count(kBackground), Shot.Width * Shot.Height);
        xtest::SavePng(Shot, (Grey ? "stale-" : "late-") + std::to_string(Start) + ".png");
        break;
      }
      case xtest::Shown::Same:
        break;
    }
    std::fflush(stdout);
    if (Client != 0) xtest::CloseViaWindowManager(Session, Client);
    if (!Program->WaitForExit(std::chrono::seconds(5)).has_value()) Program->Kill();
  }
  const int Judged = O.Starts - Lost;
  // Wilson's interval for a proportion, z = 1.96.
  const double N = Judged, P = Judged > 0 ? Stale / N : 0, Z = 1.96;
  const double Centre = (P + Z * Z / (2 * N)) / (1 + Z * Z / N);
  const double Half = Z * std::sqrt(P * (1 - P) / N + Z * Z / (4 * N * N)) / (1 + Z * Z / N);
  std::printf("%s: %d stale grey of %d starts (%.1f %%, 95 %% interval %.1f-%.1f %%); %d late, %d not judged\n",
              O.Desktop.c_str(), Stale, Judged, 100 * P, 100 * std::max(0.0, Centre - Half), 100 * (Centre + Half), Late,
              Lost);
  return 0;
}
