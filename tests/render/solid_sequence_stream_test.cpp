// The emblem and the lettering are each a table of extruded solids drawn in
// table order: their call streams against the extruded-solid rule itself
// (whose own streams extruded_solid_test writes out by hand), with the
// thickness and mode passed on unchanged and no colour of their own.
#include <gtest/gtest.h>

#include <GL/gl.h>

#include <cstdint>
#include <string>
#include <vector>

#include "harness/gl_recorder.h"
#include "render/emblem.h"
#include "render/extruded_solid.h"
#include "render/lettering.h"

namespace {

using gl_recorder::Primitive;

// Pairs a drawing function with one that lists the solids it should draw, so both tests run
// unchanged on either drawing. Solids is a function, so the table is read when a test calls it and
// not while the suite is being registered.
struct SequenceCase {
  const char* Name;
  void (*Draw)(std::int32_t Thickness, GLenum Mode);
  std::vector<ExtrudedSolid> (*Solids)();
};

// Copies the ring into a vector so that both tables have the one return type SequenceCase needs.
// Naming the result first makes begin() and end() come from the same object.
std::vector<ExtrudedSolid> EmblemSolids() {
  const auto All = RingSegments();
  return {All.begin(), All.end()};
}

std::vector<ExtrudedSolid> LetteringSolids() {
  std::vector<ExtrudedSolid> Out;
  for (const Letter& L : Letters()) Out.push_back(L.Placed);
  return Out;
}

// Compares mode, vertex count and coordinates in order, but not colour, which the second test
// covers. Floats are compared exactly: +0 equals -0, and a NaN never matches.
bool SameStream(const std::vector<Primitive>& A, const std::vector<Primitive>& B) {
  if (A.size() != B.size()) return false;
  for (std::size_t I = 0; I < A.size(); ++I) {
    // Vertex counts must match before the inner loop indexes B by A's count.
    if (A[I].Mode != B[I].Mode || A[I].Vertices.size() != B[I].Vertices.size()) return false;
    for (std::size_t V = 0; V < A[I].Vertices.size(); ++V) {
      const auto &P = A[I].Vertices[V], &Q = B[I].Vertices[V];
      if (P.X != Q.X || P.Y != Q.Y || P.Z != Q.Z) return false;
    }
  }
  return true;
}

class SolidSequenceStream : public testing::TestWithParam<SequenceCase> {};

TEST_P(SolidSequenceStream, IsEachSolidByTheRuleInTableOrderWithThicknessAndModePassedOn) {
  const SequenceCase& C = GetParam();
  struct Setting {
    std::int32_t Thickness;
    GLenum Mode;
  };
  // Thickness and mode both change with each setting, so a drawing that used a constant for either
  // would fail; zero and negative thickness must pass through as well.
  for (const Setting& S : {Setting{20, GL_POLYGON}, Setting{0, GL_LINE_LOOP},
                           Setting{7, GL_TRIANGLE_FAN}, Setting{-3, GL_POINTS}}) {
    SCOPED_TRACE("thickness " + std::to_string(S.Thickness) + ", mode " + std::to_string(S.Mode));
    const std::vector<Primitive> Sent = gl_recorder::RecordDrawing([&] { C.Draw(S.Thickness, S.Mode); });
    // Two empty streams would compare equal, so a drawing that sent nothing must fail here.
    ASSERT_FALSE(Sent.empty());
    EXPECT_TRUE(SameStream(Sent, gl_recorder::RecordDrawing([&] {
      for (const ExtrudedSolid& Solid : C.Solids()) DrawExtrudedSolid(Solid, S.Thickness, S.Mode);
    })));
  }
}

TEST_P(SolidSequenceStream, DrawsInTheColourItFindsAndLeavesItSo) {
  gl_recorder::Reset();
  // Three different values show up swapped channels, and each is exact in binary, so the float
  // comparisons below need no tolerance.
  glColor3f(0.25f, 0.5f, 0.75f);
  GetParam().Draw(20, GL_POLYGON);
  int Colours = 0;
  for (const std::string& Name : gl_recorder::CallNames()) {
    // rfind from position 0 matches only a prefix, so any glColor variant is counted.
    Colours += Name.rfind("glColor", 0) == 0;
    EXPECT_TRUE(Name == "glColor3f" || Name == "glBegin" || Name == "glVertex3f" || Name == "glEnd")
        << Name;
  }
  EXPECT_EQ(Colours, 1) << "only the caller's glColor3f";
  ASSERT_FALSE(gl_recorder::Primitives().empty());
  for (const Primitive& P : gl_recorder::Primitives()) {
    EXPECT_EQ(P.Red, 0.25f);
    EXPECT_EQ(P.Green, 0.5f);
    EXPECT_EQ(P.Blue, 0.75f);
  }
  const gl_recorder::Vertex After = gl_recorder::CurrentColour();
  EXPECT_TRUE(After.X == 0.25f && After.Y == 0.5f && After.Z == 0.75f);
}

INSTANTIATE_TEST_SUITE_P(
    Drawings, SolidSequenceStream,
    testing::Values(
        SequenceCase{"Emblem", DrawEmblem, EmblemSolids},
        SequenceCase{"Lettering", DrawLettering, LetteringSolids}),
    [](const testing::TestParamInfo<SequenceCase>& Info) { return std::string(Info.param.Name); });

}  // namespace
