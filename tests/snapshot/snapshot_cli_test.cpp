// quarvel-snapshot as a user runs it: the files it writes, read back with
// libpng, and its refusals of bad arguments; plus its paint-error path, driven
// in-process with a paint that leaves a real OpenGL error pending.
//
// Needs: the quarvel-snapshot executable (QUARVEL_SNAPSHOT) and Mesa's
// surfaceless EGL. Does not: need an X server.
#include <GL/gl.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "offscreen/egl_context.h"
#include "offscreen/png_reader.h"
#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int Status = -1;  // exit status, or -1 when it did not exit normally
  std::string Out;
  std::string Err;
};

std::string Slurp(const fs::path& Path) {
  std::ifstream In(Path);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// A fresh, empty directory for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir() {
    std::string Template = (fs::temp_directory_path() / "quarvel-snapshot-test-XXXXXX").string();
    Path_ = mkdtemp(Template.data());
  }
  ~ScratchDir() { fs::remove_all(Path_); }
  const fs::path& Path() const { return Path_; }
  std::vector<fs::path> Files() const {
    std::vector<fs::path> Found;
    for (const auto& Entry : fs::directory_iterator(Path_))
      if (Entry.path().filename() != ".out" && Entry.path().filename() != ".err") Found.push_back(Entry.path());
    return Found;
  }

 private:
  fs::path Path_;
};

