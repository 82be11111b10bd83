// quarvel-paint-bench: the cost of one paint on an offscreen Mesa context
// (PaintScene then glFinish, at the window's client size without a window
// manager), against the limit: the same call stream, recorded once, replayed
// by a bare loop of GL calls on the same context in the same run.
//
// Needs: Mesa's surfaceless EGL and the stream record-paint-stream wrote
// (--stream=FILE, by default the one the build made). Does not: touch X, or
// say anything about the window's own flush to the screen.
#include <GL/gl.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "bench/paint_stream.h"
#include "harness/options.h"
#include "harness/statistics.h"
#include "offscreen/egl_context.h"
#include "render/scene.h"

namespace {

constexpr int kWidth = 200;
constexpr int kHeight = 224;

using Clock = std::chrono::steady_clock;

void Paint() {
  benchmark::DoNotOptimize(PaintScene());
  glFinish();
}

void Replay(const std::vector<GlOp>& Stream) {
  benchmark::DoNotOptimize(ReplayPaintStream(Stream));
  glFinish();
}

// Both in one loop, alternating which goes first, so that whatever else the
// machine is doing falls on both alike. Reports the medians, their ratio and
// its 95 % bootstrap interval over the pairs of one iteration.
void PaintAgainstReplay(benchmark::State& State, const std::vector<GlOp>& Stream) {
  // Kept aside before the loop, so that nothing allocates while it is timed.
  constexpr std::size_t kMaxSamples = 1 << 16;
  std::vector<double> PaintNs, ReplayNs;
  PaintNs.reserve(kMaxSamples);
  ReplayNs.reserve(kMaxSamples);
  bool PaintFirst = true;
  for (auto _ : State) {
    for (int Turn = 0; Turn < 2; ++Turn) {
      const bool DoPaint = (Turn == 0) == PaintFirst;
      const auto Start = Clock::now();
      if (DoPaint) Paint();
      else Replay(Stream);
      const double Ns = std::chrono::duration<double, std::nano>(Clock::now() - Start).count();
      std::vector<double>& Samples = DoPaint ? PaintNs : ReplayNs;
      if (Samples.size() < kMaxSamples) Samples.push_back(Ns);
    }
    PaintFirst = !PaintFirst;
  }
  const double Paint = Median(PaintNs);
  const double Limit = Median(ReplayNs);
  State.counters["paint_us"] = Paint / 1000;
  State.counters["replay_us"] = Limit / 1000;
  State.counters["ratio"] = Limit > 0 ? Paint / Limit : 0;
  if (!PaintNs.empty() && PaintNs.size() == ReplayNs.size()) {
    const Interval Spread = MedianRatioInterval(PaintNs, ReplayNs, {.Resamples = 2000, .Level = 0.95, .Seed = 1});
    State.counters["ratio_low"] = Spread.Low;
    State.counters["ratio_high"] = Spread.High;
  }
}

// The limit has to be the same work: both must leave the same picture.
bool SamePicture(OffscreenContext& Context, const std::vector<GlOp>& Stream) {
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  Paint();
  const RgbImage Painted = Context.ReadPixels();
  glClearColor(0, 0, 1, 0);
  glClear(GL_COLOR_BUFFER_BIT);
  Replay(Stream);
  const RgbImage Replayed = Context.ReadPixels();
  return Painted.Rgb == Replayed.Rgb && glGetError() == GL_NO_ERROR;
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  std::string StreamPath = QUARVEL_PAINT_STREAM;
  if (!TakeOptions(argc, argv, {TextOption("--stream", StreamPath)})) {
    std::fprintf(stderr, "usage: quarvel-paint-bench [benchmark options] [--stream=FILE]\n");
    return 2;
  }

  std::vector<GlOp> Stream;
  std::string Error;
  if (!LoadPaintStream(StreamPath, Stream, Error)) {
    std::fprintf(stderr, "quarvel-paint-bench: %s\n", Error.c_str());
    return 1;
  }
  OffscreenContext Context;
  if (!Context.Create(kWidth, kHeight)) {
    std::fprintf(stderr, "quarvel-paint-bench: %s\n", Context.Error().c_str());
    return 1;
  }
  LoadSceneTransform();
  if (!SamePicture(Context, Stream)) {
    std::fprintf(stderr, "quarvel-paint-bench: the replayed stream does not draw what the paint draws\n");
    return 1;
  }

  benchmark::AddCustomContext("gl_renderer", reinterpret_cast<const char*>(glGetString(GL_RENDERER)));
  benchmark::AddCustomContext("gl_version", reinterpret_cast<const char*>(glGetString(GL_VERSION)));
  benchmark::AddCustomContext("paint_stream_calls", std::to_string(Stream.size()));
  // llvmpipe rasterizes on threads of its own: the calling thread's CPU time
  // says little, so iterations are counted and timed on the wall clock.
  benchmark::RegisterBenchmark("Paint/PaintScene", [](benchmark::State& State) {
    for (auto _ : State) Paint();
  })->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark("Paint/Replay", [&Stream](benchmark::State& State) {
    for (auto _ : State) Replay(Stream);
  })->Unit(benchmark::kMicrosecond)->UseRealTime();
  benchmark::RegisterBenchmark("Paint/PaintAgainstReplay", [&Stream](benchmark::State& State) {
    PaintAgainstReplay(State, Stream);
  })->Unit(benchmark::kMicrosecond)->UseRealTime()->MinTime(5.0);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
