// A preloaded library that holds the program still in the middle of writing
// its picture: after the first write(2) into a regular file under the
// directory named by QUARVEL_STOP_WRITING_IN has gone through, the process
// stops itself (SIGSTOP), so that a test can send a signal at that known
// point however fast or slow the machine is, without a picture large enough
// to make the write take a while.
//
// Needs from the caller: LD_PRELOAD of this library and
// QUARVEL_STOP_WRITING_IN set to the directory. Does not: change what any
// write does, or stop more than once.
#include <dlfcn.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool Stopped = false;

// Whether Fd is a regular file whose name (as /proc shows it, "Dir/#N
// (deleted)" for an unnamed one) lies under Dir.
bool InDirectory(int Fd, const char* Dir) {
  struct stat Info {};
  if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode)) return false;
  char Link[64];
  std::snprintf(Link, sizeof Link, "/proc/self/fd/%d", Fd);
  char Target[4096];
  const ssize_t Length = readlink(Link, Target, sizeof Target - 1);
  if (Length <= 0) return false;
  Target[Length] = '\0';
  const std::size_t DirLength = std::strlen(Dir);
  return std::strncmp(Target, Dir, DirLength) == 0 && Target[DirLength] == '/';
}

}  // namespace

extern "C" ssize_t write(int Fd, const void* Data, size_t Size) {
  using WriteFunction = ssize_t (*)(int, const void*, size_t);
  static const WriteFunction Real = reinterpret_cast<WriteFunction>(dlsym(RTLD_NEXT, "write"));
  const ssize_t Written = Real(Fd, Data, Size);
  if (!Stopped && Written > 0) {
    const char* Dir = std::getenv("QUARVEL_STOP_WRITING_IN");
    if (Dir != nullptr && InDirectory(Fd, Dir)) {
      Stopped = true;
      raise(SIGSTOP);
    }
  }
  return Written;
}
