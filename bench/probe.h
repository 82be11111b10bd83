// What the probe (the LD_PRELOAD library built from probe_shim.cpp) reports
// about a program it is loaded into, through a small file both sides map:
// when the program's first paint ended (the first glFlush after a glBegin)
// and its peak memory then, how
// many flushes (paints) and glGetError calls it made and how many of those
// returned an error, and how many X errors reached its error handler.
//
// Needs from the caller: QUARVEL_PROBE_FILE naming the file in the program's
// environment, and the file created with ProbeFile::Create beforehand.
// Does not: change what the program does; every wrapped call goes on to the
// real one.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

inline constexpr const char* kProbeFileVariable = "QUARVEL_PROBE_FILE";

struct ProbeCounters {
  // CLOCK_MONOTONIC nanoseconds. ExecNs is written by whoever starts the
  // program, just before it spawns it; FirstFlushNs by the probe when the
  // first glFlush that follows drawing (a glBegin since the flush before)
  // has returned (0 until then), after the two memory figures below.
  std::atomic<std::int64_t> ExecNs;
  std::atomic<std::int64_t> FirstFlushNs;
  std::atomic<std::int64_t> FirstFlushHwmKb;  // VmHWM at the first flush
  std::atomic<std::int64_t> FirstFlushRssKb;  // VmRSS at the first flush
  std::atomic<std::int64_t> Flushes;
  std::atomic<std::int64_t> GetErrorCalls;
  std::atomic<std::int64_t> GetErrorFailures;  // calls that returned non-zero
  std::atomic<std::int64_t> LastGetErrorFailure;
  std::atomic<std::int64_t> XErrors;
  std::atomic<std::int64_t> LastXErrorCode;
};

static_assert(std::atomic<std::int64_t>::is_always_lock_free, "the counters are shared between processes");

// The reading side: a zeroed counters file, mapped.
class ProbeFile {
 public:
  ProbeFile() = default;
  ~ProbeFile();
  ProbeFile(const ProbeFile&) = delete;
  ProbeFile& operator=(const ProbeFile&) = delete;

  // Creates (or empties) the file at Path and maps it. False when it cannot.
  bool Create(const std::string& Path);
  // Zeroes every counter, for the next program.
  void Clear();

  const std::string& Path() const { return Path_; }
  ProbeCounters& Counters() const { return *Counters_; }

 private:
  std::string Path_;
  ProbeCounters* Counters_ = nullptr;
};

// CLOCK_MONOTONIC now, in nanoseconds.
std::int64_t MonotonicNs();
