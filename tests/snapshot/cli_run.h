// Running quarvel-snapshot and the real renderers as a user does, for the
// snapshot and export tests: a scratch directory per test, and a child
// process with chosen arguments, environment, standard output and limits.
//
// Needs from the caller: absolute program paths. Does not: search PATH for
// anything but programs named without a slash, or time anything.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// A fresh, empty directory for one test, removed afterwards.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const fs::path& Path() const { return Path_; }
  fs::path operator/(const std::string& Name) const { return Path_ / Name; }
  // Every entry but the captured .out and .err, names only, sorted.
  std::vector<std::string> Names() const;

 private:
  fs::path Path_;
};

struct RunSpec {
  std::vector<std::string> Argv;  // Argv[0] is the program
  std::vector<std::string> Env;   // NAME=VALUE added to ours
  // Standard output: captured into Dir/.out unless a file is named here
  // (opened for writing, not created) or it is closed.
  std::optional<fs::path> StdoutTo;
  bool StdoutClosed = false;
  bool StdoutBrokenPipe = false;  // a pipe whose reading end is already closed
  std::optional<unsigned long> FileSizeLimit;     // RLIMIT_FSIZE, bytes
  std::optional<unsigned long> AddressSpaceLimit;  // RLIMIT_AS, bytes
};

struct Outcome {
  int Status = -1;  // exit status, or -1 when it did not exit normally
  int Signal = 0;   // the signal that ended it, or 0
  std::string Out;
  std::string Err;
};

// A started child; Wait collects it. Runs in Dir.
class Child {
 public:
  Child(const ScratchDir& Dir, RunSpec Spec);
  ~Child();
  pid_t Pid() const { return Pid_; }
  Outcome Wait();

 private:
  const ScratchDir& Dir_;
  fs::path Out_, Err_;
  pid_t Pid_ = -1;
  bool Waited_ = false;
};

Outcome RunChild(const ScratchDir& Dir, RunSpec Spec);

// quarvel-snapshot (QUARVEL_SNAPSHOT) with these arguments.
Outcome RunSnapshotCli(const ScratchDir& Dir, std::vector<std::string> Args, std::vector<std::string> Env = {});

std::string Slurp(const fs::path& Path);
std::size_t Lines(const std::string& Text);
