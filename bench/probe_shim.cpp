// The probe, preloaded (LD_PRELOAD) into a program under measurement: it
// wraps glFlush, glBegin, glGetError and XSetErrorHandler, counts what passes through
// them into the file named by QUARVEL_PROBE_FILE, and hands every call on to
// the real library. Without that variable it only passes calls on.
//
// Needs from the caller: a program that reaches these entry points through
// the dynamic linker (not through pointers it looked up itself). Does not:
// change any call's arguments or result, or the order of the program's own
// error handlers.
#include <X11/Xlib.h>
#include <GL/gl.h>
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bench/probe.h"

namespace {

ProbeCounters* Counters = nullptr;

// Whether anything was drawn (a glBegin) since the last flush: the first
// flush after drawing ends the first paint. A flush with nothing drawn
// before it (the program flushes a clear when it first makes its context
// current) is not a paint. GL runs on one thread here.
bool DrawnSinceFlush = false;
bool FirstPaintSeen = false;

// The program's own X error handler as it believes it installed it, and
// Xlib's default, which stands in when the program asks for the default.
XErrorHandler ProgramXHandler = nullptr;
XErrorHandler DefaultXHandler = nullptr;

template <typename F>
F Real(const char* Name) {
  void* Symbol = dlsym(RTLD_NEXT, Name);
  if (Symbol == nullptr) {
    std::fprintf(stderr, "quarvel probe: no %s to wrap\n", Name);
    std::abort();
  }
  return reinterpret_cast<F>(Symbol);
}

[[gnu::constructor]] void MapCounters() {
  const char* Path = std::getenv(kProbeFileVariable);
  if (Path == nullptr || *Path == '\0') return;
  const int Fd = open(Path, O_RDWR | O_CLOEXEC);
  if (Fd < 0) return;
  void* Map = mmap(nullptr, sizeof(ProbeCounters), PROT_READ | PROT_WRITE, MAP_SHARED, Fd, 0);
  close(Fd);
  if (Map != MAP_FAILED) Counters = static_cast<ProbeCounters*>(Map);
}

// A "VmXXX:   1234 kB" line of /proc/self/status; 0 when missing.
void ReadMemory(std::int64_t& HwmKb, std::int64_t& RssKb) {
  HwmKb = RssKb = 0;
  std::FILE* F = std::fopen("/proc/self/status", "re");
  if (F == nullptr) return;
  char Line[256];
  while (std::fgets(Line, sizeof Line, F) != nullptr) {
    long long Kb = 0;
    if (std::sscanf(Line, "VmHWM: %lld", &Kb) == 1) HwmKb = Kb;
    if (std::sscanf(Line, "VmRSS: %lld", &Kb) == 1) RssKb = Kb;
  }
  std::fclose(F);
}

int CountingXHandler(Display* Dpy, XErrorEvent* Event) {
  if (Counters != nullptr) {
    Counters->XErrors.fetch_add(1);
    Counters->LastXErrorCode.store(Event->error_code);
  }
  XErrorHandler Handler = ProgramXHandler != nullptr ? ProgramXHandler : DefaultXHandler;
  return Handler != nullptr ? Handler(Dpy, Event) : 0;
}

}  // namespace

extern "C" {

[[gnu::visibility("default")]] void glFlush() {
  static const auto RealFlush = Real<void (*)()>("glFlush");
  RealFlush();
  const bool EndsPaint = DrawnSinceFlush;
  DrawnSinceFlush = false;
  if (Counters == nullptr) return;
  Counters->Flushes.fetch_add(1);
  if (EndsPaint && !FirstPaintSeen) {
    FirstPaintSeen = true;
    // Time first: the memory reading costs a file read we do not want inside
    // the start-up figure.
    const std::int64_t Now = MonotonicNs();
    std::int64_t Hwm = 0, Rss = 0;
    ReadMemory(Hwm, Rss);
    Counters->FirstFlushHwmKb.store(Hwm);
    Counters->FirstFlushRssKb.store(Rss);
    Counters->FirstFlushNs.store(Now);
  }
}

[[gnu::visibility("default")]] void glBegin(GLenum Mode) {
  static const auto RealBegin = Real<void (*)(GLenum)>("glBegin");
  DrawnSinceFlush = true;
  RealBegin(Mode);
}

[[gnu::visibility("default")]] GLenum glGetError() {
  static const auto RealGetError = Real<GLenum (*)()>("glGetError");
  const GLenum Code = RealGetError();
  if (Counters != nullptr) {
    Counters->GetErrorCalls.fetch_add(1);
    if (Code != GL_NO_ERROR) {
      Counters->GetErrorFailures.fetch_add(1);
      Counters->LastGetErrorFailure.store(Code);
    }
  }
  return Code;
}

[[gnu::visibility("default")]] XErrorHandler XSetErrorHandler(XErrorHandler Handler) {
  static const auto RealSet = Real<XErrorHandler (*)(XErrorHandler)>("XSetErrorHandler");
  if (DefaultXHandler == nullptr) {
    // Asking for the default installs it; the next call hands it back.
    RealSet(nullptr);
    DefaultXHandler = RealSet(CountingXHandler);
  }
  RealSet(CountingXHandler);
  const XErrorHandler Previous = ProgramXHandler != nullptr ? ProgramXHandler : DefaultXHandler;
  ProgramXHandler = Handler;
  return Previous;
}

}  // extern "C"
