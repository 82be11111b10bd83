// The scene drawn by real Mesa offscreen and read back: probes worked out
// from the scene's coordinates and the transform, and a comparison of every
// pixel against the geometry (scene_model.h).
//
// Needs: Mesa's surfaceless EGL. Does not: look at any stored picture.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <utility>

#include "offscreen/egl_context.h"
#include "render/scene.h"
#include "scene_model.h"

namespace {

// One paint at the given size, as quarvel-snapshot does it; kept per size.
const RgbImage& Picture(int Width, int Height) {
  static std::map<std::pair<int, int>, RgbImage> Cache;
  auto [It, Fresh] = Cache.try_emplace({Width, Height});
  if (Fresh) {
    OffscreenContext Context;
    if (!Context.Create(Width, Height)) {
      ADD_FAILURE() << Context.Error();
      return It->second;
    }
    LoadSceneTransform();
    EXPECT_EQ(PaintScene(), static_cast<GLenum>(GL_NO_ERROR));
    It->second = Context.ReadPixels();
  }
  return It->second;
}

struct Size {
  int Width;
  int Height;
};
// A roomy square for geometry, and the window's own size.
constexpr Size kSizes[] = {{800, 800}, {200, 224}};

RgbImage::Pixel PixelAt(const RgbImage& Image, ScreenPoint P) {
  return Image.At(static_cast<int>(std::floor(P.X)), static_cast<int>(std::floor(P.Y)));
}

std::string Describe(RgbImage::Pixel P) {
  return "(" + std::to_string(P.R) + ", " + std::to_string(P.G) + ", " + std::to_string(P.B) + ")";
}

struct Probe {
  const char* What;
  double X, Y, Z;
  Shade Expected;
};

// Each probe lies at least 1.5 units from any edge of the shape it tests.
constexpr Probe kProbes[] = {
    {"top-left corner", 2, -2, 0, Shade::White},
    {"top-right corner", 198, -2, 0, Shade::White},
    {"bottom-left corner", 2, -198, 0, Shade::White},
    {"bottom-right corner", 198, -198, 0, Shade::White},
    {"between emblem and lettering", 100, -158, 0, Shade::White},
    // The cylinders' axes: no black shape comes near enough, even tilted.
    {"cylinder 1, near end", 126, -14, 0, Shade::Red},
    {"cylinder 1, far end", 126, -14, 20, Shade::Red},
    {"cylinder 2, near end", 176, -91, 0, Shade::Red},
    {"cylinder 2, far end", 176, -91, 20, Shade::Red},
    {"cylinder 3, near end", 111, -138, 0, Shade::Red},
    {"cylinder 3, far end", 111, -138, 20, Shade::Red},
    // The band's first letter starts at x 21 with a stem, its last ends at
    // x 180 on the foot of the L.
    {"first letter's stem", 23, -183, 0, Shade::Black},
    {"last letter's foot", 178, -189.5, 0, Shade::Black},
    // The tilt: the bottom edge y -191 at depth 20 shows 3.47 units below the
    // same edge at depth 0, and the wall between them is black.
    {"band below the letters' face", 178, -191, 10, Shade::Black},
    {"below the letters' band", 178, -192.5, 20, Shade::White},
    // Likewise under the emblem's lowest corner, (89, -142) of ring segment 12.
    {"band below the emblem's face", 89, -142, 10, Shade::Black},
    {"below the emblem's band", 89, -143.5, 20, Shade::White},
};

TEST(ScenePixels, ProbesFromTheSceneCoordinates) {
  for (const Size S : kSizes) {
    const RgbImage& Image = Picture(S.Width, S.Height);
    ASSERT_EQ(Image.Width, S.Width);
    ASSERT_EQ(Image.Height, S.Height);
    for (const Probe& P : kProbes) {
      const RgbImage::Pixel Seen = PixelAt(Image, Project(P.X, P.Y, P.Z, S.Width, S.Height));
      EXPECT_EQ(Seen, PixelOf(P.Expected)) << P.What << " at " << S.Width << "x" << S.Height << ": expected "
                                           << NameOf(P.Expected) << ", saw " << Describe(Seen);
    }
  }
}

// No point of the emblem lies within 25 units of (92.5, -92); tilted, its
// depth reaches at most 1.8 units further in at mid-depth.
TEST(ScenePixels, CentralOpeningIsWhite) {
  for (const Size S : kSizes) {
    const RgbImage& Image = Picture(S.Width, S.Height);
    ASSERT_EQ(Image.Width, S.Width);
    for (double Radius : {0.0, 10.0, 20.0}) {
      for (int Step = 0; Step < 16; ++Step) {
        const double Angle = Step * 2 * std::numbers::pi / 16;
        for (double Z : {0.0, 10.0, 20.0}) {
          const ScreenPoint P =
              Project(92.5 + Radius * std::cos(Angle), -92 + Radius * std::sin(Angle), Z, S.Width, S.Height);
          EXPECT_EQ(PixelAt(Image, P), PixelOf(Shade::White))
              << "radius " << Radius << ", angle step " << Step << ", depth " << Z << " at " << S.Width << "x"
              << S.Height;
        }
      }
    }
  }
}

// The first and the last row or column whose pixel centres lie between two
// edges given in pixels.
int FirstInside(double Edge) { return static_cast<int>(std::ceil(Edge - 0.5)); }
int LastInside(double Edge) { return static_cast<int>(std::floor(Edge - 0.5)); }

// Below the emblem only the lettering is drawn: its black spans x 21 to 180,
// from the top y -175 of the face at depth 0 to the bottom y -191 of the face
// at depth 20.
TEST(ScenePixels, LetteringFillsItsBandAndTheBandBelowIt) {
  constexpr int W = 800, H = 800;
  const RgbImage& Image = Picture(W, H);
  ASSERT_EQ(Image.Width, W);
  const int BelowEmblem = static_cast<int>(Project(0, -155, 0, W, H).Y);
  int Left = W, Right = -1, Top = H, Bottom = -1, BlackPixels = 0;
  for (int Row = BelowEmblem; Row < H; ++Row) {
    for (int Column = 0; Column < W; ++Column) {
      const RgbImage::Pixel P = Image.At(Column, Row);
      if (P == PixelOf(Shade::White)) continue;
      ASSERT_EQ(P, PixelOf(Shade::Black)) << "at column " << Column << ", row " << Row;
      ++BlackPixels;
      Left = std::min(Left, Column);
      Right = std::max(Right, Column);
      Top = std::min(Top, Row);
      Bottom = std::max(Bottom, Row);
    }
  }
  EXPECT_NEAR(Left, FirstInside(Project(21, 0, 0, W, H).X), 1);
  EXPECT_NEAR(Right, LastInside(Project(180, 0, 0, W, H).X), 1);
  EXPECT_NEAR(Top, FirstInside(Project(0, -175, 0, W, H).Y), 1);
  EXPECT_NEAR(Bottom, LastInside(Project(0, -191, 20, W, H).Y), 1);
  // Block capitals with 4-unit stems cover a good part of the band.
  const double BandPixels = (Right - Left + 1.0) * (Bottom - Top + 1.0);
  EXPECT_GT(BlackPixels, 0.3 * BandPixels);
}

// At x 89 the only shape is ring segment 12, from its top edge (86, -117) to
// (93, -118) down to its corner (89, -142). Its black run starts at the top
// edge of the face at depth 0 and ends at the corner at depth 20: taller by
// the 3.47 units of the tilted depth than the flat face, whose own height
// shrinks by cos 10.
TEST(ScenePixels, EmblemColumnShowsTheDepthBand) {
  constexpr int W = 800, H = 800;
  const RgbImage& Image = Picture(W, H);
  ASSERT_EQ(Image.Width, W);
  const int Column = static_cast<int>(std::floor(Project(89, 0, 0, W, H).X));
  const double X = (Column + 0.5) * 200.0 / W;
  const double TopEdgeY = -117 - (X - 86) / 7;
  int First = -1, Last = -1, Runs = 0;
  for (int Row = static_cast<int>(Project(0, -100, 0, W, H).Y); Row < Project(0, -160, 0, W, H).Y; ++Row) {
    const bool Black = Image.At(Column, Row) == PixelOf(Shade::Black);
    const bool WasBlack = Row > 0 && Image.At(Column, Row - 1) == PixelOf(Shade::Black);
    if (Black && !WasBlack) ++Runs;
    if (Black && First < 0) First = Row;
    if (Black) Last = Row;
  }
  EXPECT_EQ(Runs, 1);
  EXPECT_NEAR(First, FirstInside(Project(X, TopEdgeY, 0, W, H).Y), 1);
  EXPECT_NEAR(Last, LastInside(Project(X, -142, 20, W, H).Y), 1);
}

TEST(ScenePixels, EveryPixelMatchesTheGeometry) {
  for (const Size S : kSizes) {
    const RgbImage& Image = Picture(S.Width, S.Height);
    ASSERT_EQ(Image.Width, S.Width);
    const SceneModel Model(S.Width, S.Height);
    int Checked[3] = {0, 0, 0};
    int Wrong = 0;
    for (int Row = 0; Row < S.Height; ++Row) {
      for (int Column = 0; Column < S.Width; ++Column) {
        const std::optional<Shade> Expected = Model.At(Column, Row);
        if (!Expected) continue;
        ++Checked[static_cast<int>(*Expected)];
        const RgbImage::Pixel Seen = Image.At(Column, Row);
        if (Seen == PixelOf(*Expected)) continue;
        if (++Wrong <= 10)
          ADD_FAILURE() << S.Width << "x" << S.Height << " pixel (" << Column << ", " << Row << "): expected "
                        << NameOf(*Expected) << ", saw " << Describe(Seen);
      }
    }
    EXPECT_EQ(Wrong, 0) << S.Width << "x" << S.Height;
    // Most of the picture is decided; each colour has plenty of it.
    const int Total = S.Width * S.Height;
    EXPECT_GT(Checked[0] + Checked[1] + Checked[2], 0.9 * Total);
    EXPECT_GT(Checked[static_cast<int>(Shade::Red)], 0.002 * Total);
    EXPECT_GT(Checked[static_cast<int>(Shade::Black)], 0.2 * Total);
  }
}

// Nothing is depth-tested: the black shapes are drawn after the cylinders
// and cover them wherever both show, whichever is nearer.
TEST(ScenePixels, BlackCoversRedWhereTheyOverlap) {
  constexpr int W = 1600, H = 1600;
  const RgbImage& Image = Picture(W, H);
  ASSERT_EQ(Image.Width, W);
  const SceneModel Model(W, H);
  int Overlapping = 0, Wrong = 0;
  for (int Row = 0; Row < H; ++Row) {
    for (int Column = 0; Column < W; ++Column) {
      if (!Model.Overlaps(Column, Row)) continue;
      ++Overlapping;
      const RgbImage::Pixel Seen = Image.At(Column, Row);
      if (Seen != PixelOf(Shade::Black) && ++Wrong <= 10)
        ADD_FAILURE() << "pixel (" << Column << ", " << Row << "): expected black, saw " << Describe(Seen);
    }
  }
  EXPECT_EQ(Wrong, 0) << "of " << Overlapping << " pixels where black and red overlap";
  EXPECT_GT(Overlapping, 0) << "no cylinder is overlapped on screen at this size";
}

}  // namespace
