// See standard_streams.h.
#include "platform/framework/standard_streams.h"

#include <fcntl.h>
#include <unistd.h>

void OpenMissingStandardStreams() {
  for (int Fd = 0; Fd <= 2; ++Fd) {
    if (fcntl(Fd, F_GETFD) != -1) continue;
    // The lowest free number: Fd itself, as those below it are open.
    const int Null = open("/dev/null", Fd == 0 ? O_RDONLY : O_WRONLY);
    if (Null >= 0 && Null != Fd) {
      dup2(Null, Fd);
      close(Null);
    }
  }
}
