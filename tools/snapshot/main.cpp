// quarvel-snapshot: the logo drawn headless, written as a PNG. See --help.
#include <iostream>

#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

int main(int argc, char** argv) {
  SnapshotOptions Options;
  std::string Error;
  if (!ParseSnapshotArgs({argv + 1, static_cast<std::size_t>(argc - 1)}, Options, Error)) {
    std::cerr << "quarvel-snapshot: " << Error << "\n";
    return 2;
  }
  if (Options.Help) {
    std::cout << SnapshotUsage();
    return 0;
  }
  return RunSnapshot(Options, PaintScene, std::cerr);
}
