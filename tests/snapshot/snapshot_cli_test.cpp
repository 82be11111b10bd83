// quarvel-snapshot as a user runs it: the files it writes, read back with
// libpng, and its refusals of bad arguments; plus its paint-error path, driven
// in-process with a paint that leaves a real OpenGL error pending.
//
// Needs: the quarvel-snapshot executable (QUARVEL_SNAPSHOT) and Mesa's
// surfaceless EGL. Does not: need an X server.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <initializer_list>
#include <new>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "cli_run.h"
#include "offscreen/egl_context.h"
#include "offscreen/png_reader.h"
#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

namespace {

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
    // Started with stderr closed ("2>&-") and EGL's log on: its lines must
    // not land in the picture.
    bool StderrClosed = false;
  };
  const Case Cases[] = {
      {{}, "quarvel.png", 200, 224},  // the window's client area, in the current directory
      {{"--size", "64x48", "-o", "small.png"}, "small.png", 64, 48},
      {{"-o", "one.png", "--size", "1x1"}, "one.png", 1, 1},
      {{"--size", "300x100", "-o", "wide.png"}, "wide.png", 300, 100},
      // Under /proc or /dev, a new name is a new file like any other.
      {{"--size", "64x48", "-o", "/proc/self/cwd/new.png"}, "new.png", 64, 48},
      {{"--size", "64x48", "-o", "/dev/../proc/self/cwd/new.png"}, "new.png", 64, 48},
      {{"--size", "64x48", "-o", "quiet.png"}, "quiet.png", 64, 48, true},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    harness::Process::Options Settings = InDir(Dir);
    Settings.StderrClosed = C.StderrClosed;
    if (C.StderrClosed) Settings.Env.push_back({"EGL_LOG_LEVEL", "debug"});
    std::vector<std::string> Argv{QUARVEL_SNAPSHOT};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    const Outcome Result = RunChild(Argv, Settings);
    ASSERT_EQ(Result.Status, 0) << C.File << ": " << Result.Err;
    EXPECT_EQ(Result.Err, "");
    const PngFile Png = ReadPng((Dir.Path() / C.File).string());
    ASSERT_TRUE(Png.Ok) << C.File << ": " << Png.Error;
    EXPECT_TRUE(Png.EightBitRgb) << C.File;
    EXPECT_EQ(Png.Image.Width, C.Width) << C.File;
    EXPECT_EQ(Png.Image.Height, C.Height) << C.File;
    EXPECT_EQ(Png.Image.At(0, 0), (RgbImage::Pixel{255, 255, 255})) << C.File;
    EXPECT_EQ(Dir.Names().size(), 1u) << C.File;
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

// Each refusal: status 2, one line naming what is wrong, nothing written.
TEST(SnapshotCli, RejectsBadArgumentsWithOneClearLine) {
  struct Case {
    std::vector<std::string> Args;
    const char* Names;  // what the message must quote
  };
  const Case Cases[] = {
      {{"--size", "0x10"}, "'0x10'"},
      {{"--size", "axb"}, "'axb'"},
      {{"--size", "10"}, "'10'"},
      {{"--size", "16385x10"}, "'16385x10'"},
      {{"--size", "10x99999999999"}, "'10x99999999999'"},
      {{"--size", "-5x5"}, "'-5x5'"},
      {{"--size", "+5x5"}, "'+5x5'"},
      {{"--size", " 5x5"}, "' 5x5'"},
      {{"--size", "10x10x10"}, "'10x10x10'"},
      {{"--size", "10X10"}, "'10X10'"},
      // Leading zeros are refused the same way whatever the value.
      {{"--size", "0200x0224"}, "'0200x0224'"},
      {{"--size", "0000001x1"}, "'0000001x1'"},
      {{"--size"}, "--size"},
      {{"-o"}, "-o"},
      {{"-o", ""}, "-o"},
      {{"-o", "picture.gif"}, "'.gif'"},
      {{"-o", "picture."}, "'.'"},
      {{"-o", "archive.png.gz"}, "'.gz'"},
      {{"--format", "gif"}, "'gif'"},
      {{"--format", ""}, "''"},
      {{"--format"}, "--format"},
      {{"--samples", "0"}, "'0'"},
      {{"--samples", "3"}, "'3'"},
      {{"--samples", "32"}, "'32'"},
      {{"--samples", "04"}, "'04'"},
      {{"--samples", "-4"}, "'-4'"},
      {{"--samples", "four"}, "'four'"},
      {{"--samples"}, "--samples"},
      {{"--background", "black"}, "'black'"},
      {{"--background", "White"}, "'White'"},
      {{"--background"}, "--background"},
      {{"--view", "icon"}, "'icon'"},
      {{"--view"}, "--view"},
      {{"--format", "pdf", "--size", "14401x100"}, "14401x100"},
      {{"-o", "x.pdf", "--size", "100x16000"}, "100x16000"},
      // Control characters come out escaped, never raw: C0, DEL and C1.
      {{"--background", "wh\nite\x1b[31m\x7f\u0085"}, R"('wh\nite\x1B[31m\x7F\xC2\x85')"},
      // Raw C1 bytes and ill-formed UTF-8 as well: a terminal takes 0x9B for CSI.
      {{"--size", "C1raw\x9b" "31mX"}, R"('C1raw\x9B31mX')"},
      {{"--size", "10x\xE2\x82\xC0\xAF"}, R"('10x\xE2\x82\xC0\xAF')"},
      {{"-o", "pic\x9b.gif"}, R"('pic\x9B.gif')"},
      {{"--frobnicate"}, "'--frobnicate'"},
      {{"picture.png"}, "'picture.png'"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome Result = RunSnapshotCli(Dir, C.Args);
    std::string Shown;
    for (const std::string& A : C.Args) Shown += A + " ";
    EXPECT_EQ(Result.Status, 2) << Shown;
    EXPECT_EQ(Result.Err.rfind("quarvel-snapshot: ", 0), 0u) << Shown << ": " << Result.Err;
    EXPECT_NE(Result.Err.find(C.Names), std::string::npos) << Shown << ": " << Result.Err;
    EXPECT_EQ(Lines(Result.Err), 1u) << Shown << ": " << Result.Err;
    for (char Ch : Result.Err.substr(0, Result.Err.size() - 1))
      EXPECT_FALSE(static_cast<unsigned char>(Ch) < 0x20 || Ch == 0x7F || static_cast<unsigned char>(Ch) >= 0x80)
          << Shown << ": " << Result.Err;
    EXPECT_EQ(Result.Out, "") << Shown;
    EXPECT_TRUE(Dir.Names().empty()) << Shown;
  }
}

// Sizes are read the same way in every position: the largest and smallest
// good values are taken, each with the format that can hold them.
TEST(SnapshotCli, TakesEverySizeInRange) {
  struct Case {
    std::vector<std::string> Args;
    const char* File;
  };
  const Case Cases[] = {
      {{"--size", "1x1", "-o", "a.png"}, "a.png"},
      {{"--size", "16384x1", "-o", "b.png"}, "b.png"},
      {{"--size", "1x16384", "-o", "c.svg"}, "c.svg"},
      {{"--size", "14400x14400", "-o", "d.pdf"}, "d.pdf"},
      {{"--size", "10x10", "--samples", "16", "-o", "e.png"}, "e.png"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome Result = RunSnapshotCli(Dir, C.Args);
    EXPECT_EQ(Result.Status, 0) << C.File << ": " << Result.Err;
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{C.File});
  }
}

// A size that fits the options but not the framebuffer the samples need:
// refused as a bad argument too, before anything is written, naming the
// limit: supersampling's framebuffer side, and for 4 samples (which Mesa
// multisamples) first the multisample buffer Mesa will not complete.
TEST(SnapshotCli, RefusesASizeTheSamplesCannotBeDrawnAt) {
  struct Case {
    std::vector<std::string> Args;
    const char* Begins;
    const char* Names;
  };
  const Case Cases[] = {
      {{"--size", "8000x10", "--samples", "16", "-o", "x.png"}, "size 8000x10 is too large",
       "past the framebuffer's 16384 a side"},
      {{"--size", "11585x11585", "--samples", "4", "-o", "x.png"}, "size 11585x11585 is too large",
       "GL_FRAMEBUFFER_INCOMPLETE"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome Result = RunSnapshotCli(Dir, C.Args);
    EXPECT_EQ(Result.Status, 2) << C.Begins << ": " << Result.Err;
    EXPECT_EQ(Result.Err.rfind(std::string("quarvel-snapshot: ") + C.Begins, 0), 0u) << Result.Err;
    EXPECT_NE(Result.Err.find(C.Names), std::string::npos) << Result.Err;
    EXPECT_EQ(Lines(Result.Err), 1u) << Result.Err;
    EXPECT_TRUE(Dir.Names().empty());
  }
}

// The names of standard output mean standard output itself, exactly as "-":
// what the shell wrote before stays, what it writes after follows the
// picture, and ">>" appends. The shell is the oracle for the file it made.
TEST(SnapshotCli, NamesOfStandardOutputAreStandardOutput) {
  struct Case {
    const char* Target;
    const char* Redirect;  // how the shell opens the file
  };
  const Case Cases[] = {
      {"-", ">"},          {"/dev/stdout", ">"},  {"/dev/fd/1", ">"}, {"/proc/self/fd/1", ">"},
      {"/dev/stdout", ">>"}, {"/proc/self/fd/1", ">>"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const std::string Shell = std::string("echo H > f; { echo H; \"$0\" --size 20x20 -o \"$1\"; echo T; } ") +
                              C.Redirect + " f";
    const Outcome Result = RunChild({"sh", "-c", Shell, QUARVEL_SNAPSHOT, C.Target}, InDir(Dir));
    const std::string Context = std::string(C.Target) + " " + C.Redirect;
    ASSERT_EQ(Result.Status, 0) << Context << ": " << Result.Err;
    const std::string Bytes = Slurp(Dir / "f");
    const std::string Before = std::string(C.Redirect) == ">>" ? "H\nH\n" : "H\n";
    ASSERT_GT(Bytes.size(), Before.size() + 2) << Context;
    EXPECT_EQ(Bytes.substr(0, Before.size()), Before) << Context;
    EXPECT_EQ(Bytes.substr(Bytes.size() - 2), "T\n") << Context;
    {
      std::ofstream Png(Dir / "picture.png", std::ios::binary);
      Png << Bytes.substr(Before.size(), Bytes.size() - Before.size() - 2);
    }
    const PngFile Png = ReadPng((Dir / "picture.png").string());
    EXPECT_TRUE(Png.Ok && Png.Image.Width == 20 && Png.Image.Height == 20) << Context << ": " << Png.Error;
  }
}

// A working directory deeper than PATH_MAX: names are taken relative to it,
// so a new file and then its replacement work as anywhere else.
TEST(SnapshotCli, WritesInADirectoryDeeperThanPathMax) {
  ScratchDir Dir;
  const std::string Component(200, 'd');
  // 30 levels of 201 bytes: past PATH_MAX (4096) from the scratch directory.
  const std::string Shell = "for i in $(seq 30); do mkdir " + Component + " && cd " + Component +
                            " || exit 9; done; \"$0\" --size 20x20 -o new.png && \"$0\" --size 30x30 -o new.png "
                            "&& \"$0\" --size 20x20 -o b.svg && ls -A && od -An -c -j16 -N8 new.png | tr -d ' \\n'";
  // bash, as dash refuses to cd below PATH_MAX.
  const Outcome Result = RunChild({"bash", "-c", Shell, QUARVEL_SNAPSHOT}, InDir(Dir));
  RunChild({"rm", "-rf", Component}, InDir(Dir));
  EXPECT_EQ(Result.Status, 0) << Result.Err;
  // The PNG's width and height fields of the second run, as od shows them.
  EXPECT_EQ(Result.Out, "b.svg\nnew.png\n\\0\\0\\0036\\0\\0\\0036") << Result.Err;
  EXPECT_EQ(Result.Err, "");
}

TEST(SnapshotCli, VersionIsOneLine) {
  ScratchDir Dir;
  const Outcome Result = RunSnapshotCli(Dir, {"--version"});
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Result.Out.rfind("quarvel-snapshot ", 0), 0u) << Result.Out;
  EXPECT_EQ(Lines(Result.Out), 1u) << Result.Out;
  EXPECT_TRUE(Dir.Names().empty());
}

TEST(SnapshotCli, HelpListsEveryOptionWithAnExample) {
  ScratchDir Dir;
  const Outcome Result = RunSnapshotCli(Dir, {"--help"});
  EXPECT_EQ(Result.Status, 0);
  EXPECT_EQ(Result.Err, "");
  for (const char* Word : {"--size", "-o", "--format", "--samples", "--background", "--view", "quarvel.png",
                           "200x224", "point (1/72 inch) per pixel", "Examples:", "-o logo.svg", "-o logo.pdf",
                           "transparent", "--view emblem", "--version"})
    EXPECT_NE(Result.Out.find(Word), std::string::npos) << Word << " missing from:\n" << Result.Out;
  EXPECT_TRUE(Dir.Names().empty());
}

// GLVND finds Mesa through its vendor list; pointed at nothing it offers no
// EGL display at all, as on a machine without Mesa's EGL.
TEST(SnapshotCli, FailsClearlyWithoutAUsableEgl) {
  ScratchDir Dir;
  harness::Process::Options Settings = InDir(Dir);
  Settings.Env.push_back({"__EGL_VENDOR_LIBRARY_FILENAMES", "/nonexistent/egl_vendor.json"});
  const Outcome Result = RunChild({QUARVEL_SNAPSHOT}, Settings);
  EXPECT_NE(Result.Status, 0);
  EXPECT_EQ(Result.Err.rfind("quarvel-snapshot: ", 0), 0u) << Result.Err;
  EXPECT_NE(Result.Err.find("EGL"), std::string::npos) << Result.Err;
  EXPECT_EQ(Lines(Result.Err), 1u) << Result.Err;
  EXPECT_TRUE(Dir.Names().empty());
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
      {PaintAfterABadEnable, "quarvel-snapshot: Error in Paint\\rinvalid enumerant\n"},
      {PaintWithAnUnknownCode, "quarvel-snapshot: Error in Paint\\r\n"},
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
    EXPECT_TRUE(Dir.Names().empty());
  }
}

}  // namespace
