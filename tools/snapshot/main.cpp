// quarvel-snapshot: the logo drawn headless, written as PNG, SVG or PDF. See
// --help.
#include <cstring>
#include <iostream>
#include <new>

#include "platform/process/standard_streams.h"
#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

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
      if (const int Code = WriteToStandardOutput(Options.Help ? SnapshotUsage() : SnapshotVersion())) {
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
