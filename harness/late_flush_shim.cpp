// A preloaded library that lands a program's pictures late: each glFlush
// waits a random time of up to QUARVEL_LATE_FLUSH_US microseconds (30000
// when unset) before it sends the picture to the server. A compositing
// manager that loses a paint arriving at the wrong moment of its own frame
// (mutter: frame_sync.h in platform/x11) then meets that moment often
// enough to be counted in a few hundred starts rather than thousands.
//
// Needs from the caller: LD_PRELOAD of this library. Does not: change what
// is drawn, or any other call.
#include <GL/gl.h>
#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <random>

extern "C" void glFlush() {
  using Flush = void (*)();
  static const auto Real = reinterpret_cast<Flush>(dlsym(RTLD_NEXT, "glFlush"));
  static const long Longest = [] {
    const char* Text = std::getenv("QUARVEL_LATE_FLUSH_US");
    const long Value = Text != nullptr ? std::strtol(Text, nullptr, 10) : 30000;
    return Value > 0 ? Value : 1;
  }();
  static std::minstd_rand Random(static_cast<unsigned>(
      std::chrono::steady_clock::now().time_since_epoch().count() ^ getpid()));
  usleep(static_cast<useconds_t>(std::uniform_int_distribution<long>(0, Longest - 1)(Random)));
  if (Real != nullptr) Real();
}
