// GoogleTest before Xlib, whose macros (None, Bool, Status) it would trip on.
#include <gtest/gtest.h>

#include "harness/window_test_support.h"

#include "harness/process.h"
#include "harness/scratch.h"
#include "harness/x_root_messages.h"
#include "offscreen/png_reader.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace window_test {

std::string RunDirectory(const std::string& Name) {
  return FreshDirectory((std::filesystem::current_path() / "runs" / Name).string());
}

// A file that cannot be opened gives no lines, just like an empty one, so a poll such as
// WaitForCount may start before the program has created its log. A last line still without its
// newline is returned too.
std::vector<std::string> ReadLines(const std::string& Path) {
  std::vector<std::string> Lines;
  std::ifstream In(Path);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

int CountLines(const std::vector<std::string>& Lines, const std::string& Line) {
  return static_cast<int>(std::count(Lines.begin(), Lines.end(), Line));
}

bool CaughtUp(const xtest::XSession& Session, Window Client) {
  xtest::RootListener Root(Session);
  const bool Answered = Root.Ping(Client, kExitTimeout);
  EXPECT_TRUE(Answered) << "the program did not answer a ping to 0x" << std::hex << Client;
  return Answered;
}

std::vector<std::string> LinesOnceCaughtUp(const xtest::XSession& Session, Window Client,
                                           const std::string& Path) {
  // The result can be dropped: a missed ping is already recorded as a test failure, and the lines
  // written so far are still returned.
  CaughtUp(Session, Client);
  return ReadLines(Path);
}

xtest::Rect OuterFrame(Display* Dpy, Window Client) {
  const auto Extents = xtest::LongProperty(Dpy, Client, "_NET_FRAME_EXTENTS");
  // The property holds left, right, top and bottom, in that order. With extents 5, 5, 22, 5, a
  // 200x200 client at 337,190 has the outer frame 332,168 210x227. Without four values, or for a
  // client that is its own top-level window, FrameGeometry decides.
  if (Extents.size() != 4 || xtest::TopLevelOf(Dpy, Client) == Client) return xtest::FrameGeometry(Dpy, Client);
  const xtest::Rect Inner = xtest::RootGeometry(Dpy, Client);
  return {Inner.X - static_cast<int>(Extents[0]), Inner.Y - static_cast<int>(Extents[2]),
          Inner.Width + static_cast<int>(Extents[0] + Extents[1]),
          Inner.Height + static_cast<int>(Extents[2] + Extents[3])};
}

bool PlacementPending(Display* Dpy, Window Client) {
  const auto Said = xtest::LongProperty(Dpy, Client, "_QUARVEL_PLACEMENT_PENDING");
  // Only a single value of 0 counts as settled; a property that is absent or of another length
  // reads as pending.
  return Said.size() != 1 || Said[0] != 0;
}

void ExpectSettles(const xtest::XSession& Session, Window Client, const xtest::Rect& Wanted,
                   const std::function<xtest::Rect(Display*, Window)>& Measure, const char* What) {
  Display* Dpy = Session.Connection();
  // At the place, and the program's placement has nothing left to wait for
  // or to look at (it says so on the window).
  xtest::WaitUntil([&] { return Measure(Dpy, Client) == Wanted && !PlacementPending(Dpy, Client); },
                   kAppearTimeout);
  // The wait above may have timed out, and its result is not kept. The verdict comes from
  // measuring anew after this ping, so a window that reached Wanted and then moved off again fails
  // as well.
  EXPECT_TRUE(CaughtUp(Session, Client));
  XSync(Dpy, False);
  const xtest::Rect Seen = Measure(Dpy, Client);
  EXPECT_EQ(Seen, Wanted) << What << ": at " << Seen.X << "," << Seen.Y << " " << Seen.Width << "x"
                          << Seen.Height;
  EXPECT_FALSE(PlacementPending(Dpy, Client)) << What << ": the placement still had something pending";
}

void ExpectOuterFrame(const xtest::XSession& Session, Window Client, const xtest::Rect& Wanted,
                      const char* What) {
  ExpectSettles(Session, Client, Wanted, OuterFrame, What);
}

xtest::Image WaitForPicture(Display* Dpy, Window Client, std::uint32_t Background) {
  xtest::Image Picture;
  xtest::WaitUntil(
      [&] {
        // Picture lives outside the lambda so that the last capture survives a timeout. Black is
        // asked for as well because a window filled with some third colour would also have no
        // Background left.
        Picture = xtest::Capture(Dpy, Client);
        return Picture.Width > 0 && Picture.Count(Background) == 0 && Picture.Count(0x000000) > 0;
      },
      kAppearTimeout);
  return Picture;
}

bool WaitForCount(const std::string& Path, const std::string& Line, int N,
                  std::chrono::milliseconds Timeout) {
  // The whole file is read again at each poll. More than N matching lines also satisfy it, and an
  // N of 0 holds at once.
  return xtest::WaitUntil([&] { return CountLines(ReadLines(Path), Line) >= N; }, Timeout);
}

RgbImage SnapshotAt(const std::string& Exe, int Width, int Height) {
  ScratchDirectory Scratch("quarvel-snapshot");
  const std::string File = Scratch.Path() + "/snapshot.png";
  harness::Process Tool({Exe, "--size", std::to_string(Width) + "x" + std::to_string(Height), "-o", File});
  const std::optional<int> Exit = Tool.WaitForExit(30s);
  // An Exit without a value is unequal to 0 and fails here just as a bad exit code does. The check
  // does not stop the function, so the PNG's own error is reported too.
  EXPECT_EQ(Exit, 0) << Tool.Stderr();
  PngFile Png = ReadPng(File);
  EXPECT_TRUE(Png.Ok) << Png.Error;
  if (!Png.Ok) return {};
  return Png.Image;
}

std::string PictureComparison::Describe() const {
  return std::to_string(PictureWrong) + " picture pixels differ, " + std::to_string(OutsideWrong) +
         " pixels outside it are not white; first at (" + std::to_string(FirstX) + ", " +
         std::to_string(FirstY) + ")";
}

PictureComparison ComparePicture(const xtest::Image& Screen, const RgbImage& Picture) {
  constexpr std::uint32_t kWhite = 0xFFFFFF;
  PictureComparison Result;
  // A 300-row screen with a 200-row picture gives Shift 100: screen rows 0 to 99 must be white,
  // and row 100 is compared with picture row 0. A picture taller than the screen gives a negative
  // Shift, and its top rows are never compared.
  const int Shift = Screen.Height - Picture.Height;  // picture row = screen row - Shift
  for (int Y = 0; Y < Screen.Height; ++Y) {
    for (int X = 0; X < Screen.Width; ++X) {
      const int PictureY = Y - Shift;
      const bool Inside = X < Picture.Width && PictureY >= 0 && PictureY < Picture.Height;
      std::uint32_t Expected = kWhite;
      if (Inside) {
        const RgbImage::Pixel P = Picture.At(X, PictureY);
        Expected = std::uint32_t{P.R} << 16 | std::uint32_t{P.G} << 8 | P.B;
      }
      if (Screen.At(X, Y) == Expected) continue;
      ++(Inside ? Result.PictureWrong : Result.OutsideWrong);
      // FirstX is -1 until the first mismatch, so the position kept is the topmost differing row
      // and the leftmost pixel in it.
      if (Result.FirstX < 0) {
        Result.FirstX = X;
        Result.FirstY = Y;
      }
    }
  }
  return Result;
}

PictureComparison WaitForSamePicture(Display* Dpy, Window Client, const RgbImage& Picture,
                                     const std::string& FailureImage, std::chrono::milliseconds Timeout) {
  PictureComparison Last;
  xtest::Image Screen;
  xtest::WaitUntil(
      [&] {
        // Screen and Last are set together in each poll, so the image saved after a timeout is the
        // very one the returned comparison describes.
        Screen = xtest::Capture(Dpy, Client);
        Last = ComparePicture(Screen, Picture);
        return Last.Same();
      },
      Timeout);
  if (!Last.Same()) xtest::SavePng(Screen, FailureImage);
  return Last;
}

}  // namespace window_test
