// Saving and loading a recorded paint stream. The file is a fixed header and
// the operations as the structure holds them: it is written and read on the
// same machine by the same build, never exchanged.
#include "bench/paint_stream.h"

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr char kMagic[8] = {'Q', 'P', 'S', 'T', 'R', 'M', '1', '\0'};

struct FileCloser {
  void operator()(std::FILE* F) const { std::fclose(F); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

bool Known(GlOpCode Code) {
  return Code >= GlOpCode::ClearColor && Code <= GlOpCode::GetError;
}

}  // namespace

bool SavePaintStream(const std::string& Path, const std::vector<GlOp>& Stream) {
  File F(std::fopen(Path.c_str(), "wb"));
  if (!F) return false;
  const std::uint64_t Count = Stream.size();
  bool Ok = std::fwrite(kMagic, sizeof kMagic, 1, F.get()) == 1 &&
            std::fwrite(&Count, sizeof Count, 1, F.get()) == 1 &&
            (Stream.empty() || std::fwrite(Stream.data(), sizeof(GlOp), Stream.size(), F.get()) == Stream.size());
  std::FILE* Raw = F.release();
  return std::fclose(Raw) == 0 && Ok;
}

bool LoadPaintStream(const std::string& Path, std::vector<GlOp>& Stream, std::string& Error) {
  Stream.clear();
  File F(std::fopen(Path.c_str(), "rb"));
  if (!F) {
    Error = "cannot open " + Path;
    return false;
  }
  char Magic[sizeof kMagic];
  std::uint64_t Count = 0;
  if (std::fread(Magic, sizeof Magic, 1, F.get()) != 1 || std::memcmp(Magic, kMagic, sizeof kMagic) != 0 ||
      std::fread(&Count, sizeof Count, 1, F.get()) != 1) {
    Error = Path + " is not a recorded paint stream";
    return false;
  }
  // A paint is a few thousand calls; anything near this is a damaged count.
  constexpr std::uint64_t kMaxOps = 1u << 24;
  std::vector<GlOp> Ops(Count <= kMaxOps ? Count : 0);
  if (Count > kMaxOps || std::fread(Ops.data(), sizeof(GlOp), Ops.size(), F.get()) != Ops.size() ||
      std::fgetc(F.get()) != EOF) {
    Error = Path + ": the operation count does not match the file's length";
    return false;
  }
  bool Open = false;
  for (std::size_t I = 0; I < Ops.size(); ++I) {
    const GlOpCode Code = Ops[I].Code;
    const char* Fault = nullptr;
    if (!Known(Code)) Fault = "unknown operation";
    else if (Code == GlOpCode::Begin && Open) Fault = "glBegin inside glBegin/glEnd";
    else if (Code == GlOpCode::End && !Open) Fault = "glEnd without glBegin";
    else if (Code == GlOpCode::Vertex3f && !Open) Fault = "glVertex3f outside glBegin/glEnd";
    if (Fault != nullptr) {
      Error = Path + ": operation " + std::to_string(I) + ": " + Fault;
      return false;
    }
    if (Code == GlOpCode::Begin) Open = true;
    if (Code == GlOpCode::End) Open = false;
  }
  if (Open) {
    Error = Path + ": glBegin without glEnd";
    return false;
  }
  Stream = std::move(Ops);
  return true;
}
