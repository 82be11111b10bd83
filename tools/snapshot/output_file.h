// OutputFile: where quarvel-snapshot's bytes go, opened before anything is
// rendered, so an unwritable target fails at once and cheaply.
//
// - A regular file, or a name that does not exist yet: the bytes go to a new
//   temporary file in the target's directory (the real target's, through a
//   symbolic link), which is flushed to disk and renamed over the target only
//   once complete. Whatever was there stays untouched until then; two runs
//   at once each leave a whole file, the later one winning.
// - Anything else (a device, a FIFO, a socket, "-" for standard output, any
//   name under /dev or /proc such as /dev/stdout): the bytes go straight in,
//   and nothing is ever removed or replaced.
//
// The temporary file is removed on every failure, when the object is
// destroyed without Commit, and on SIGINT, SIGTERM or SIGHUP (which then end
// the process as they would have). SIGPIPE and SIGXFSZ are ignored from Open
// on, so a closed pipe or a file size limit shows as a write error with its
// cause rather than a silent death.
//
// Needs from the caller: one OutputFile open at a time per process (the
// signal handler knows one temporary name). Does not: retry, or create
// directories.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

class OutputFile {
 public:
  OutputFile() = default;
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Path "-" is standard output. False with Error set to one line naming the
  // path and the cause.
  bool Open(const std::string& Path, std::string& Error);

  // Buffered; false once any write has failed (Error() then says why).
  bool Write(const void* Data, std::size_t Size);

  // Flushes, syncs and, for a temporary file, renames it into place. False
  // with Error() set when any step fails; the temporary file is gone then.
  bool Commit();

  // Removes the temporary file, if any, and closes. Safe to repeat.
  void Abandon();

  // One line: the path and strerror of the first failure.
  const std::string& Error() const { return Error_; }

 private:
  bool Fail(int Code);
  bool Flush();

  std::string Shown_;   // the path as the user gave it
  std::string Target_;  // where the temporary file is renamed to
  std::string Temp_;    // empty when writing straight in
  int Fd_ = -1;
  bool OwnsFd_ = false;
  std::vector<unsigned char> Buffer_;
  std::string Error_;
};
