// The exported files checked against the OpenGL picture of the same size,
// which is what the window shows. Vectors are rasterised by the renderers
// people use (librsvg's rsvg-convert, poppler's pdftoppm and pdftocairo),
// never by our own code.
//
// "Away from edges" below: a pixel whose 3x3 neighbourhood in the OpenGL
// picture is one colour. There the exports must agree with OpenGL; within a
// pixel of an edge they may differ (smooth against aliased).
//
// Needs: quarvel-snapshot, rsvg-convert, pdftoppm, pdftocairo. Does not: look
// at any stored picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli_run.h"
#include "offscreen/png_reader.h"

namespace {

struct Picture {
  RgbaPng Png;
  std::string Made;  // how it was made, for messages
};

Picture Snapshot(const ScratchDir& Dir, const std::string& Name, std::vector<std::string> Args) {
  Args.insert(Args.begin(), {"-o", Name});
  const Outcome R = RunSnapshotCli(Dir, Args);
  EXPECT_EQ(R.Status, 0) << Name << ": " << R.Err;
  std::string Made = "quarvel-snapshot";
  for (const std::string& A : Args) Made += " " + A;
  return {ReadPngRgba((Dir / Name).string()), Made};
}

// Rasterises File at Width x Height with the named renderer into Png.
Picture Rasterise(const ScratchDir& Dir, const std::string& Renderer, const std::string& File, int Width,
                  int Height) {
  std::vector<std::string> Argv;
  const std::string Png = File + "." + Renderer + ".png";
  if (Renderer == "rsvg-convert") {
    Argv = {"rsvg-convert", "-w", std::to_string(Width), "-h", std::to_string(Height), "-o", Png, File};
  } else {
    // One point per pixel: 72 dots per inch. pdftocairo keeps transparency.
    const std::string Base = Png.substr(0, Png.size() - 4);
    Argv = {Renderer, "-png", "-r", "72", "-singlefile"};
    if (Renderer == "pdftocairo") Argv.push_back("-transp");
    Argv.insert(Argv.end(), {File, Base});
  }
  const Outcome R = RunChild(Argv, InDir(Dir));
  EXPECT_EQ(R.Status, 0) << Renderer << " " << File << ": " << R.Err;
  return {ReadPngRgba((Dir / Png).string()), Renderer + " of " + File};
}

// Which pixels of a Width x Height picture lie within a pixel of an edge of
// the drawing: found in the OpenGL picture drawn Fine times as large, so
// that gaps and slivers narrower than a pixel, which the aliased picture at
// the size itself may miss between pixel centres, count as edges too.
class EdgeMask {
 public:
  EdgeMask(const ScratchDir& Dir, std::vector<std::string> Args, int Width, int Height, int Fine)
      : Width_(Width), Height_(Height), Near_(static_cast<std::size_t>(Width) * Height, false) {
    Args.insert(Args.end(), {"--size", std::to_string(Width * Fine) + "x" + std::to_string(Height * Fine)});
    const Picture Big = Snapshot(Dir, "fine.png", Args);
    EXPECT_TRUE(Big.Png.Ok) << Big.Made;
    if (!Big.Png.Ok) return;
    std::vector<bool> Edge(Near_.size(), false);
    auto Same = [&](int X0, int Y0, int X1, int Y1) {
      const std::uint8_t *A = Big.Png.At(X0, Y0), *B = Big.Png.At(X1, Y1);
      return A[0] == B[0] && A[1] == B[1] && A[2] == B[2] && A[3] == B[3];
    };
    for (int Y = 0; Y < Big.Png.Height; ++Y)
      for (int X = 0; X < Big.Png.Width; ++X) {
        const bool Right = X + 1 < Big.Png.Width && !Same(X, Y, X + 1, Y);
        const bool Down = Y + 1 < Big.Png.Height && !Same(X, Y, X, Y + 1);
        if (Right || Down) Edge[static_cast<std::size_t>(Y / Fine) * Width + X / Fine] = true;
      }
    for (int Y = 0; Y < Height; ++Y)
      for (int X = 0; X < Width; ++X) {
        bool Any = X == 0 || Y == 0 || X == Width - 1 || Y == Height - 1;
        for (int Dy = -1; Dy <= 1 && !Any; ++Dy)
          for (int Dx = -1; Dx <= 1 && !Any; ++Dx) Any = Edge[static_cast<std::size_t>(Y + Dy) * Width + X + Dx];
        Near_[static_cast<std::size_t>(Y) * Width + X] = Any;
      }
  }
  bool Near(int X, int Y) const { return Near_[static_cast<std::size_t>(Y) * Width_ + X]; }

