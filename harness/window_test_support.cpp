#include "harness/window_test_support.h"

#include "harness/scratch.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace window_test {

std::string RunDirectory(const std::string& Name) {
  return FreshDirectory((std::filesystem::current_path() / "runs" / Name).string());
}

std::vector<std::string> ReadLines(const std::string& Path) {
  std::vector<std::string> Lines;
  std::ifstream In(Path);
  for (std::string Line; std::getline(In, Line);) Lines.push_back(Line);
  return Lines;
}

int CountLines(const std::vector<std::string>& Lines, const std::string& Line) {
  return static_cast<int>(std::count(Lines.begin(), Lines.end(), Line));
}

std::vector<std::string> WaitForQuiet(const std::string& Path, std::chrono::milliseconds Quiet,
                                      std::chrono::milliseconds Timeout) {
  using Clock = std::chrono::steady_clock;
  std::string Last;
  auto Since = Clock::now();
  xtest::WaitUntil(
      [&] {
        std::ifstream In(Path);
        if (!In) {
          Since = Clock::now();
          return false;
        }
        const std::string Now((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
        if (Now != Last) {
          Last = Now;
          Since = Clock::now();
        }
        return Clock::now() - Since >= Quiet;
      },
      Timeout);
  return ReadLines(Path);
}

xtest::Image WaitForPicture(Display* Dpy, Window Client, std::uint32_t Background) {
  xtest::Image Picture;
  xtest::WaitUntil(
      [&] {
        Picture = xtest::Capture(Dpy, Client);
        return Picture.Width > 0 && Picture.Count(Background) == 0 && Picture.Count(0x000000) > 0;
      },
      kAppearTimeout);
  return Picture;
}

bool WaitForCount(const std::string& Path, const std::string& Line, int N,
                  std::chrono::milliseconds Timeout) {
  return xtest::WaitUntil([&] { return CountLines(ReadLines(Path), Line) >= N; }, Timeout);
}

}  // namespace window_test
