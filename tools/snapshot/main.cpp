// quarvel-snapshot: the logo drawn headless, written as PNG, SVG or PDF. See
// --help.
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <new>

#include "platform/process/standard_streams.h"
#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

namespace {

// The help text straight to descriptor 1, so a full or closed standard
// output is noticed and named.
bool WriteAll(const std::string& Text, int& Code) {
  if (StandardStreamWasClosed(STDOUT_FILENO)) {
    Code = EBADF;
    return false;
  }
  std::size_t Done = 0;
  while (Done < Text.size()) {
    const ssize_t N = write(STDOUT_FILENO, Text.data() + Done, Text.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      Code = errno;
      return false;
    }
    Done += static_cast<std::size_t>(N);
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Before the output file is opened: a closed descriptor 2 would become the
  // picture's, and whatever the libraries print to stderr would land in it.
  OpenMissingStandardStreams();
  try {
    SnapshotOptions Options;
    std::string Error;
    if (!ParseSnapshotArgs({argv + 1, static_cast<std::size_t>(argc - 1)}, Options, Error)) {
      std::cerr << "quarvel-snapshot: " << Error << "\n";
      return 2;
    }
    if (Options.Help || Options.Version) {
      // A closed pipe should say so, not end the process silently.
      std::signal(SIGPIPE, SIG_IGN);
      int Code = 0;
      if (!WriteAll(Options.Help ? SnapshotUsage() : SnapshotVersion(), Code)) {
        std::cerr << "quarvel-snapshot: cannot write the " << (Options.Help ? "help text" : "version") << ": "
                  << std::strerror(Code) << "\n";
        return 1;
      }
      return 0;
    }
    return RunSnapshot(Options, PaintScene, std::cerr);
  } catch (const std::bad_alloc&) {
    std::cerr << "quarvel-snapshot: out of memory\n";
    return 1;
  }
}
