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

// Left, just below the horizontal; the 5-unit gap above it is level.
// The gap to segment 13 is about 4.5: the outer corner has to stay
// within 200 degrees at y = -114.
constexpr Point kSeg1Piece1[] = {{68, -98}, {33, -114}, {23, -104}, {23, -95}, {67, -95}};
constexpr Point kSeg1Path[] = {{68, -98}, {33, -114}, {23, -104}, {23, -95}, {67, -95}};
constexpr FacePiece kSeg1Pieces[] = {{kSeg1Piece1}};
constexpr WallPath kSeg1Paths[] = {{kSeg1Path}};

// Left, just above the horizontal.
constexpr Point kSeg2Piece1[] = {{67, -90}, {19, -90}, {19, -78}, {20, -70}, {21, -64}, {67, -85}};
constexpr Point kSeg2Path[] = {{67, -90}, {19, -90}, {19, -78}, {20, -70}, {21, -64}, {67, -85}};
constexpr FacePiece kSeg2Pieces[] = {{kSeg2Piece1}};
constexpr WallPath kSeg2Paths[] = {{kSeg2Path}};

// Upper left.
constexpr Point kSeg3Piece1[] = {{68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {70, -77}};
constexpr Point kSeg3Piece2[] = {{70, -77}, {72, -75}, {34, -37}};
constexpr Point kSeg3Path[] = {
    {68, -81}, {21, -60}, {24, -52}, {28, -44}, {34, -37}, {72, -75}, {70, -77}};
constexpr FacePiece kSeg3Pieces[] = {{kSeg3Piece1}, {kSeg3Piece2}};
constexpr WallPath kSeg3Paths[] = {{kSeg3Path}};

// Upper left. The gap to segment 3 widens from 4.2 at the opening to
// about 5 at the rim: its outer corner has to stay within 133.5 degrees.
// Cut from the inward middle of the inner end to the outer corner.
constexpr Point kSeg4Piece1[] = {{76, -73}, {37, -33}, {43, -27}, {51, -21}, {59, -16}, {78, -70}};
constexpr Point kSeg4Piece2[] = {{78, -70}, {81, -69}, {59, -16}};
constexpr Point kSeg4Path[] = {
    {76, -73}, {37, -33}, {43, -27}, {51, -21}, {59, -16}, {81, -69}, {78, -70}};
constexpr FacePiece kSeg4Pieces[] = {{kSeg4Piece1}, {kSeg4Piece2}};
constexpr WallPath kSeg4Paths[] = {{kSeg4Path}};

// Top, left of the 6-unit gap at x = 90..96.
constexpr Point kSeg5Piece1[] = {{85, -67}, {63, -14}, {72, -10}, {81, -8}, {90, -8}, {90, -67}};
constexpr Point kSeg5Path[] = {{85, -67}, {63, -14}, {72, -10}, {81, -8}, {90, -8}, {90, -67}};
constexpr FacePiece kSeg5Pieces[] = {{kSeg5Piece1}};
constexpr WallPath kSeg5Paths[] = {{kSeg5Path}};

// Top, right of the 6-unit gap. Bent around the first cylinder; cut
// from the inward middle of the inner end to the bend.
constexpr Point kSeg6Piece1[] = {{117, -18}, {98, -66}, {96, -66}, {96, -8}, {104, -8}, {116, -11}};
constexpr Point kSeg6Piece2[] = {{98, -66}, {100, -68}, {120, -21}, {117, -18}};
constexpr Point kSeg6Path[] = {
    {96, -66}, {96, -8}, {104, -8}, {116, -11}, {117, -18}, {120, -21}, {100, -68}, {98, -66}};
constexpr FacePiece kSeg6Pieces[] = {{kSeg6Piece1}, {kSeg6Piece2}};
constexpr WallPath kSeg6Paths[] = {{kSeg6Path}};

// Upper right. Bent around the first cylinder; cut as segment 6.
constexpr Point kSeg7Piece1[] = {
    {130, -23}, {134, -19}, {138, -22}, {142, -26}, {146, -30}, {149, -34}, {109, -72}, {107, -70}};
constexpr Point kSeg7Piece2[] = {{107, -70}, {104, -69}, {124, -23}, {130, -23}};
constexpr Point kSeg7Path[] = {
    {104, -69}, {124, -23}, {130, -23}, {134, -19}, {138, -22}, {142, -26}, {146, -30}, {149, -34},
    {109, -72}, {107, -70}};
constexpr FacePiece kSeg7Pieces[] = {{kSeg7Piece1}, {kSeg7Piece2}};
constexpr WallPath kSeg7Paths[] = {{kSeg7Path}};

// Upper right; cut as segment 4.
constexpr Point kSeg8Piece1[] = {
    {112, -74}, {152, -36}, {158, -45}, {161, -53}, {164, -62}, {114, -77}};
constexpr Point kSeg8Piece2[] = {{114, -77}, {115, -80}, {164, -62}};
constexpr Point kSeg8Path[] = {
    {112, -74}, {152, -36}, {158, -45}, {161, -53}, {164, -62}, {115, -80}, {114, -77}};
constexpr FacePiece kSeg8Pieces[] = {{kSeg8Piece1}, {kSeg8Piece2}};
constexpr WallPath kSeg8Paths[] = {{kSeg8Path}};

// Right, above the 5-unit level gap. Bent around the second cylinder;
// cut from the inward middle of the inner end to the bend.
constexpr Point kSeg9Piece1[] = {
    {168, -86}, {118, -86}, {117, -83}, {166, -65}, {168, -68}, {170, -73}, {171, -77}, {172, -82}};
constexpr Point kSeg9Piece2[] = {{118, -86}, {168, -86}, {167, -90}, {118, -90}};
constexpr Point kSeg9Path[] = {
    {117, -83}, {166, -65}, {168, -68}, {170, -73}, {171, -77}, {172, -82}, {168, -86}, {167, -90},
    {118, -90}, {118, -86}};
constexpr FacePiece kSeg9Pieces[] = {{kSeg9Piece1}, {kSeg9Piece2}};
constexpr WallPath kSeg9Paths[] = {{kSeg9Path}};

// Right, below the level gap. Its corner beside the second cylinder is
// cut off straight. Cut from the inward middle of the inner end to the
// rim; the first piece closes on its own first point, and the wall path
// runs straight past (150, -123), which sits 0.24 off the rim line.
constexpr Point kSeg10Piece1[] = {
    {117, -102}, {118, -95}, {168, -95}, {170, -99}, {171, -103}, {165, -111}, {117, -102}};
constexpr Point kSeg10Piece2[] = {
    {165, -111}, {155, -120}, {150, -123}, {144, -126}, {131, -128}, {112, -108}, {117, -102}};
constexpr Point kSeg10Path[] = {
    {118, -95}, {168, -95}, {170, -99}, {171, -103}, {165, -111}, {155, -120}, {144, -126},
    {131, -128}, {112, -108}, {117, -102}};
constexpr FacePiece kSeg10Pieces[] = {{kSeg10Piece1}, {kSeg10Piece2}};
constexpr WallPath kSeg10Paths[] = {{kSeg10Path}};

// Bottom right, the narrow one. Bent around the third cylinder; cut
// from the bend to the inner end.
constexpr Point kSeg11Piece1[] = {
    {110, -112}, {127, -130}, {126, -132}, {123, -133}, {119, -133}, {116, -130}};
constexpr Point kSeg11Piece2[] = {{116, -130}, {110, -128}, {104, -115}, {107, -113}, {110, -112}};
constexpr Point kSeg11Path[] = {
    {110, -112}, {127, -130}, {126, -132}, {123, -133}, {119, -133}, {116, -130}, {110, -128},
    {104, -115}, {107, -113}};
constexpr FacePiece kSeg11Pieces[] = {{kSeg11Piece1}, {kSeg11Piece2}};
constexpr WallPath kSeg11Paths[] = {{kSeg11Path}};

// Bottom. Its large piece bends inward where it wraps the third
// cylinder; a fan of three chords from (55, -133) cuts the inner end.
constexpr Point kSeg12Piece1[] = {
    {100, -117}, {106, -130}, {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140},
    {65, -137}, {55, -133}, {93, -118}};
constexpr Point kSeg12Piece2[] = {{93, -118}, {86, -117}, {55, -133}};
constexpr Point kSeg12Piece3[] = {{86, -117}, {80, -115}, {55, -133}};
constexpr Point kSeg12Piece4[] = {{75, -111}, {80, -115}, {55, -133}};
constexpr Point kSeg12Path[] = {
    {55, -133}, {75, -111}, {80, -115}, {86, -117}, {93, -118}, {100, -117}, {106, -130},
    {103, -132}, {101, -135}, {100, -140}, {89, -142}, {76, -140}, {65, -137}};
constexpr FacePiece kSeg12Pieces[] = {
    {kSeg12Piece1}, {kSeg12Piece2}, {kSeg12Piece3}, {kSeg12Piece4}};
constexpr WallPath kSeg12Paths[] = {{kSeg12Path}};

// Lower left. The wall path leaves out (46, -128).
constexpr Point kSeg13Piece1[] = {
    {52, -131}, {46, -128}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}};
constexpr Point kSeg13Path[] = {
    {52, -131}, {41, -125}, {35, -118}, {68, -103}, {72, -107}, {72, -109}};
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
