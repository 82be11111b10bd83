// A paint's OpenGL call stream as plain data: recorded once from the scene
// code (against the recording GL), saved to a file, and replayed by a loop of
// raw GL calls. The replay is the limit a paint is measured against: the same
// calls with the same arguments, with none of our code between them.
//
// Needs from the caller: a current context for Replay. Does not: record
// anything itself (see record_paint_stream.cpp), or know any entry point the
// paint does not use.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class GlOpCode : std::uint32_t {
  ClearColor = 1,  // r, g, b, a
  Clear,           // mask (in A[0], as an exact small integer)
  Color3f,         // r, g, b
  Begin,           // mode
  Vertex3f,        // x, y, z
  End,
  GetError,
};

struct GlOp {
  GlOpCode Code;
  float A[4];
};

// Writes the stream; false when the file cannot be written.
bool SavePaintStream(const std::string& Path, const std::vector<GlOp>& Stream);

// Reads a stream SavePaintStream wrote. False, with Error saying why, for a
// missing or damaged file, an unknown operation, or glBegin/glEnd out of
// pairs; Stream is left empty then.
bool LoadPaintStream(const std::string& Path, std::vector<GlOp>& Stream, std::string& Error);

// Issues the stream's calls on the current context, in order. Returns the
// last glGetError code in it (0 when it has none), as a paint does.
unsigned ReplayPaintStream(const std::vector<GlOp>& Stream);
