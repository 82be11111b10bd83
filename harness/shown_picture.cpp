/*
 * Polls in two stages, first the window's own pixels and then the screen's, and sorts the outcome
 * into a verdict.
 */
#include "harness/shown_picture.h"

#include <algorithm>

namespace xtest {

namespace {

bool Finished(const Image& Own, std::uint32_t Background) {
  // The width test rejects an empty capture, which has no background pixels either.
  return Own.Width > 0 && Own.Count(Background) == 0 && Own.Count(0x000000) > 0;
}

}  // namespace

ShownPicture WaitUntilShown(Display* Dpy, Window W, std::uint32_t Background, Milliseconds DrawTimeout,
                            Milliseconds SettleTimeout) {
  ShownPicture Result;
  // Giving up here leaves the default verdict, NeverFinished, and an empty Screen.
  if (!WaitUntil([&] { return Finished(CaptureOwn(Dpy, W), Background); }, DrawTimeout)) return Result;
  const bool Same = WaitUntil(
      [&] {
        // The own picture again each time: a correction after mapping may
        // have resized and repainted the window since.
        const Image Own = CaptureOwn(Dpy, W);
        Result.Screen = Capture(Dpy, W);
        return Result.Screen.Width == Own.Width && Result.Screen.Height == Own.Height &&
               Result.Screen.Pixels == Own.Pixels;
      },
      SettleTimeout);
  // Judged on the last capture made before the time ran out. An Area of 0 must not count as stale,
  // though 0 background pixels would equal it.
  const int Area = Result.Screen.Width * Result.Screen.Height;
  if (Same) Result.Verdict = Shown::Same;
  else if (Area > 0 && Result.Screen.Count(Background) == Area) Result.Verdict = Shown::StaleBackground;
  else Result.Verdict = Shown::Late;
  return Result;
}

}  // namespace xtest
