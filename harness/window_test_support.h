// Shared by the window tests: event logs written by the programs under test,
// waiting for them to go quiet, and the placement every window must have.
//
// Needs from the caller: paths inside a directory of the test's own. Does
// not: start servers or programs (x_session does).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "harness/x_capture.h"
#include "harness/x_session.h"
#include "harness/x_windows.h"
#include "offscreen/image.h"

namespace window_test {

using namespace std::chrono_literals;

// The form resource's outer frame.
inline constexpr xtest::Rect kOuterFrame{332, 168, 200, 224};

// The outer frame as the user sees it: the client plus the frame the
// manager says it drew, or, from a manager that says nothing (twm), the
// window it framed the client in; the client itself without a manager.
xtest::Rect OuterFrame(Display* Dpy, Window Client);
// Whether the program's placement may still move or size the window, as
// it says on the window (_QUARVEL_PLACEMENT_PENDING); true before it says.
bool PlacementPending(Display* Dpy, Window Client);
// Waits until Measure gives Wanted for the window (the placement corrects
// after mapping) and the placement has nothing pending, then makes sure it
// stays so: once the program has handled every event that reached it by
// then (CaughtUp), and the requests it made for them have reached the
// server, it is still there and still settled; a test failure naming What
// otherwise.
void ExpectSettles(const xtest::XSession& Session, Window Client, const xtest::Rect& Wanted,
                   const std::function<xtest::Rect(Display*, Window)>& Measure, const char* What);
// The same for the outer frame (OuterFrame).
void ExpectOuterFrame(const xtest::XSession& Session, Window Client, const xtest::Rect& Wanted,
                      const char* What);

// Hang guards: how long a window may take to appear, a program to end.
inline constexpr auto kAppearTimeout = 20s;
inline constexpr auto kExitTimeout = 20s;  // after the close request
inline constexpr auto kBoxTimeout = 20s;

// A fresh, empty directory for one test's logs and pictures, kept after the
// run below the working directory (ctest's: the test's build folder).
std::string RunDirectory(const std::string& Name);

std::vector<std::string> ReadLines(const std::string& Path);
int CountLines(const std::vector<std::string>& Lines, const std::string& Line);

// Whether the program whose window Client is on the session's display has
// handled every event the server had queued for it when this is called (a
// _NET_WM_PING round trip through its event loop: the platform's windows
// answer it). Gives up after kExitTimeout, failing the test.
bool CaughtUp(const xtest::XSession& Session, Window Client);
// The log's lines once the program has caught up so (CaughtUp).
std::vector<std::string> LinesOnceCaughtUp(const xtest::XSession& Session, Window Client,
                                           const std::string& Path);

// The program's client area once its first paint has landed: no
// background (Background) left and some black drawn. Gives up after
// kAppearTimeout with what it saw last.
xtest::Image WaitForPicture(Display* Dpy, Window Client, std::uint32_t Background);

// The offscreen picture of the scene at a client size: quarvel-snapshot
// (Exe) run with --size, read back. Width 0 when it failed, with the
// failure recorded as a test failure.
RgbImage SnapshotAt(const std::string& Exe, int Width, int Height);

// How a screenshot of a client differs from Picture drawn with its
// lower-left corner at the client's lower-left corner and white everywhere
// else: pixel for pixel, no tolerance (both are Mesa's llvmpipe).
struct PictureComparison {
  int PictureWrong = 0;  // pixels of the picture that differ
  int OutsideWrong = 0;  // pixels outside it that are not white
  int FirstX = -1, FirstY = -1;
  bool Same() const { return PictureWrong == 0 && OutsideWrong == 0; }
  std::string Describe() const;
};
PictureComparison ComparePicture(const xtest::Image& Screen, const RgbImage& Picture);

// Waits until the client shows Picture (ComparePicture); returns the last
// comparison, and keeps a differing screenshot as FailureImage.
PictureComparison WaitForSamePicture(Display* Dpy, Window Client, const RgbImage& Picture,
                                     const std::string& FailureImage,
                                     std::chrono::milliseconds Timeout = 20s);

// Waits until the log holds at least N lines equal to Line.
bool WaitForCount(const std::string& Path, const std::string& Line, int N,
                  std::chrono::milliseconds Timeout = 20s);

}  // namespace window_test
