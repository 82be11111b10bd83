// Exact vertex comparison for the call-stream tests: two vertices are equal
// only when all three floats have the same bit pattern (so +0 and -0 differ
// and a NaN equals only the same NaN), and a mismatch prints values and bits.
// Needs gl_recorder's Vertex; does no recording itself.
#pragma once

#include <bit>
#include <cstdint>
#include <cstdio>
#include <ostream>
#include <vector>

#include "harness/gl_recorder.h"

struct VertexBits {
  std::uint32_t X, Y, Z;
  bool operator==(const VertexBits&) const = default;
};

inline VertexBits Bits(const gl_recorder::Vertex& V) {
  return {std::bit_cast<std::uint32_t>(V.X), std::bit_cast<std::uint32_t>(V.Y),
          std::bit_cast<std::uint32_t>(V.Z)};
}

inline VertexBits Bits(float X, float Y, float Z) { return Bits(gl_recorder::Vertex{X, Y, Z}); }

inline std::vector<VertexBits> Bits(const std::vector<gl_recorder::Vertex>& Vs) {
  std::vector<VertexBits> Out;
  for (const gl_recorder::Vertex& V : Vs) Out.push_back(Bits(V));
  return Out;
}

inline void PrintTo(const VertexBits& V, std::ostream* Os) {
  char Text[160];
  std::snprintf(Text, sizeof Text, "(%.9g, %.9g, %.9g) [%08x %08x %08x]",
                static_cast<double>(std::bit_cast<float>(V.X)),
                static_cast<double>(std::bit_cast<float>(V.Y)),
                static_cast<double>(std::bit_cast<float>(V.Z)), V.X, V.Y, V.Z);
  *Os << Text;
}
