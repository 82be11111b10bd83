// record-paint-stream FILE: runs one paint of the scene against the recording
// GL and saves its call stream for the replay benchmark. Fails on any call
// the stream format does not carry, so a new kind of call in the paint cannot
// silently drop out of the limit it is measured against.
#include <cstdio>
#include <string>
#include <vector>

#include "bench/paint_stream.h"
#include "harness/gl_recorder.h"
#include "render/scene.h"

namespace {

struct Known {
  const char* Name;
  GlOpCode Code;
  std::size_t Args;
};

constexpr Known kKnown[] = {
    {"glClearColor", GlOpCode::ClearColor, 4}, {"glClear", GlOpCode::Clear, 1},
    {"glColor3f", GlOpCode::Color3f, 3},       {"glBegin", GlOpCode::Begin, 1},
    {"glVertex3f", GlOpCode::Vertex3f, 3},     {"glEnd", GlOpCode::End, 0},
    {"glGetError", GlOpCode::GetError, 0},
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: record-paint-stream FILE\n");
    return 2;
  }
  gl_recorder::Reset();
  PaintScene();
  std::vector<GlOp> Stream;
  for (const gl_recorder::Call& Call : gl_recorder::Calls()) {
    const Known* Match = nullptr;
    for (const Known& K : kKnown)
      if (Call.Name == K.Name && Call.Args.size() == K.Args) Match = &K;
    if (Match == nullptr) {
      std::fprintf(stderr, "record-paint-stream: the paint calls %s, which the stream cannot carry\n",
                   Call.Name.c_str());
      return 1;
    }
    GlOp Op{Match->Code, {0, 0, 0, 0}};
    // The recorder widened each float to double exactly; narrowing is exact.
    for (std::size_t I = 0; I < Call.Args.size(); ++I) Op.A[I] = static_cast<float>(Call.Args[I]);
    Stream.push_back(Op);
  }
  if (!SavePaintStream(argv[1], Stream)) {
    std::fprintf(stderr, "record-paint-stream: cannot write %s\n", argv[1]);
    return 1;
  }
  std::string Error;
  std::vector<GlOp> Check;
  if (!LoadPaintStream(argv[1], Check, Error)) {
    std::fprintf(stderr, "record-paint-stream: %s\n", Error.c_str());
    return 1;
  }
  return 0;
}
