// Call-stream tests of the paint sequence and the scene transform. The
// emblem's and the lettering's parts of the stream are whatever DrawEmblem
// and DrawLettering send on their own; what is checked here is the order,
// the colours, the modes and the thickness the paint hands them.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "harness/gl_recorder.h"
#include "render/cylinder.h"
#include "render/emblem.h"
#include "render/lettering.h"
#include "render/scene.h"
#include "vertex_bits.h"

namespace {

using gl_recorder::Call;

template <typename Draw>
std::vector<Call> RecordAlone(Draw Drawing) {
  gl_recorder::Reset();
  Drawing();
  return gl_recorder::Calls();
}

// The stream one paint must send, put together from the parts drawn alone.
std::vector<Call> ExpectedPaint() {
  std::vector<Call> Out{{"glClearColor", {1.0, 1.0, 1.0, 0.0}}, {"glClear", {16384.0}}};
  auto Append = [&Out](const std::vector<Call>& Part) {
    Out.insert(Out.end(), Part.begin(), Part.end());
  };
  Append(RecordAlone([] { DrawCylinder(126, -14, 6, 20, 10, GL_POLYGON); }));
  Append(RecordAlone([] { DrawCylinder(176, -91, 6, 20, 10, GL_POLYGON); }));
  Append(RecordAlone([] { DrawCylinder(111, -138, 6, 20, 10, GL_POLYGON); }));
  Out.push_back({"glColor3f", {0.0, 0.0, 0.0}});
  Append(RecordAlone([] { DrawEmblem(20, GL_POLYGON); }));
  Append(RecordAlone([] { DrawLettering(20, GL_POLYGON); }));
  Out.push_back({"glGetError", {}});
  return Out;
}

std::vector<Call> Paint(GLenum ModeBefore = GL_TRIANGLES, GLenum Pending = GL_NO_ERROR,
                        GLenum* Returned = nullptr) {
  gl_recorder::Reset();
  PrimitiveMode = ModeBefore;
  gl_recorder::SetPendingError(Pending);
  const GLenum Code = PaintScene();
  if (Returned) *Returned = Code;
  return gl_recorder::Calls();
}

TEST(PaintScene, SendsClearCylindersBlackEmblemLetteringThenOneErrorRead) {
  const std::vector<Call> Expected = ExpectedPaint();
  const std::vector<Call> Actual = Paint();
  ASSERT_EQ(Actual.size(), Expected.size());
  for (std::size_t I = 0; I < Actual.size(); ++I) {
    ASSERT_EQ(Actual[I], Expected[I]) << "call " << I << ": " << Actual[I].Name << " where "
                                      << Expected[I].Name << " was due";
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

class PaintSceneModeBefore : public testing::TestWithParam<GLenum> {};

TEST_P(PaintSceneModeBefore, EveryPrimitiveGetsPolygonModeWhateverWasSetBefore) {
  Paint(GetParam());
  EXPECT_EQ(PrimitiveMode, static_cast<GLenum>(GL_POLYGON));
  int Begins = 0;
  for (const Call& C : gl_recorder::Calls()) {
    if (C.Name != "glBegin") continue;
    ++Begins;
    ASSERT_EQ(C.Args, std::vector<double>{9.0});
  }
  EXPECT_GT(Begins, 3 * 24);
}

INSTANTIATE_TEST_SUITE_P(Modes, PaintSceneModeBefore,
                         testing::Values(GLenum{GL_TRIANGLES}, GLenum{0}, GLenum{GL_LINE_LOOP},
                                         GLenum{GL_POLYGON}));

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

TEST(LoadSceneTransform, MultipliesTheBoxThenTheTenDegreeTilt) {
  gl_recorder::Reset();
  LoadSceneTransform();
  const std::vector<Call> Expected{{"glOrtho", {0.0, 200.0, -200.0, 0.0, -7000.0, 7000.0}},
                                   {"glRotatef", {10.0, 1.0, 0.0, 0.0}}};
  EXPECT_EQ(gl_recorder::Calls(), Expected);
}

}  // namespace