// Runs quarvel-snapshot in Dir with Args and extra NAME=VALUE settings.
Outcome RunSnapshotCli(const ScratchDir& Dir, std::vector<std::string> Args, std::vector<std::string> Env = {}) {
  const fs::path Out = Dir.Path() / ".out", Err = Dir.Path() / ".err";
  const pid_t Child = fork();
  if (Child == 0) {
    if (chdir(Dir.Path().c_str()) != 0) _exit(126);
    for (std::string& Setting : Env) putenv(Setting.data());
    const int OutFd = open(Out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int ErrFd = open(Err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(OutFd, 1);
    dup2(ErrFd, 2);
    std::vector<char*> Argv{const_cast<char*>(QUARVEL_SNAPSHOT)};
    for (std::string& A : Args) Argv.push_back(A.data());
    Argv.push_back(nullptr);
    execv(QUARVEL_SNAPSHOT, Argv.data());
    _exit(127);
  }
  int WaitStatus = 0;
  waitpid(Child, &WaitStatus, 0);
  Outcome Result;
  Result.Status = WIFEXITED(WaitStatus) ? WEXITSTATUS(WaitStatus) : -1;
  Result.Out = Slurp(Out);
  Result.Err = Slurp(Err);
  return Result;
}

std::size_t Lines(const std::string& Text) {
  std::size_t Count = 0;
  for (char C : Text) Count += C == '\n';
  return Count;
}

RgbImage RenderInProcess(int Width, int Height) {
  OffscreenContext Context;
  if (!Context.Create(Width, Height)) {
    ADD_FAILURE() << Context.Error();
    return {};
  }
  LoadSceneTransform();
  EXPECT_EQ(PaintScene(), static_cast<GLenum>(GL_NO_ERROR));
  return Context.ReadPixels();
}

TEST(SnapshotCli, WritesAnEightBitRgbPngOfTheAskedSize) {
  struct Case {
    std::vector<std::string> Args;
    const char* File;
    int Width, Height;
  };
  const Case Cases[] = {
      {{}, "quarvel.png", 200, 224},  // the window's client area, in the current directory
      {{"--size", "64x48", "-o", "small.png"}, "small.png", 64, 48},
      {{"-o", "one.png", "--size", "1x1"}, "one.png", 1, 1},
      {{"--size", "300x100", "-o", "wide.png"}, "wide.png", 300, 100},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome Result = RunSnapshotCli(Dir, C.Args);
    ASSERT_EQ(Result.Status, 0) << C.File << ": " << Result.Err;
    EXPECT_EQ(Result.Err, "");
    const PngFile Png = ReadPng((Dir.Path() / C.File).string());
    ASSERT_TRUE(Png.Ok) << C.File << ": " << Png.Error;
    EXPECT_TRUE(Png.EightBitRgb) << C.File;
    EXPECT_EQ(Png.Image.Width, C.Width) << C.File;
    EXPECT_EQ(Png.Image.Height, C.Height) << C.File;
    EXPECT_EQ(Png.Image.At(0, 0), (RgbImage::Pixel{255, 255, 255})) << C.File;
    EXPECT_EQ(Dir.Files().size(), 1u) << C.File;
  }
}

// The file holds exactly what the framebuffer held, top row first: red where
// the first cylinder's axis projects, and every other pixel alike.
TEST(SnapshotCli, FileHoldsThePictureAsDrawn) {
  constexpr int W = 160, H = 120;
  ScratchDir Dir;
  const Outcome Result = RunSnapshotCli(Dir, {"--size", "160x120", "-o", "logo.png"});
  ASSERT_EQ(Result.Status, 0) << Result.Err;
  const PngFile Png = ReadPng((Dir.Path() / "logo.png").string());
  ASSERT_TRUE(Png.Ok) << Png.Error;
  const double Tilt = 10 * std::numbers::pi / 180;
  const int AxisX = static_cast<int>(126.0 * W / 200);
  const int AxisY = static_cast<int>(-(-14 * std::cos(Tilt) - 10 * std::sin(Tilt)) * H / 200);
  EXPECT_EQ(Png.Image.At(AxisX, AxisY), (RgbImage::Pixel{255, 0, 0}));
  const RgbImage Drawn = RenderInProcess(W, H);
  EXPECT_TRUE(Png.Image.Rgb == Drawn.Rgb);
}

TEST(SnapshotCli, RejectsBadArgumentsWithOneClearLine) {
  struct Case {
    std::vector<std::string> Args;
    const char* Names;  // what the message must quote
  };
  const Case Cases[] = {
      {{"--size", "0x10"}, "0x10"},
      {{"--size", "axb"}, "axb"},
      {{"--size", "10"}, "'10'"},
      {{"--size", "16385x10"}, "16385x10"},
      {{"--size", "-5x5"}, "-5x5"},
      {{"--size", "10x10x10"}, "10x10x10"},
      {{"--size"}, "--size"},
      {{"-o"}, "-o"},
      {{"-o", "/nonexistent/dir/x.png"}, "/nonexistent/dir/x.png"},
      {{"--frobnicate"}, "--frobnicate"},
      {{"picture.png"}, "picture.png"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome Result = RunSnapshotCli(Dir, C.Args);
    const std::string Shown = C.Args.empty() ? "" : C.Args[0] + (C.Args.size() > 1 ? " " + C.Args[1] : "");
    EXPECT_NE(Result.Status, 0) << Shown;
    EXPECT_EQ(Result.Err.rfind("quarvel-snapshot: ", 0), 0u) << Shown << ": " << Result.Err;
    EXPECT_NE(Result.Err.find(C.Names), std::string::npos) << Shown << ": " << Result.Err;
    EXPECT_EQ(Lines(Result.Err), 1u) << Shown << ": " << Result.Err;
    EXPECT_EQ(Result.Out, "") << Shown;
    EXPECT_TRUE(Dir.Files().empty()) << Shown;
  }
}

TEST(SnapshotCli, HelpNamesTheOptionsAndTheDefaultFile) {
  ScratchDir Dir;
  const Outcome Result = RunSnapshotCli(Dir, {"--help"});
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Result.Err, "");
  for (const char* Word : {"--size", "-o", "quarvel.png", "200x224"})
    EXPECT_NE(Result.Out.find(Word), std::string::npos) << Word << " missing from:\n" << Result.Out;
  EXPECT_TRUE(Dir.Files().empty());
}

// GLVND finds Mesa through its vendor list; pointed at nothing it offers no
// EGL display at all, as on a machine without Mesa's EGL.
TEST(SnapshotCli, FailsClearlyWithoutAUsableEgl) {
  ScratchDir Dir;
  const Outcome Result = RunSnapshotCli(Dir, {}, {"__EGL_VENDOR_LIBRARY_FILENAMES=/nonexistent/egl_vendor.json"});
  EXPECT_NE(Result.Status, 0);
  EXPECT_EQ(Result.Err.rfind("quarvel-snapshot: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find("EGL"), std::string::npos) << Result.Err;
  EXPECT_EQ(Lines(Result.Err), 1u) << Result.Err;
  EXPECT_TRUE(Dir.Files().empty());
}

// A paint whose error flag is set when the paint reads it: the enum is not
// one glEnable knows, so Mesa records GL_INVALID_ENUM.
GLenum PaintAfterABadEnable() {
  glEnable(0x7FFF);
  return PaintScene();
}

// A code for which gluErrorString has no text.
GLenum PaintWithAnUnknownCode() {
  PaintScene();
  return 0x7FFF;
}

TEST(SnapshotPaintError, ReportsTheErrorAndWritesNothing) {
  struct Case {
    ScenePainter Paint;
    const char* Message;
  };
  const Case Cases[] = {
      {PaintAfterABadEnable, "quarvel-snapshot: Error in Paint: invalid enumerant\n"},
      {PaintWithAnUnknownCode, "quarvel-snapshot: Error in Paint\n"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    SnapshotOptions Options;
    Options.Width = 20;
    Options.Height = 20;
    Options.Output = (Dir.Path() / "never.png").string();
    std::ostringstream Err;
    EXPECT_EQ(RunSnapshot(Options, C.Paint, Err), 1);
    EXPECT_EQ(Err.str(), C.Message);
    EXPECT_TRUE(Dir.Files().empty());
  }
}

}  // namespace
