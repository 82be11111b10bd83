// Running quarvel-snapshot and the real renderers as a user does, for the
// snapshot and export tests, on the harness: a scratch directory per test
// (harness/scratch.h) and a child process (harness/process.h) run in it.
//
// Needs from the caller: programs as paths or names in PATH. Does not:
// time anything; limits go through prlimit(1) in front of the command.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "harness/process.h"
#include "harness/scratch.h"

namespace fs = std::filesystem;

// A scratch directory with the few things these tests ask of it.
class ScratchDir {
 public:
  ScratchDir() : Dir_("quarvel-snapshot-test"), Path_(Dir_.Path()) {}
  const fs::path& Path() const { return Path_; }
  fs::path operator/(const std::string& Name) const { return Path_ / Name; }
  // Every entry, names only, sorted.
  std::vector<std::string> Names() const;

 private:
  ScratchDirectory Dir_;
  fs::path Path_;
};

struct Outcome {
  int Status = -1;  // exit status; 128 + the signal when one ended it
  std::string Out;
  std::string Err;
};

// The harness's options for a child run in Dir; the Mesa leak that
// LeakSanitizer would report after feedback mode is suppressed there (see
// mesa_lsan.supp; no effect without LeakSanitizer).
harness::Process::Options InDir(const ScratchDir& Dir);

// Runs Argv to its end (at most five minutes).
Outcome RunChild(const std::vector<std::string>& Argv, const harness::Process::Options& Settings);

// quarvel-snapshot (QUARVEL_SNAPSHOT) with these arguments, in Dir.
Outcome RunSnapshotCli(const ScratchDir& Dir, std::vector<std::string> Args);

// Argv behind prlimit(1) with one resource limit, e.g. "--fsize=51200".
std::vector<std::string> Limited(const std::string& Limit, std::vector<std::string> Argv);

std::string Slurp(const fs::path& Path);
std::size_t Lines(const std::string& Text);
