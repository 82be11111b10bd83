// The glyphs of QUARVEL and their left edges as constant tables, the placed
// letters built from them at compile time, and DrawLettering, which walks them.
//
// Needs from the caller: a current OpenGL context with the colour already
// set. Does not: set colour or any other state, check anything, compute any
// point at run time.
#include "render/lettering.h"

#include <array>
#include <cstddef>

namespace {

// Glyphs are in letter-local x (the left edge is x = 0) and scene y; every
// letter fills the band y -175 (top) to -191 (bottom). Face pieces run
// anticlockwise with y up; the outer wall path runs clockwise and a hole's
// anticlockwise, so the letter's material lies to the right of every step.

template <std::size_t N>
using Outline = std::array<Point, N>;

template <std::size_t N>
constexpr Outline<N> MovedRight(const Outline<N>& Points, int Dx) {
  Outline<N> Moved{};
  for (std::size_t I = 0; I < N; ++I) {
    Moved[I] = Point{Points[I].X + Dx, Points[I].Y};
  }
  return Moved;
}

// One outline moved Dx to the right, held as its own constant so that the
// placed letters are as fixed as the glyphs.
template <const auto& Points, int Dx>
inline constexpr auto kMoved = MovedRight(Points, Dx);

template <int Dx, const auto&... Points>
inline constexpr std::array<FacePiece, sizeof...(Points)> kPieces{FacePiece{kMoved<Points, Dx>}...};

template <int Dx, const auto&... Points>
inline constexpr std::array<WallPath, sizeof...(Points)> kPaths{WallPath{kMoved<Points, Dx>}...};

// Q, 22 wide: an O 19 wide with its outer corners cut 3 by 3 around a hole
// with sharp corners; the tail, 5 wide along x, runs at 45 degrees from inside
// the hole across the lower right corner and ends on the baseline 3 units
// past the O, where the depth band cannot swallow it.
constexpr Outline<6> kQLeft{{{3, -175}, {0, -178}, {0, -188}, {3, -191}, {4, -191}, {4, -175}}};
constexpr Outline<4> kQTop{{{4, -175}, {4, -178}, {15, -178}, {15, -175}}};
constexpr Outline<5> kQRight{{{15, -175}, {15, -184}, {19, -188}, {19, -178}, {16, -175}}};
constexpr Outline<4> kQBottom{{{4, -188}, {4, -191}, {17, -191}, {14, -188}}};
constexpr Outline<4> kQTail{{{10, -184}, {17, -191}, {22, -191}, {15, -184}}};
constexpr Outline<8> kQOuter{{{3, -175}, {16, -175}, {19, -178}, {19, -188},
                              {22, -191}, {3, -191}, {0, -188}, {0, -178}}};
constexpr Outline<6> kQHole{{{4, -178}, {4, -188}, {14, -188}, {10, -184}, {15, -184}, {15, -178}}};
template <int Dx>
constexpr ExtrudedSolid kQ{kPieces<Dx, kQLeft, kQTop, kQRight, kQBottom, kQTail>, kPaths<Dx, kQOuter, kQHole>};

// U, 21 wide.
constexpr Outline<5> kUStemLeft{{{0, -175}, {0, -189}, {2, -191}, {4, -191}, {4, -175}}};
constexpr Outline<6> kUBottom{{{4, -185}, {4, -191}, {17, -191}, {17, -185}, {14, -188}, {7, -188}}};
constexpr Outline<5> kUStemRight{{{17, -175}, {17, -191}, {19, -191}, {21, -189}, {21, -175}}};
constexpr Outline<12> kUOuter{{{0, -175}, {4, -175}, {4, -185}, {7, -188}, {14, -188}, {17, -185},
                               {17, -175}, {21, -175}, {21, -189}, {19, -191}, {2, -191}, {0, -189}}};
template <int Dx>
constexpr ExtrudedSolid kU{kPieces<Dx, kUStemLeft, kUBottom, kUStemRight>, kPaths<Dx, kUOuter>};

// A, 20 wide: the legs overlap under the top, and the wall path's points lie
// up to a unit off the legs' slanted sides.
constexpr Outline<5> kALegLeft{{{11, -175}, {7, -175}, {0, -190}, {0, -191}, {4, -191}}};
constexpr Outline<6> kALegRight{{{13, -175}, {9, -175}, {16, -191}, {20, -191}, {20, -190}, {13, -175}}};
constexpr Outline<4> kACrossbar{{{5, -185}, {5, -188}, {15, -188}, {15, -185}}};
constexpr Outline<10> kAOuter{{{7, -175}, {13, -175}, {20, -190}, {20, -191}, {16, -191},
                               {14, -188}, {6, -188}, {4, -191}, {0, -191}, {0, -190}}};
constexpr Outline<3> kAHole{{{10, -178}, {7, -185}, {13, -185}}};
template <int Dx>
constexpr ExtrudedSolid kA{kPieces<Dx, kALegLeft, kALegRight, kACrossbar>, kPaths<Dx, kAOuter, kAHole>};

// R, 19 wide: the bowl's outer corners cut 3 by 3 around a square hole 5
// high, so that about 1.5 units of it stay open under the top bar's depth
// band; the leg runs from under the bowl to the lower right corner.
constexpr Outline<4> kRStem{{{0, -175}, {0, -191}, {4, -191}, {4, -175}}};
constexpr Outline<4> kRTop{{{4, -175}, {4, -178}, {15, -178}, {15, -175}}};
constexpr Outline<6> kRBowl{{{15, -175}, {15, -186}, {16, -186}, {19, -183}, {19, -178}, {16, -175}}};
constexpr Outline<4> kRMiddle{{{4, -183}, {4, -186}, {15, -186}, {15, -183}}};
constexpr Outline<4> kRLeg{{{11, -186}, {14, -191}, {19, -191}, {16, -186}}};
constexpr Outline<11> kROuter{{{0, -175}, {16, -175}, {19, -178}, {19, -183}, {16, -186}, {19, -191},
                               {14, -191}, {11, -186}, {4, -186}, {4, -191}, {0, -191}}};
constexpr Outline<4> kRHole{{{4, -178}, {4, -183}, {15, -183}, {15, -178}}};
template <int Dx>
constexpr ExtrudedSolid kR{kPieces<Dx, kRStem, kRTop, kRBowl, kRMiddle, kRLeg>, kPaths<Dx, kROuter, kRHole>};

// V, 20 wide: the A turned upside down without its crossbar; the arms meet
// in a flat foot 6 wide.
constexpr Outline<5> kVArmLeft{{{0, -175}, {7, -191}, {10, -191}, {10, -188}, {4, -175}}};
constexpr Outline<5> kVArmRight{{{10, -188}, {10, -191}, {13, -191}, {20, -175}, {16, -175}}};
constexpr Outline<7> kVOuter{{{0, -175}, {4, -175}, {10, -188}, {16, -175}, {20, -175}, {13, -191}, {7, -191}}};
template <int Dx>
constexpr ExtrudedSolid kV{kPieces<Dx, kVArmLeft, kVArmRight>, kPaths<Dx, kVOuter>};

// E, 15 wide: a stem with three bars, the middle one shorter. The bars are 2
// high, not 3: the tilt shows each bar's depth as a band 3.47 units deep
// beneath it, which would fill counters of 3.5 units and leave a black block;
// counters of 5 keep a white line of about 1.5 units under each bar.
constexpr Outline<4> kEStem{{{0, -175}, {0, -191}, {4, -191}, {4, -175}}};
constexpr Outline<4> kETop{{{4, -175}, {4, -177}, {15, -177}, {15, -175}}};
constexpr Outline<4> kEMiddle{{{4, -182}, {4, -184}, {13, -184}, {13, -182}}};
constexpr Outline<4> kEBottom{{{4, -189}, {4, -191}, {15, -191}, {15, -189}}};
constexpr Outline<12> kEOuter{{{0, -175}, {15, -175}, {15, -177}, {4, -177}, {4, -182}, {13, -182},
                               {13, -184}, {4, -184}, {4, -189}, {15, -189}, {15, -191}, {0, -191}}};
template <int Dx>
constexpr ExtrudedSolid kE{kPieces<Dx, kEStem, kETop, kEMiddle, kEBottom>, kPaths<Dx, kEOuter>};

// L, 13 wide.
constexpr Outline<4> kLStem{{{0, -175}, {0, -191}, {4, -191}, {4, -175}}};
constexpr Outline<4> kLFoot{{{4, -188}, {4, -191}, {13, -191}, {13, -188}}};
constexpr Outline<6> kLOuter{{{0, -175}, {4, -175}, {4, -188}, {13, -188}, {13, -191}, {0, -191}}};
template <int Dx>
constexpr ExtrudedSolid kL{kPieces<Dx, kLStem, kLFoot>, kPaths<Dx, kLOuter>};

// Neighbours stand 5 apart, except the Q's tail, which only fills the bottom
// 3 units, and so stands 4 from the U. The line runs from x = 21 to x = 180.
constexpr int kLeftQ = 21;
constexpr int kLeftU = 47;
constexpr int kLeftA = 73;
constexpr int kLeftR = 98;
constexpr int kLeftV = 122;
constexpr int kLeftE = 147;
constexpr int kLeftL = 167;

constexpr std::array<Letter, kLetterCount> kLetters{{
    {'Q', kLeftQ, kQ<0>, kQ<kLeftQ>},
    {'U', kLeftU, kU<0>, kU<kLeftU>},
    {'A', kLeftA, kA<0>, kA<kLeftA>},
    {'R', kLeftR, kR<0>, kR<kLeftR>},
    {'V', kLeftV, kV<0>, kV<kLeftV>},
    {'E', kLeftE, kE<0>, kE<kLeftE>},
    {'L', kLeftL, kL<0>, kL<kLeftL>},
}};

}  // namespace

std::span<const Letter, kLetterCount> Letters() { return kLetters; }

void DrawLettering(std::int32_t Thickness, GLenum Mode) {
  for (const Letter& Each : kLetters) {
    DrawExtrudedSolid(Each.Placed, Thickness, Mode);
  }
}
