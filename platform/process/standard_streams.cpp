// See standard_streams.h.
#include "platform/process/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace {

bool WasClosed[3] = {false, false, false};

}  // namespace

void OpenMissingStandardStreams() {
  for (int Fd = 0; Fd <= 2; ++Fd) {
    if (fcntl(Fd, F_GETFD) != -1) continue;
    WasClosed[Fd] = true;
    // The lowest free number: Fd itself, as those below it are open.
    const int Null = open("/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY);
    if (Null >= 0 && Null != Fd) {
      dup2(Null, Fd);
      close(Null);
    }
  }
}

bool StandardStreamWasClosed(int Fd) { return Fd >= 0 && Fd <= 2 && WasClosed[Fd]; }

int WriteToStandardOutput(std::string_view Text) {
  if (StandardStreamWasClosed(STDOUT_FILENO)) return EBADF;
  // A closed pipe should say so (EPIPE), not end the process silently.
  std::signal(SIGPIPE, SIG_IGN);
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    Done += static_cast<std::size_t>(N);
  }
  return 0;
}
