// The reading side of the probe's counters file: created zeroed, mapped
// shared, so the probe's stores show here as they happen.
#include <fcntl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include <cstring>

#include "bench/probe.h"

ProbeFile::~ProbeFile() {
  if (Counters_ != nullptr) munmap(Counters_, sizeof(ProbeCounters));
}

bool ProbeFile::Create(const std::string& Path) {
  const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (Fd < 0) return false;
  void* Map = MAP_FAILED;
  if (ftruncate(Fd, sizeof(ProbeCounters)) == 0)
    Map = mmap(nullptr, sizeof(ProbeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  close(Fd);
  if (Map == MAP_FAILED) return false;
  if (Counters_ != nullptr) munmap(Counters_, sizeof(ProbeCounters));
  // A fresh file reads as zeros, which is every counter's start.
  Counters_ = static_cast<ProbeCounters*>(Map);
  Path_ = Path;
  return true;
}

void ProbeFile::Clear() {
  if (Counters_ == nullptr) return;
  ProbeCounters& C = *Counters_;
  for (std::atomic<std::int64_t>* Field :
       {&C.ExecNs, &C.FirstFlushNs, &C.FirstFlushHwmKb, &C.FirstFlushRssKb, &C.Flushes, &C.GetErrorCalls,
        &C.GetErrorFailures, &C.LastGetErrorFailure, &C.XErrors, &C.LastXErrorCode})
    Field->store(0);
}

std::int64_t MonotonicNs() {
  timespec Now{};
  clock_gettime(CLOCK_MONOTONIC, &Now);
  return static_cast<std::int64_t>(Now.tv_sec) * 1000000000 + Now.tv_nsec;
}
