// OutputFile: where quarvel-snapshot's bytes go, opened before anything is
// rendered, so an unwritable target fails at once and cheaply. What the path
// is decides, never how it is spelt:
//
// - "-", and the names of a descriptor of ours (/dev/stdout, /dev/fd/N,
//   /proc/self/fd/N): that descriptor as the caller left it, at its offset
//   and in its mode (append included), never reopened or truncated.
// - A regular file, or a name that does not exist yet: the bytes go to a new
//   file in the target's directory (the real target's, through symbolic
//   links), which is flushed to disk and given the target's name only once
//   complete. Whatever was there stays untouched until then; two runs at
//   once each leave a whole file, the later one winning. Where the file
//   system offers O_TMPFILE the new file has no name until then, so nothing
//   is left behind whatever ends the process (SIGKILL included); elsewhere
//   it is a hidden .quarvel-snapshot-XXXXXX, which a SIGKILL leaves.
// - Anything else (a character device, a FIFO, a socket): the bytes go
//   straight in, and nothing is ever removed or replaced.
//
// Everything is reached from an open descriptor of the directory, so a
// working directory deeper than PATH_MAX works as any other.
//
// The temporary file is removed on every failure, when the object is
// destroyed without Commit, and on SIGINT, SIGTERM or SIGHUP (which then end
// the process as they would have). SIGPIPE and SIGXFSZ are ignored from Open
// on, so a closed pipe or a file size limit shows as a write error with its
// cause rather than a silent death.
//
// Needs from the caller: one OutputFile open at a time per process (the
// signal handler knows one temporary name); OpenMissingStandardStreams run at
// start, so that a standard stream closed by the caller is reported as such.
// Does not: retry, or create directories.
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

  // Flushes, syncs and, for a new file, gives it the target's name. False
  // with Error() set when any step fails; the new file is gone then.
  bool Commit();

  // Removes the new file, if any, and closes. Safe to repeat.
  void Abandon();

  // One line: the path and strerror of the first failure.
  const std::string& Error() const { return Error_; }

 private:
  bool Fail(int Code);
  bool FailCreating(const std::string& Directory, int Code);
  bool Flush();
  bool OpenReplacement(const std::string& Path, bool Exists, unsigned Mode, unsigned Uid, unsigned Gid);
  bool NameTheFile();

  std::string Shown_;     // the path as the user gave it, escaped
  int Dir_ = -1;          // the target's directory, when replacing
  bool DirSyncs_ = false; // Dir_ is open for reading, so fsync takes it
  std::string Leaf_;      // the target's name in Dir_
  bool Unnamed_ = false;  // Fd_ is an O_TMPFILE file, named at Commit
  std::string Temp_;      // a name of ours in Dir_ while it exists
  int Fd_ = -1;
  bool OwnsFd_ = false;
  std::vector<unsigned char> Buffer_;
  std::string Error_;
};
