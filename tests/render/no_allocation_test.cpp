// Drawing allocates nothing: the routines run inside every paint. The global
// operator new of this executable counts, and the recorder counts calls
// without storing them while the drawing runs.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "harness/gl_recorder.h"
#include "render/cylinder.h"
#include "render/extruded_solid.h"

namespace {
long Allocations = 0;
}  // namespace

void* operator new(std::size_t Size) {
  ++Allocations;
  if (void* P = std::malloc(Size ? Size : 1)) return P;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }

namespace {

constexpr Point kFace[] = {{0, 0}, {0, -6}, {10, -6}, {10, 0}, {5, 1}};
constexpr Point kOuter[] = {{0, 0}, {0, -6}, {10, -6}, {10, 0}};
constexpr Point kHole[] = {{3, -2}, {7, -2}, {5, -4}};
constexpr FacePiece kPieces[] = {{kFace}};
constexpr WallPath kPaths[] = {{kOuter}, {kHole}};
constexpr ExtrudedSolid kSolid{kPieces, kPaths};

// Calls, counting each glBegin, glVertex3f, glEnd and glColor3f.
constexpr long kSolidCalls = 2 * (2 * 1 + 7) + (2 * 5 + 4 * 7);
constexpr long kCylinderCalls = 1 + 2 * 24 + 88;

struct CountOnlyScope {
  CountOnlyScope() { gl_recorder::SetCountOnly(true); }
  ~CountOnlyScope() { gl_recorder::SetCountOnly(false); }
};

TEST(Drawing, AllocatesNothing) {
  gl_recorder::Reset();
  long Before, After;
  {
    CountOnlyScope Scope;
    Before = Allocations;
    DrawExtrudedSolid(kSolid, 20, GL_POLYGON);
    DrawCylinder(126, -14, 6, 20, 10, GL_POLYGON);
    After = Allocations;
  }
  EXPECT_EQ(After - Before, 0);
  EXPECT_EQ(gl_recorder::CountedCalls(), kSolidCalls + kCylinderCalls);
}

// The counter above must see allocations at all, or the test proves nothing:
// the recorder, when it records, allocates.
TEST(Drawing, AllocationCounterSeesTheRecorderAllocate) {
  gl_recorder::Reset();
  const long Before = Allocations;
  DrawExtrudedSolid(kSolid, 20, GL_POLYGON);
  EXPECT_GT(Allocations - Before, 0);
  EXPECT_EQ(static_cast<long>(gl_recorder::Calls().size()), kSolidCalls);
}

}  // namespace