 private:
  int Width_, Height_;
  std::vector<bool> Near_;
};

// Every pixel away from the drawing's edges is the same in Other as in the
// OpenGL picture, within Tolerance per channel; and most pixels are away
// from edges, so the check covers the picture.
void ExpectSameAwayFromEdges(const Picture& Gl, const Picture& Other, const EdgeMask& Edges, int Tolerance) {
  ASSERT_TRUE(Gl.Png.Ok) << Gl.Made << ": " << Gl.Png.Error;
  ASSERT_TRUE(Other.Png.Ok) << Other.Made << ": " << Other.Png.Error;
  ASSERT_EQ(Other.Png.Width, Gl.Png.Width) << Other.Made;
  ASSERT_EQ(Other.Png.Height, Gl.Png.Height) << Other.Made;
  long Checked = 0, Wrong = 0;
  std::string First;
  for (int Y = 0; Y < Gl.Png.Height; ++Y)
    for (int X = 0; X < Gl.Png.Width; ++X) {
      if (Edges.Near(X, Y)) continue;
      ++Checked;
      for (int C = 0; C < 4; ++C)
        if (std::abs(Gl.Png.At(X, Y)[C] - Other.Png.At(X, Y)[C]) > Tolerance) {
          if (Wrong++ == 0)
            First = "(" + std::to_string(X) + ", " + std::to_string(Y) + ") channel " + std::to_string(C) + ": " +
                    std::to_string(Gl.Png.At(X, Y)[C]) + " against " + std::to_string(Other.Png.At(X, Y)[C]);
          break;
        }
    }
  EXPECT_EQ(Wrong, 0) << Other.Made << " differs from " << Gl.Made << " at " << Wrong << " of " << Checked
                      << " pixels away from edges; first at " << First;
  EXPECT_GT(Checked, static_cast<long>(Gl.Png.Width) * Gl.Png.Height * 4 / 10) << Gl.Made;
}

// The vectors, rasterised, agree with OpenGL away from edges: the fan
// filling of bent pieces, the order and the colours are OpenGL's. Any seam
// between merged triangles would show as lighter pixels inside the black
// shapes, away from edges, and fail the same check; at 1000x1120 there are
// hundreds of shared triangle edges inside them.
TEST(Export, VectorsMatchOpenGlAwayFromEdges) {
  struct Case {
    std::vector<std::string> Args;
    std::vector<std::string> Fine;  // the same without the size
    int Width, Height;
  };
  const Case Cases[] = {
      {{}, {}, 200, 224},
      {{"--size", "1000x1120"}, {}, 1000, 1120},
      {{"--size", "333x150"}, {}, 333, 150},
      {{"--view", "emblem"}, {"--view", "emblem"}, 256, 256},
      {{"--view", "emblem", "--size", "48x48"}, {"--view", "emblem"}, 48, 48},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Picture Gl = Snapshot(Dir, "gl.png", C.Args);
    const EdgeMask Edges(Dir, C.Fine, C.Width, C.Height, C.Width >= 1000 ? 4 : 8);
    Snapshot(Dir, "logo.svg", C.Args);
    Snapshot(Dir, "logo.pdf", C.Args);
    ExpectSameAwayFromEdges(Gl, Rasterise(Dir, "rsvg-convert", "logo.svg", C.Width, C.Height), Edges, 2);
    ExpectSameAwayFromEdges(Gl, Rasterise(Dir, "pdftoppm", "logo.pdf", C.Width, C.Height), Edges, 2);
  }
}

// The drawing is a handful of paths (one per run of one colour, plus the
// background) and a few kilobytes.
TEST(Export, SvgIsSmall) {
  ScratchDir Dir;
  for (const char* Size : {"200x224", "4000x4480"}) {
    Snapshot(Dir, "logo.svg", {"--size", Size});
    const std::string Svg = Slurp(Dir / "logo.svg");
    EXPECT_LT(Svg.size(), 16u * 1024) << Size;
    std::size_t Paths = 0;
    for (std::size_t P = 0; (P = Svg.find("<path", P)) != std::string::npos; ++P) ++Paths;
    EXPECT_EQ(Paths, 2u) << Size << ": red, then black";
    EXPECT_NE(Svg.find("width=\"" + std::string(Size).substr(0, std::string(Size).find('x')) + "px\""),
              std::string::npos)
        << Size;
  }
}

// A transparent background: alpha 0 away from the picture's shapes, 255
// inside them with the colours unchanged; for the PNG at one and at sixteen
// samples, and for the SVG and PDF through their renderers. The smooth PNG
// laid over white is the smooth white PNG, edges included.
TEST(Export, TransparentBackground) {
  ScratchDir Dir;
  const Picture Gl = Snapshot(Dir, "gl.png", {});
  const EdgeMask Edges(Dir, {}, 200, 224, 8);
  ASSERT_FALSE(Gl.Png.HasAlpha);
  RgbaPng Expected = Gl.Png;
  for (int Y = 0; Y < Gl.Png.Height; ++Y)
    for (int X = 0; X < Gl.Png.Width; ++X) {
      std::uint8_t* P = &Expected.Rgba[(static_cast<std::size_t>(Y) * Expected.Width + X) * 4];
      if (P[0] == 255 && P[1] == 255 && P[2] == 255) P[3] = 0;
    }
  const Picture Wanted{Expected, "the OpenGL picture with white made transparent"};
  for (const char* Samples : {"1", "16"}) {
    const Picture Clear = Snapshot(Dir, std::string("clear") + Samples + ".png",
                                   {"--background", "transparent", "--samples", Samples});
    EXPECT_TRUE(Clear.Png.HasAlpha) << Clear.Made;
    // Where alpha is 0 the colour does not count; compare it as white.
    RgbaPng Seen = Clear.Png;
    for (std::size_t I = 0; I < Seen.Rgba.size(); I += 4)
      if (Seen.Rgba[I + 3] == 0) Seen.Rgba[I] = Seen.Rgba[I + 1] = Seen.Rgba[I + 2] = 255;
    ExpectSameAwayFromEdges(Wanted, {Seen, Clear.Made}, Edges, 0);
  }
  Snapshot(Dir, "clear.svg", {"--background", "transparent"});
  Snapshot(Dir, "clear.pdf", {"--background", "transparent"});
  for (auto [Renderer, File] : {std::pair{"rsvg-convert", "clear.svg"}, std::pair{"pdftocairo", "clear.pdf"}}) {
    Picture Seen = Rasterise(Dir, Renderer, File, 200, 224);
    for (std::size_t I = 0; I < Seen.Png.Rgba.size(); I += 4)
      if (Seen.Png.Rgba[I + 3] == 0) Seen.Png.Rgba[I] = Seen.Png.Rgba[I + 1] = Seen.Png.Rgba[I + 2] = 255;
    ExpectSameAwayFromEdges(Wanted, Seen, Edges, 2);
  }

  // Over white, edges included: the straight (not premultiplied) colours.
  const Picture Smooth = Snapshot(Dir, "smooth.png", {"--samples", "16"});
  const Picture Clear = Snapshot(Dir, "smooth-clear.png", {"--samples", "16", "--background", "transparent"});
  int Worst = 0;
  for (std::size_t I = 0; I < Smooth.Png.Rgba.size(); I += 4) {
    const int A = Clear.Png.Rgba[I + 3];
    for (int C = 0; C < 3; ++C) {
      const int Over = (Clear.Png.Rgba[I + C] * A + 255 * (255 - A) + 127) / 255;
      Worst = std::max(Worst, std::abs(Over - Smooth.Png.Rgba[I + C]));
    }
  }
  EXPECT_LE(Worst, 2);
}

// More samples: the same interiors, and edges that are really smooth (shades
// between the picture's three colours appear, more of them with more
// samples), whether Mesa multisamples the count or it is supersampled.
TEST(Export, SmoothPngKeepsInteriorsAndSoftensEdges) {
  ScratchDir Dir;
  const Picture Gl = Snapshot(Dir, "gl.png", {"--size", "400x448"});
  const EdgeMask Edges(Dir, {}, 400, 448, 8);
  for (const char* Samples : {"2", "4", "8", "16"}) {
    const Picture Smooth = Snapshot(Dir, std::string("s") + Samples + ".png", {"--size", "400x448", "--samples", Samples});
    ExpectSameAwayFromEdges(Gl, Smooth, Edges, 0);
    long Between = 0;
    for (std::size_t I = 0; I < Smooth.Png.Rgba.size(); I += 4) {
      const std::uint8_t* P = &Smooth.Png.Rgba[I];
      const bool Pure = (P[0] == 255 || P[0] == 0) && (P[1] == 255 || P[1] == 0) && P[1] == P[2];
      Between += !Pure;
    }
    EXPECT_GT(Between, 500) << Samples << " samples";  // the aliased picture has none
  }
}

// The emblem alone: square, the three red cylinders in it, and framed with a
// white margin all round where the margin is a pixel or more (from 25
// pixels up), so no lettering reaches in.
TEST(Export, EmblemViewFramesTheEmblemAlone) {
  ScratchDir Dir;
  for (int Side : {16, 32, 256}) {
    const std::string Size = std::to_string(Side) + "x" + std::to_string(Side);
    const Picture E = Snapshot(Dir, "e.png", {"--view", "emblem", "--size", Size, "--samples", "16"});
    ASSERT_TRUE(E.Png.Ok) << E.Png.Error;
    ASSERT_EQ(E.Png.Width, Side);
    long Red = 0, Dark = 0, EdgeInk = 0;
    for (int Y = 0; Y < Side; ++Y)
      for (int X = 0; X < Side; ++X) {
        const std::uint8_t* P = E.Png.At(X, Y);
        Red += P[0] > 200 && P[1] < 80;
        Dark += P[0] < 60;
        if (X == 0 || Y == 0 || X == Side - 1 || Y == Side - 1) EdgeInk += P[0] != 255 || P[1] != 255;
      }
    EXPECT_GT(Red, 0) << Size;
    EXPECT_GT(Dark, Side * Side / 4) << Size << ": the ring fills much of the square";
    if (Side >= 25) {
      EXPECT_EQ(EdgeInk, 0) << Size << ": the margin is white";
    }
  }
  const Picture Default = Snapshot(Dir, "d.png", {"--view", "emblem"});
  EXPECT_EQ(Default.Png.Width, 256);
  EXPECT_EQ(Default.Png.Height, 256);
}

// The format follows the extension in any case, --format overrides it, a
// name without one is PNG, and "-" writes to standard output.
TEST(Export, FormatFromExtensionOrOption) {
  struct Case {
    std::vector<std::string> Args;
    const char* File;  // nullptr: standard output
    const char* Starts;
  };
  const Case Cases[] = {
      {{"-o", "a.SVG"}, "a.SVG", "<?xml"},
      {{"-o", "b.Pdf"}, "b.Pdf", "%PDF-"},
      {{"-o", "c.pNg"}, "c.pNg", "\x89PNG"},
      {{"-o", "noextension"}, "noextension", "\x89PNG"},
      {{"-o", ".hidden"}, ".hidden", "\x89PNG"},
      {{"-o", "d.png", "--format", "svg"}, "d.png", "<?xml"},
      {{"-o", "e.gif", "--format", "PDF"}, "e.gif", "%PDF-"},
      {{"-o", "-"}, nullptr, "\x89PNG"},
      {{"-o", "-", "--format", "svg"}, nullptr, "<?xml"},
      {{"-o", "-", "--format", "pdf"}, nullptr, "%PDF-"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    const Outcome R = RunSnapshotCli(Dir, C.Args);
    ASSERT_EQ(R.Status, 0) << C.Args[1] << ": " << R.Err;
    const std::string Bytes = C.File ? Slurp(Dir / C.File) : R.Out;
    EXPECT_EQ(Bytes.rfind(C.Starts, 0), 0u) << C.Args[1];
    EXPECT_EQ(Dir.Names(), C.File ? std::vector<std::string>{C.File} : std::vector<std::string>{}) << C.Args[1];
  }
}

}  // namespace
