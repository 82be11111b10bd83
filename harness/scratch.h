// Directories for what tests and benchmarks write: a scratch directory that
// goes with its owner, and a fresh one kept afterwards for a person to look
// at. Both through std::filesystem; nothing is handed to a shell.
//
// Needs from the caller: a writable temporary directory ($TMPDIR or /tmp).
#pragma once

#include <string>

class ScratchDirectory {
 public:
  // A new, empty, private directory named Prefix-XXXXXX in the temporary
  // directory. Throws std::runtime_error when it cannot be made.
  explicit ScratchDirectory(const std::string& Prefix);
  ~ScratchDirectory();  // removes it with everything in it
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;

  const std::string& Path() const { return Path_; }

 private:
  std::string Path_;
};

// Path as a new, empty directory, whatever was there before (its parents
// made as needed); it stays after the run.
std::string FreshDirectory(const std::string& Path);
