// quarvel-placement-bench: how often the window is shown off its place or
// size, over many starts under a window manager (openbox unless told
// otherwise), optionally through a slow link, and where the manager is
// replaced (--replace=N: one start, then the manager replaced N times).
// Every geometry the server showed the frame at is taken from its own
// reports (harness/frame_watch.h). Run it beside a load (stress-ng) to see
// the program on a busy machine.
//
// Needs: Xvfb, the window manager, the program (path on the command line).
// Does not: judge; it prints the counts and every wrong geometry seen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <stdexcept>
#include <string_view>

#include "harness/frame_watch.h"
#include "harness/link_proxy.h"
#include "harness/options.h"
#include "harness/wait.h"
#include "harness/x_close.h"
#include "harness/x_root_messages.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"

namespace {

using std::chrono::milliseconds;

struct Options {
  std::string Program;
  int Starts = 40;
  int Replace = 0;
  int LinkDelayMs = 0;
  std::string WindowManager = "openbox";
};

// The form's outer frame.
constexpr xtest::Rect kGoal{332, 168, 200, 224};
constexpr milliseconds kTimeout{30000};  // a hang guard

bool ParseOptions(int argc, char** argv, Options& O) {
  return TakeOptions(argc, argv,
                     {TextOption("--program", O.Program), NumberOption("--starts", O.Starts, 1, 100000),
                      NumberOption("--replace", O.Replace, 1, 1000), NumberOption("--link-delay", O.LinkDelayMs, 0, 10000),
                      TextOption("--window-manager", O.WindowManager)}) &&
         !O.Program.empty();
}

void PrintWrong(const std::vector<xtest::Rect>& Wrong) {
  for (const xtest::Rect& R : Wrong) std::printf("  shown at %d,%d %dx%d\n", R.X, R.Y, R.Width, R.Height);
}

// Every frame has the manager's extents round the client: the outer frame
// as a user sees it.
std::optional<xtest::Rect> OuterFrameOf(Display* Dpy, Window Client) {
  const auto Extents = xtest::LongProperty(Dpy, Client, "_NET_FRAME_EXTENTS");
  const xtest::Rect Inner = xtest::RootGeometry(Dpy, Client);
  if (Extents.size() != 4) return xtest::FrameGeometry(Dpy, Client);
  return xtest::Rect{Inner.X - static_cast<int>(Extents[0]), Inner.Y - static_cast<int>(Extents[2]),
                     Inner.Width + static_cast<int>(Extents[0] + Extents[1]),
                     Inner.Height + static_cast<int>(Extents[2] + Extents[3])};
}

}  // namespace

int main(int argc, char** argv) {
  Options O;
  if (!ParseOptions(argc, argv, O)) {
    std::fprintf(stderr,
                 "usage: quarvel-placement-bench --program=PATH [--starts=N] [--replace=N] [--link-delay=MS] "
                 "[--window-manager=NAME]\n");
    return 2;
  }
  try {
    xtest::XSession Session({.WindowManager = O.WindowManager, .ServerArgs = {}});
    std::unique_ptr<xtest::TLinkProxy> Link;
    if (O.LinkDelayMs > 0)
      Link = std::make_unique<xtest::TLinkProxy>(
          Session.DisplayName(), xtest::TLinkOptions{.Delay = milliseconds(O.LinkDelayMs), .CutAfter = std::nullopt});
    const std::string Address = Link ? Link->Address() : Session.DisplayName();
    Display* Dpy = Session.Connection();
    const int Starts = O.Replace > 0 ? 1 : O.Starts;
    int Off = 0, Unsettled = 0;
    for (int Start = 0; Start < Starts; ++Start) {
      Display* Watcher = Session.OpenConnection();
      if (Watcher == nullptr) throw std::runtime_error("no second connection");
      {
        xtest::FrameWatch Frames(Watcher);
        auto Program = Session.Start({O.Program}, {{"DISPLAY", Address}});
        const Window Client = xtest::WaitForWindow(Dpy, "Logo Quarvel", kTimeout);
        if (Client == 0) throw std::runtime_error("the window did not appear");
        xtest::RootListener Root(Session);
        const auto Settled = [&] {
          Frames.Read(kGoal);
          return OuterFrameOf(Dpy, Client) == kGoal;
        };
        // At the goal, and still there once the program has handled all it
        // had been sent.
        bool Placed = xtest::WaitUntil(Settled, kTimeout) && Root.Ping(Client, kTimeout) && Settled();
        for (int Round = 0; Round < O.Replace; ++Round) {
          Session.ReplaceWindowManager(O.WindowManager);
          const bool Back = xtest::WaitUntil(
              [&] { return xtest::TopLevelOf(Dpy, Client) != Client && xtest::WmState(Dpy, Client) == NormalState; },
              kTimeout);
          const bool Here = Back && xtest::WaitUntil(Settled, kTimeout) && Root.Ping(Client, kTimeout) && Settled();
          if (!Here) {
            const auto Seen = OuterFrameOf(Dpy, Client);
            std::printf("replacement %d: settled at %d,%d %dx%d\n", Round + 1, Seen ? Seen->X : 0, Seen ? Seen->Y : 0,
                        Seen ? Seen->Width : 0, Seen ? Seen->Height : 0);
          }
          Unsettled += !Here;
        }
        Frames.Read(kGoal);
        // A manager taking over maps windows of its own, and frames a
        // client given back at whatever size it has then: replacements are
        // judged by where the window settles.
        if (O.Replace == 0 && !Frames.Wrong().empty()) {
          ++Off;
          std::printf("start %d:\n", Start + 1);
          PrintWrong(Frames.Wrong());
        }
        Unsettled += !Placed;
        xtest::SendDeleteWindow(Dpy, Client);
        Program->WaitForExit(kTimeout);
      }
      XCloseDisplay(Watcher);
    }
    std::printf("%d start%s under %s%s: %d shown off %d,%d %dx%d at some moment; %d not settled at it%s\n", Starts,
                Starts == 1 ? "" : "s", O.WindowManager.c_str(),
                O.LinkDelayMs > 0 ? (" through a link of " + std::to_string(O.LinkDelayMs) + " ms each way").c_str() : "",
                Off, kGoal.X, kGoal.Y, kGoal.Width, kGoal.Height, Unsettled,
                O.Replace > 0 ? (" (" + std::to_string(O.Replace) + " replacements)").c_str() : "");
  } catch (const std::exception& E) {
    std::fprintf(stderr, "quarvel-placement-bench: %s\n", E.what());
    return 1;
  }
  return 0;
}
