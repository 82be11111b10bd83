// The emblem's thirteen ring segments as constant tables, and DrawEmblem,
// which walks them.
//
// Needs from the caller: a current OpenGL context with the colour already
// set. Does not: set colour or any other state, check anything.
#include "render/emblem.h"

namespace {

// Points are scene units. Each segment's outline follows the opening's circle
// (radius about 26 around (92.5, -92)) at its inner end; neighbours keep a
// straight radial gap, and the segments beside a cylinder bend around it.

constexpr Point kSeg1Piece1[] = {{67, -101}, {66, -93}, {18, -95}, {19, -106}, {22, -118}};
constexpr Point kSeg1Path[] = {{67, -101}, {66, -93}, {18, -95}, {19, -106}, {22, -118}};
constexpr FacePiece kSeg1Pieces[] = {{kSeg1Piece1}};
constexpr WallPath kSeg1Paths[] = {{kSeg1Path}};

constexpr Point kSeg2Piece1[] = {{66, -91}, {67, -82}, {22, -65}, {20, -73}, {18, -81}, {18, -89}};
constexpr Point kSeg2Path[] = {{66, -91}, {67, -82}, {22, -65}, {20, -73}, {18, -81}, {18, -89}};
constexpr FacePiece kSeg2Pieces[] = {{kSeg2Piece1}};
constexpr WallPath kSeg2Paths[] = {{kSeg2Path}};

constexpr Point kSeg3Piece1[] = {{68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {70, -77}};
constexpr Point kSeg3Piece2[] = {{70, -77}, {72, -75}, {34, -37}};
constexpr Point kSeg3Path[] = {{68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {72, -75}, {70, -77}};
constexpr FacePiece kSeg3Pieces[] = {{kSeg3Piece1}, {kSeg3Piece2}};
constexpr WallPath kSeg3Paths[] = {{kSeg3Path}};

constexpr Point kSeg4Piece1[] = {{74, -72}, {82, -67}, {62, -23}, {56, -26}, {51, -29}, {46, -33}};
constexpr Point kSeg4Piece2[] = {{46, -33}, {41, -37}, {74, -72}};
constexpr Point kSeg4Path[] = {{74, -72}, {82, -67}, {62, -23}, {56, -26}, {51, -29}, {46, -33}, {41, -37}};
constexpr FacePiece kSeg4Pieces[] = {{kSeg4Piece1}, {kSeg4Piece2}};
constexpr WallPath kSeg4Paths[] = {{kSeg4Path}};

constexpr Point kSeg5Piece1[] = {{83, -67}, {92, -65}, {90, -17}, {82, -18}, {74, -19}, {66, -22}};
constexpr Point kSeg5Path[] = {{83, -67}, {92, -65}, {90, -17}, {82, -18}, {74, -19}, {66, -22}};
constexpr FacePiece kSeg5Pieces[] = {{kSeg5Piece1}};
constexpr WallPath kSeg5Paths[] = {{kSeg5Path}};

constexpr Point kSeg6Piece1[] = {{93, -65}, {102, -67}, {119, -22}, {115, -20}, {110, -19}, {105, -18}};
constexpr Point kSeg6Piece2[] = {{105, -18}, {100, -17}, {95, -17}, {93, -65}};
constexpr Point kSeg6Path[] = {{93, -65}, {102, -67}, {119, -22}, {115, -20}, {110, -19}, {105, -18}, {100, -17}, {95, -17}};
constexpr FacePiece kSeg6Pieces[] = {{kSeg6Piece1}, {kSeg6Piece2}};
constexpr WallPath kSeg6Paths[] = {{kSeg6Path}};

constexpr Point kSeg7Piece1[] = {{104, -68}, {111, -73}, {145, -38}, {142, -36}, {139, -33}, {136, -31}, {134, -29}, {130, -27}};
constexpr Point kSeg7Piece2[] = {{130, -27}, {127, -26}, {124, -24}, {104, -68}};
constexpr Point kSeg7Path[] = {{104, -68}, {111, -73}, {145, -38}, {142, -36}, {139, -33}, {136, -31}, {134, -29}, {130, -27}, {127, -26}, {124, -24}};
constexpr FacePiece kSeg7Pieces[] = {{kSeg7Piece1}, {kSeg7Piece2}};
constexpr WallPath kSeg7Paths[] = {{kSeg7Path}};

constexpr Point kSeg8Piece1[] = {{112, -74}, {117, -81}, {162, -63}, {159, -57}, {155, -51}, {152, -46}};
constexpr Point kSeg8Piece2[] = {{152, -46}, {147, -41}, {112, -74}};
constexpr Point kSeg8Path[] = {{112, -74}, {117, -81}, {162, -63}, {159, -57}, {155, -51}, {152, -46}, {147, -41}};
constexpr FacePiece kSeg8Pieces[] = {{kSeg8Piece1}, {kSeg8Piece2}};
constexpr WallPath kSeg8Paths[] = {{kSeg8Path}};

constexpr Point kSeg9Piece1[] = {{118, -83}, {119, -91}, {167, -89}, {167, -86}, {167, -83}, {166, -79}, {166, -76}, {165, -73}};
constexpr Point kSeg9Piece2[] = {{165, -73}, {164, -70}, {163, -66}, {118, -83}};
constexpr Point kSeg9Path[] = {{118, -83}, {119, -91}, {167, -89}, {167, -86}, {167, -83}, {166, -79}, {166, -76}, {165, -73}, {164, -70}, {163, -66}};
constexpr FacePiece kSeg9Pieces[] = {{kSeg9Piece1}, {kSeg9Piece2}};
constexpr WallPath kSeg9Paths[] = {{kSeg9Path}};

constexpr Point kSeg10Piece1[] = {{119, -93}, {112, -110}, {147, -143}, {152, -137}, {157, -131}, {160, -124}, {163, -117}};
constexpr Point kSeg10Piece2[] = {{163, -117}, {165, -110}, {167, -102}, {167, -95}, {119, -93}, {112, -110}, {147, -143}};
constexpr Point kSeg10Path[] = {{119, -93}, {112, -110}, {147, -143}, {152, -137}, {157, -131}, {160, -124}, {163, -117}, {165, -110}, {167, -102}, {167, -95}};
constexpr FacePiece kSeg10Pieces[] = {{kSeg10Piece1}, {kSeg10Piece2}};
constexpr WallPath kSeg10Paths[] = {{kSeg10Path}};

constexpr Point kSeg11Piece1[] = {{111, -112}, {104, -116}, {117, -143}, {120, -142}, {122, -141}, {124, -139}};
constexpr Point kSeg11Piece2[] = {{124, -139}, {127, -138}, {129, -136}, {131, -134}, {111, -112}};
constexpr Point kSeg11Path[] = {{111, -112}, {104, -116}, {117, -143}, {120, -142}, {122, -141}, {124, -139}, {127, -138}, {129, -136}, {131, -134}};
constexpr FacePiece kSeg11Pieces[] = {{kSeg11Piece1}, {kSeg11Piece2}};
constexpr WallPath kSeg11Paths[] = {{kSeg11Path}};

constexpr Point kSeg12Piece1[] = {{100, -117}, {106, -130}, {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140}, {65, -137}, {55, -133}, {93, -118}};
constexpr Point kSeg12Piece2[] = {{93, -118}, {86, -117}, {55, -133}};
constexpr Point kSeg12Piece3[] = {{86, -117}, {80, -115}, {55, -133}};
constexpr Point kSeg12Piece4[] = {{75, -111}, {80, -115}, {55, -133}};
constexpr Point kSeg12Path[] = {{55, -133}, {75, -111}, {80, -115}, {86, -117}, {93, -118}, {100, -117}, {106, -130}, {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140}, {65, -137}};
constexpr FacePiece kSeg12Pieces[] = {{kSeg12Piece1}, {kSeg12Piece2}, {kSeg12Piece3}, {kSeg12Piece4}};
constexpr WallPath kSeg12Paths[] = {{kSeg12Path}};

constexpr Point kSeg13Piece1[] = {{52, -131}, {46, -128}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}};
constexpr Point kSeg13Path[] = {{52, -131}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}};
constexpr FacePiece kSeg13Pieces[] = {{kSeg13Piece1}};
constexpr WallPath kSeg13Paths[] = {{kSeg13Path}};

constexpr ExtrudedSolid kRingSegments[kRingSegmentCount] = {
    {kSeg1Pieces, kSeg1Paths},
    {kSeg2Pieces, kSeg2Paths},
    {kSeg3Pieces, kSeg3Paths},
    {kSeg4Pieces, kSeg4Paths},
    {kSeg5Pieces, kSeg5Paths},
    {kSeg6Pieces, kSeg6Paths},
    {kSeg7Pieces, kSeg7Paths},
    {kSeg8Pieces, kSeg8Paths},
    {kSeg9Pieces, kSeg9Paths},
    {kSeg10Pieces, kSeg10Paths},
    {kSeg11Pieces, kSeg11Paths},
    {kSeg12Pieces, kSeg12Paths},
    {kSeg13Pieces, kSeg13Paths},
};

}  // namespace

std::span<const ExtrudedSolid, kRingSegmentCount> RingSegments() { return kRingSegments; }

void DrawEmblem(std::int32_t Thickness, GLenum Mode) {
  for (const ExtrudedSolid& Segment : kRingSegments) DrawExtrudedSolid(Segment, Thickness, Mode);
}
