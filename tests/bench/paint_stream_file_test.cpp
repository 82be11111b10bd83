// The recorded paint stream's file: what it keeps, and the damaged files it
// refuses (a damaged stream would make the replay limit measure other work).
//
// Needs: a writable temporary directory. Does not: touch any GL.
#include <gtest/gtest.h>
#include <unistd.h>

#include <bit>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/paint_stream.h"
#include "harness/scratch.h"

namespace {

// Passes lists of GL operations through SavePaintStream and LoadPaintStream in a scratch
// directory, then gives the loader streams it must refuse. Calls out of order are written with the
// saver itself, which takes them unchecked; broken headers and lengths come from editing the bytes
// of a good file. The loader's refusals are judged by its false result and a fragment of the error
// text. GoogleTest builds a new fixture, and so a new ScratchDirectory, for each test, while the
// cases within one test overwrite the same file.
class PaintStreamFile : public ::testing::Test {
 protected:
  std::string File(const std::string& Name) const { return Dir_.Path() + "/" + Name; }

 private:
  ScratchDirectory Dir_{"paint-stream-test"};
};

// Arguments not given become zero, so all four can be compared after loading, even for operations
// that take none.
GlOp Op(GlOpCode Code, float A0 = 0, float A1 = 0, float A2 = 0, float A3 = 0) {
  return GlOp{Code, {A0, A1, A2, A3}};
}

TEST_F(PaintStreamFile, KeepsEveryOperationBitForBit) {
  const std::vector<GlOp> Written = {
      Op(GlOpCode::ClearColor, 1, 1, 1, 0), Op(GlOpCode::Clear, 16384), Op(GlOpCode::Color3f, 1, 0, 0),
      Op(GlOpCode::Begin, 9),               Op(GlOpCode::Vertex3f, -0.0f, 1e-30f, -91.75f),
      Op(GlOpCode::Vertex3f, 176, -91, 20), Op(GlOpCode::End),
      Op(GlOpCode::GetError)};
  ASSERT_TRUE(SavePaintStream(File("s"), Written));
  std::vector<GlOp> Read;
  std::string Error;
  ASSERT_TRUE(LoadPaintStream(File("s"), Read, Error)) << Error;
  // Must stop the test on a mismatch: the loop runs to Read.size() and indexes Written with it.
  ASSERT_EQ(Read.size(), Written.size());
  for (std::size_t I = 0; I < Read.size(); ++I) {
    EXPECT_EQ(Read[I].Code, Written[I].Code) << I;
    // Compares bits because -0.0f == 0.0f is true for floats, so a lost sign would pass an
    // ordinary comparison.
    for (int A = 0; A < 4; ++A)
      EXPECT_EQ(std::bit_cast<std::uint32_t>(Read[I].A[A]), std::bit_cast<std::uint32_t>(Written[I].A[A]))
          << "operation " << I << " argument " << A;
  }
}

TEST_F(PaintStreamFile, RefusesStreamsWithCallsOutOfOrder) {
  struct Case {
    const char* Name;
    std::vector<GlOp> Ops;
    const char* Says;
  };
  const GlOp Begin = Op(GlOpCode::Begin, 9), End = Op(GlOpCode::End), Vertex = Op(GlOpCode::Vertex3f, 1, 2, 3);
  // The operation numbers in the messages count from zero: Begin, End, End fails at operation 2. A
  // Begin left open is only known at the end of the stream, so its message carries no number.
  const Case Cases[] = {
      {"unknown operation", {Begin, Op(static_cast<GlOpCode>(99)), End}, "operation 1: unknown operation"},
      {"operation code zero", {Op(static_cast<GlOpCode>(0))}, "operation 0: unknown operation"},
      {"begin inside begin", {Begin, Begin, End, End}, "operation 1: glBegin inside glBegin/glEnd"},
      {"end without begin", {Begin, End, End}, "operation 2: glEnd without glBegin"},
      {"vertex outside", {Vertex}, "operation 0: glVertex3f outside glBegin/glEnd"},
      {"begin never ended", {Begin, Vertex}, "glBegin without glEnd"},
  };
  for (const Case& C : Cases) {
    ASSERT_TRUE(SavePaintStream(File("s"), C.Ops));
    // Starts non-empty so that the check below proves a refused load empties the caller's list.
    std::vector<GlOp> Read = {Begin};
    std::string Error;
    EXPECT_FALSE(LoadPaintStream(File("s"), Read, Error)) << C.Name;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << C.Name << ": " << Error;
    EXPECT_TRUE(Read.empty()) << C.Name;
  }
}

TEST_F(PaintStreamFile, RefusesFilesThatAreNotWholeStreams) {
  const std::vector<GlOp> Two = {Op(GlOpCode::Clear, 16384), Op(GlOpCode::GetError)};
  ASSERT_TRUE(SavePaintStream(File("good"), Two));
  std::ifstream In(File("good"), std::ios::binary);
  const std::string Good((std::istreambuf_iterator<char>(In)), std::istreambuf_iterator<char>());
  // Fixes the layout the edits below rely on: a 16-byte header, then the operations as raw GlOp
  // records.
  ASSERT_EQ(Good.size(), 16 + 2 * sizeof(GlOp));

  struct Case {
    const char* Name;
    std::string Bytes;
    const char* Says;
  };
  std::string OtherMagic = Good;
  OtherMagic[0] = 'X';
  std::string CountTooLarge = Good;
  CountTooLarge[8] = 3;
  // Byte 15 is the count's top byte, so the count becomes 2^62 + 2. Multiplied by a record size
  // divisible by four, that wraps in 64 bits to the size of two records, which would match the
  // file's real length.
  std::string HugeCount = Good;
  HugeCount[15] = 0x40;
  const Case Cases[] = {
      {"empty file", "", "not a recorded paint stream"},
      {"other magic", OtherMagic, "not a recorded paint stream"},
      {"header cut short", Good.substr(0, 12), "not a recorded paint stream"},
      {"last operation cut short", Good.substr(0, Good.size() - 1), "does not match the file's length"},
      {"count larger than the operations", CountTooLarge, "does not match the file's length"},
      {"bytes after the last operation", Good + "x", "does not match the file's length"},
      {"absurd count", HugeCount, "does not match the file's length"},
  };
  for (const Case& C : Cases) {
    // The temporary stream closes at the end of this statement, so the bytes are in the file
    // before the load opens it.
    std::ofstream(File("bad"), std::ios::binary | std::ios::trunc) << C.Bytes;
    std::vector<GlOp> Read;
    std::string Error;
    EXPECT_FALSE(LoadPaintStream(File("bad"), Read, Error)) << C.Name;
    EXPECT_NE(Error.find(C.Says), std::string::npos) << C.Name << ": " << Error;
  }

  std::vector<GlOp> Read;
  std::string Error;
  EXPECT_FALSE(LoadPaintStream(File("missing"), Read, Error));
  EXPECT_NE(Error.find("cannot open"), std::string::npos) << Error;
  EXPECT_FALSE(SavePaintStream(File("no-such-dir/s"), Two));
}

}  // namespace
