// quarvel-stale-bench: how often a compositing manager keeps showing a
// window's old picture. Starts the program again and again under one
// private desktop (mutter --x11 by default); each time waits until the
// window's own pixels hold the finished picture, and then until the screen
// (what the compositor drew, read from the root) shows the same, giving up
// after --settle-ms. A start whose screen then still shows nothing but the
// window's background colour is stale grey; one showing something else (a
// map animation not yet over on a loaded machine) is late. Prints each such
// start and the count, with a 95 % Wilson interval of the stale rate.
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
};

bool ParseOptions(int argc, char** argv, Options& O) {
  for (int I = 1; I < argc; ++I) {
    const std::string_view Arg = argv[I];
    const auto Value = [&](std::string_view Name) { return OptionValue(Arg, Name); };
    if (auto V = Value("--program")) O.Program = *V;
    else if (auto V = Value("--desktop")) O.Desktop = *V;
    else if (auto V = Value("--caption")) O.Caption = *V;
    else if (auto V = Value("--starts")) O.Starts = OptionNumber(*V, 1, INT_MAX).value_or(-1);
    else if (auto V = Value("--settle-ms")) O.SettleMs = OptionNumber(*V, 1, INT_MAX).value_or(-1);
    else return false;
  }
  return !O.Program.empty() && O.Starts > 0 && O.SettleMs > 0;
}

// The window's own pixels (its backing pixmap under a compositor), as
// 0xRRGGBB; empty when they cannot be read.
std::vector<std::uint32_t> OwnPixels(Display* Dpy, Window W, int& Width, int& Height) {
  XWindowAttributes A{};
  if (XGetWindowAttributes(Dpy, W, &A) == 0 || A.map_state != IsViewable) return {};
  XImage* Raw = XGetImage(Dpy, W, 0, 0, static_cast<unsigned>(A.width), static_cast<unsigned>(A.height), AllPlanes,
                          ZPixmap);
  if (Raw == nullptr) return {};
  Width = A.width;
  Height = A.height;
  std::vector<std::uint32_t> Pixels;
  Pixels.reserve(static_cast<size_t>(Width) * Height);
  for (int Y = 0; Y < Height; ++Y)
    for (int X = 0; X < Width; ++X) Pixels.push_back(static_cast<std::uint32_t>(XGetPixel(Raw, X, Y)) & 0xFFFFFF);
  XDestroyImage(Raw);
  return Pixels;
}

bool Finished(const std::vector<std::uint32_t>& Pixels) {
  bool Ink = false;
  for (std::uint32_t P : Pixels) {
    if (P == kBackground) return false;
    Ink = Ink || P == 0;
  }
  return Ink;
}

int IgnoreErrors(Display*, XErrorEvent*) { return 0; }

}  // namespace

int main(int argc, char** argv) {
  Options O;
  if (!ParseOptions(argc, argv, O)) {
    std::fprintf(stderr,
                 "usage: %s --program=PATH [--desktop=mutter] [--caption=TITLE] [--starts=100] [--settle-ms=3000]\n",
                 argv[0]);
    return 2;
  }
  xtest::XSession Session({.WindowManager = O.Desktop, .ServerArgs = {}});
  Display* Dpy = Session.Connection();
  XSetErrorHandler(IgnoreErrors);
  int Stale = 0, Late = 0, Lost = 0;
  for (int Start = 1; Start <= O.Starts; ++Start) {
    auto Program = Session.Start({O.Program});
    const Window Client = xtest::WaitForWindow(Dpy, O.Caption, kHangGuard);
    int Width = 0, Height = 0;
    std::vector<std::uint32_t> Own;
    const bool Drawn = Client != 0 && xtest::WaitUntil([&] {
      Own = OwnPixels(Dpy, Client, Width, Height);
      return Finished(Own);
    }, kHangGuard);
    if (!Drawn) {
      ++Lost;
      std::printf("start %d: the window's own picture never finished\n", Start);
    } else {
      // What the screen shows must become the window's own picture.
      const bool Shown = xtest::WaitUntil([&] {
        // The window's own picture again: a correction after mapping may
        // have resized and repainted it since.
        Own = OwnPixels(Dpy, Client, Width, Height);
        const xtest::Image Screen = xtest::Capture(Dpy, Client);
        return Screen.Width == Width && Screen.Height == Height && Screen.Pixels == Own;
      }, milliseconds(O.SettleMs));
      if (!Shown) {
        // Grey: the compositor shows the window's erase and never its
        // picture. Anything else (a map animation still running on a
        // loaded machine) is only late.
        const xtest::Image Screen = xtest::Capture(Dpy, Client);
        const bool Grey = Screen.Count(kBackground) == Screen.Width * Screen.Height;
        (Grey ? Stale : Late) += 1;
        std::printf("start %d: %s, the screen shows %d of %d pixels in the background colour\n", Start,
                    Grey ? "stale grey" : "late", Screen.Count(kBackground), Screen.Width * Screen.Height);
        xtest::SavePng(Screen, (Grey ? "stale-" : "late-") + std::to_string(Start) + ".png");
      }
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
