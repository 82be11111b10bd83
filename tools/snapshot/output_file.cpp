// OutputFile over POSIX calls: mkstemp in the target's directory, write,
// fsync, rename, and a signal handler that knows the one temporary name.
//
// Needs from the caller: see output_file.h. Does not: use stdio (its errors
// lose errno), or preserve extended attributes or ACLs of a replaced file.
#include "tools/snapshot/output_file.h"

#include "tools/snapshot/escape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;

// The temporary file's name for the signal handler, which may only use
// async-signal-safe calls: a fixed array, set while the signals are blocked.
char TempForSignal[PATH_MAX];
volatile std::sig_atomic_t HaveTempForSignal = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempAndDie(int Signal) {
  if (HaveTempForSignal) unlink(TempForSignal);
  std::signal(Signal, SIG_DFL);
  raise(Signal);
}

void InstallSignalPolicy() {
  static bool Installed = false;
  if (Installed) return;
  Installed = true;
  struct sigaction Action {};
  Action.sa_handler = RemoveTempAndDie;
  sigemptyset(&Action.sa_mask);
  for (int S : kCleanupSignals) sigaddset(&Action.sa_mask, S);
  for (int S : kCleanupSignals) {
    struct sigaction Old {};
    sigaction(S, nullptr, &Old);
    // A signal the caller chose to ignore (nohup) stays ignored.
    if (Old.sa_handler != SIG_IGN) sigaction(S, &Action, nullptr);
  }
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

class BlockedSignals {
 public:
  BlockedSignals() {
    sigset_t Set;
    sigemptyset(&Set);
    for (int S : kCleanupSignals) sigaddset(&Set, S);
    sigprocmask(SIG_BLOCK, &Set, &Old_);
  }
  ~BlockedSignals() { sigprocmask(SIG_SETMASK, &Old_, nullptr); }

 private:
  sigset_t Old_;
};

std::string DirectoryOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

bool WrittenStraightIn(const std::string& Path) {
  return Path.starts_with("/dev/") || Path.starts_with("/proc/");
}

mode_t CurrentUmask() {
  const mode_t Mask = umask(0);
  umask(Mask);
  return Mask;
}

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(int Code) {
  if (Error_.empty()) Error_ = "cannot write " + Shown_ + ": " + std::strerror(Code);
  Abandon();
  return false;
}

bool OutputFile::Open(const std::string& Path, std::string& Error) {
  Abandon();
  Error_.clear();
  Buffer_.clear();
  Buffer_.reserve(kBufferSize);
  Shown_ = Path == "-" ? "standard output" : Escaped(Path);
  InstallSignalPolicy();
  if (Path == "-") {
    Fd_ = STDOUT_FILENO;
    OwnsFd_ = false;
    return true;
  }
  struct stat Info {};
  const bool Exists = stat(Path.c_str(), &Info) == 0;
  if (!Exists && errno != ENOENT) {
    Fail(errno);
    Error = Error_;
    return false;
  }
  if (Exists && S_ISDIR(Info.st_mode)) {
    Fail(EISDIR);
    Error = Error_;
    return false;
  }
  if (WrittenStraightIn(Path) || (Exists && !S_ISREG(Info.st_mode))) {
    Fd_ = open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (Fd_ < 0) {
      Fail(errno);
      Error = Error_;
      return false;
    }
    OwnsFd_ = true;
    // Through /dev/stdout and friends a regular file may lie underneath;
    // start it afresh as the shell's ">" would.
    struct stat Opened {};
    if (fstat(Fd_, &Opened) == 0 && S_ISREG(Opened.st_mode) && ftruncate(Fd_, 0) != 0) {
      Fail(errno);
      Error = Error_;
      return false;
    }
    return true;
  }

  // Through a symbolic link, the file it names is replaced, not the link.
  Target_ = Path;
  if (Exists) {
    char Real[PATH_MAX];
    if (realpath(Path.c_str(), Real) == nullptr) {
      Fail(errno);
      Error = Error_;
      return false;
    }
    Target_ = Real;
  } else {
    struct stat Link {};
    if (lstat(Path.c_str(), &Link) == 0) {
      Error_ = "cannot write " + Shown_ + ": it is a symbolic link to a missing file";
      Error = Error_;
      return false;
    }
  }
  std::string Template = DirectoryOf(Target_) + "/.quarvel-snapshot-XXXXXX";
  if (Template.size() >= sizeof TempForSignal) {
    Fail(ENAMETOOLONG);
    Error = Error_;
    return false;
  }
  {
    BlockedSignals Blocked;
    Fd_ = mkostemp(Template.data(), O_CLOEXEC);
    if (Fd_ >= 0) {
      Temp_ = Template;
      std::memcpy(TempForSignal, Temp_.c_str(), Temp_.size() + 1);
      HaveTempForSignal = 1;
    }
  }
  if (Fd_ < 0) {
    // mkstemp's own name means nothing to the user: name the directory.
    const int Code = errno;
    Error_ = "cannot write " + Shown_ + ": cannot create a file in " + Escaped(DirectoryOf(Target_)) + ": " +
             std::strerror(Code);
    Error = Error_;
    return false;
  }
  OwnsFd_ = true;
  // The new file gets what the old one had, or what a new file would get.
  const mode_t Mode = Exists ? (Info.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (Exists && (Info.st_uid != geteuid() || Info.st_gid != getegid())) {
    // Only root may give a file away; anyone else keeps their own.
    [[maybe_unused]] const int Ignored = fchown(Fd_, Info.st_uid, Info.st_gid);
  }
  if (fchmod(Fd_, Mode) != 0) {
    Fail(errno);
    Error = Error_;
    return false;
  }
  return true;
}

bool OutputFile::Flush() {
  std::size_t Done = 0;
  while (Done < Buffer_.size()) {
    const ssize_t N = write(Fd_, Buffer_.data() + Done, Buffer_.size() - Done);
    if (N < 0) {
      if (errno == EINTR) continue;
      return Fail(errno);
    }
    Done += static_cast<std::size_t>(N);
  }
  Buffer_.clear();
  return true;
}

bool OutputFile::Write(const void* Data, std::size_t Size) {
  if (Fd_ < 0) return false;
  const auto* Bytes = static_cast<const unsigned char*>(Data);
  while (Size > 0) {
    const std::size_t Room = kBufferSize - Buffer_.size();
    const std::size_t Take = Size < Room ? Size : Room;
    Buffer_.insert(Buffer_.end(), Bytes, Bytes + Take);
    Bytes += Take;
    Size -= Take;
    if (Buffer_.size() == kBufferSize && !Flush()) return false;
  }
  return true;
}

bool OutputFile::Commit() {
  if (Fd_ < 0) return false;
  if (!Flush()) return false;
  if (Temp_.empty()) {
    if (OwnsFd_ && close(Fd_) != 0) {
      Fd_ = -1;
      return Fail(errno);
    }
    Fd_ = -1;
    return true;
  }
  if (fsync(Fd_) != 0) return Fail(errno);
  const int Closed = close(Fd_);
  Fd_ = -1;
  if (Closed != 0) return Fail(errno);
  if (rename(Temp_.c_str(), Target_.c_str()) != 0) return Fail(errno);
  {
    BlockedSignals Blocked;
    HaveTempForSignal = 0;
    Temp_.clear();
  }
  // The rename itself reaches the disk with the directory.
  const int Dir = open(DirectoryOf(Target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (Dir >= 0) {
    fsync(Dir);
    close(Dir);
  }
  return true;
}

void OutputFile::Abandon() {
  if (Fd_ >= 0 && OwnsFd_) close(Fd_);
  Fd_ = -1;
  OwnsFd_ = false;
  Buffer_.clear();
  if (!Temp_.empty()) {
    BlockedSignals Blocked;
    unlink(Temp_.c_str());
    HaveTempForSignal = 0;
    Temp_.clear();
  }
}
