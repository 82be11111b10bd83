// Call-stream tests of the paint sequence, held to the scene as it is
// given: a white clear, three red cylinders of 24 primitives with 88
// vertices each, black, the emblem's 152 primitives with 674 vertices in
// its box (ending with segment 13's face at depth 20), the lettering in its
// band, and one error read. What the parts draw in detail is their own
// tests'; what the picture looks like, and where the scene transform puts
// a point, the offscreen tests', on real Mesa.
#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <set>
#include <string>
#include <vector>

#include "given_segments.h"
#include "harness/gl_recorder.h"
#include "render/scene.h"
#include "vertex_bits.h"

namespace {

using gl_recorder::Call;

std::vector<Call> Paint(GLenum ModeBefore = 0, GLenum Pending = GL_NO_ERROR,
                        GLenum* Returned = nullptr) {
  gl_recorder::Reset();
  PrimitiveMode = ModeBefore;
  gl_recorder::SetPendingError(Pending);
  const GLenum Code = PaintScene();
  if (Returned) *Returned = Code;
  return gl_recorder::Calls();
}

// One group of the stream: the primitives sent after one glColor3f.
struct ColourGroup {
  std::vector<double> Colour;
  std::vector<std::vector<gl_recorder::Vertex>> Primitives;
};

// Splits a paint's stream at its colour calls. Fails the test on a vertex
// outside glBegin/glEnd or a primitive before the first colour.
std::vector<ColourGroup> GroupsByColour(const std::vector<Call>& Calls) {
  std::vector<ColourGroup> Groups;
  bool Inside = false;
  for (const Call& C : Calls) {
    if (C.Name == "glColor3f") {
      EXPECT_FALSE(Inside) << "colour set inside a primitive";
      Groups.push_back({C.Args, {}});
    } else if (C.Name == "glBegin") {
      EXPECT_FALSE(Inside);
      if (Groups.empty()) {
        ADD_FAILURE() << "a primitive before any colour";
        Groups.push_back({{}, {}});
      }
      EXPECT_EQ(C.Args, std::vector<double>{GL_POLYGON}) << "primitive " << Groups.back().Primitives.size();
      Groups.back().Primitives.emplace_back();
      Inside = true;
    } else if (C.Name == "glEnd") {
      EXPECT_TRUE(Inside);
      Inside = false;
    } else if (C.Name == "glVertex3f") {
      EXPECT_TRUE(Inside) << "vertex outside a primitive";
      if (!Groups.empty() && !Groups.back().Primitives.empty()) {
        Groups.back().Primitives.back().push_back(
            {static_cast<float>(C.Args[0]), static_cast<float>(C.Args[1]), static_cast<float>(C.Args[2])});
      }
    }
  }
  return Groups;
}

std::size_t VertexCount(const std::vector<std::vector<gl_recorder::Vertex>>& Primitives, std::size_t From,
                        std::size_t To) {
  std::size_t N = 0;
  for (std::size_t I = From; I < To; ++I) N += Primitives[I].size();
  return N;
}

// From the program's start state (mode 0): every primitive is a polygon.
TEST(PaintScene, SendsClearCylindersBlackEmblemLetteringThenOneErrorRead) {
  const std::vector<Call> Calls = Paint(0);
  ASSERT_GE(Calls.size(), 3u);
  EXPECT_EQ(Calls[0], (Call{"glClearColor", {1.0, 1.0, 1.0, 0.0}}));
  EXPECT_EQ(Calls[1], (Call{"glClear", {GL_COLOR_BUFFER_BIT}}));
  EXPECT_EQ(Calls.back(), (Call{"glGetError", {}}));

  const std::vector<ColourGroup> Groups = GroupsByColour(Calls);
  ASSERT_EQ(Groups.size(), 4u) << "three red cylinders, then black";
  for (std::size_t G = 0; G < 3; ++G) {
    SCOPED_TRACE(testing::Message() << "cylinder " << G + 1);
    EXPECT_EQ(Groups[G].Colour, (std::vector<double>{1.0, 0.0, 0.0}));
    EXPECT_EQ(Groups[G].Primitives.size(), 24u);
    EXPECT_EQ(VertexCount(Groups[G].Primitives, 0, Groups[G].Primitives.size()), 88u);
  }

  const ColourGroup& Black = Groups[3];
  EXPECT_EQ(Black.Colour, (std::vector<double>{0.0, 0.0, 0.0}));
  ASSERT_GT(Black.Primitives.size(), 152u);
  EXPECT_EQ(VertexCount(Black.Primitives, 0, 152), 674u) << "the emblem";
  EXPECT_EQ(Black.Primitives.front().size(), 5u) << "segment 1's face at depth 0";
  // The emblem ends with segment 13's face at depth 20, as given.
  std::vector<VertexBits> Last13;
  for (Point P : Given(13).Pieces[0]) Last13.push_back(Bits(P.X, P.Y, 20.0f));
  EXPECT_EQ(Bits(Black.Primitives[151]), Last13);
  for (std::size_t P = 0; P < Black.Primitives.size(); ++P) {
    const bool Emblem = P < 152;
    for (const gl_recorder::Vertex& V : Black.Primitives[P]) {
      SCOPED_TRACE(testing::Message() << "primitive " << P << " at " << V.X << "," << V.Y);
      if (Emblem) {
        EXPECT_TRUE(V.X >= 19 && V.X <= 172 && V.Y <= -8 && V.Y >= -142) << "outside the emblem's box";
      } else {
        EXPECT_TRUE(V.X >= 21 && V.X <= 180 && V.Y <= -175 && V.Y >= -191) << "outside the lettering band";
      }
      EXPECT_TRUE(V.Z == 0.0f || V.Z == 20.0f);
    }
  }
}

TEST(PaintScene, CylindersComeInTableOrderEachRecognisedByItsFirstCapVertex) {
  Paint();
  const std::vector<gl_recorder::Primitive> Prims = gl_recorder::Primitives();
  struct Centre {
    int X, Y;
  };
  const Centre Centres[] = {{126, -14}, {176, -91}, {111, -138}};
  ASSERT_GE(Prims.size(), 3 * 24u);
  for (int C = 0; C < 3; ++C) {
    SCOPED_TRACE(testing::Message() << "cylinder " << C + 1);
    const gl_recorder::Primitive& Cap = Prims[24 * C];
    ASSERT_EQ(Cap.Vertices.size(), 11u);
    const gl_recorder::Vertex V = Cap.Vertices.front();
    // Radius 6 at angle -2 pi, depth 20: x on the rim, y on the centre line
    // or the float just below it.
    EXPECT_EQ(V.X, static_cast<float>(Centres[C].X + 6));
    const float Y = static_cast<float>(Centres[C].Y);
    EXPECT_TRUE(V.Y == Y || V.Y == std::nextafter(Y, -INFINITY)) << V.Y;
    EXPECT_EQ(V.Z, 20.0f);
    for (int P = 0; P < 24; ++P) {
      EXPECT_EQ(Bits(Prims[24 * C + P].Red, Prims[24 * C + P].Green, Prims[24 * C + P].Blue),
                Bits(1.0f, 0.0f, 0.0f));
    }
  }
  // Everything after the cylinders is black.
  for (std::size_t P = 3 * 24; P < Prims.size(); ++P) {
    ASSERT_EQ(Bits(Prims[P].Red, Prims[P].Green, Prims[P].Blue), Bits(0.0f, 0.0f, 0.0f))
        << "primitive " << P;
  }
  EXPECT_EQ(Bits(gl_recorder::CurrentColour()), Bits(0.0f, 0.0f, 0.0f));
}

class PaintScenePendingError : public testing::TestWithParam<GLenum> {};

TEST_P(PaintScenePendingError, ReadsTheErrorOnceLastAndReturnsIt) {
  GLenum Returned = 0xFFFF;
  const std::vector<Call> Calls = Paint(GL_TRIANGLES, GetParam(), &Returned);
  EXPECT_EQ(Returned, GetParam());
  ASSERT_FALSE(Calls.empty());
  EXPECT_EQ(Calls.back().Name, "glGetError");
  int Reads = 0;
  for (const Call& C : Calls) Reads += C.Name == "glGetError";
  EXPECT_EQ(Reads, 1);
}

INSTANTIATE_TEST_SUITE_P(Codes, PaintScenePendingError,
                         testing::Values(GLenum{GL_NO_ERROR}, GLenum{GL_INVALID_ENUM},
                                         GLenum{GL_OUT_OF_MEMORY}, GLenum{0x1234}));

TEST(PaintScene, LeavesViewportMatricesFlushAndEnablesAlone) {
  Paint();
  const std::set<std::string> Allowed{"glClearColor", "glClear", "glColor3f", "glBegin",
                                      "glVertex3f",   "glEnd",   "glGetError"};
  for (const std::string& Name : gl_recorder::CallNames()) {
    ASSERT_TRUE(Allowed.contains(Name)) << Name << " inside PaintScene";
  }
}

TEST(PaintScene, SecondPaintSendsTheSameStreamAsTheFirst) {
  const std::vector<Call> First = Paint(GL_TRIANGLES, GL_INVALID_VALUE);
  const std::vector<Call> Second = Paint(GL_POLYGON, GL_NO_ERROR);
  EXPECT_TRUE(First == Second);
}

}  // namespace
