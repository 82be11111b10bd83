// OutputFile over POSIX calls, every name taken relative to an open directory
// descriptor: an unnamed O_TMPFILE file linked in at the end (or a named
// temporary file where the file system lacks O_TMPFILE), write, fsync,
// renameat, and a signal handler that knows the one temporary name.
//
// Needs from the caller: see output_file.h. Does not: use stdio (its errors
// lose errno), or preserve extended attributes or ACLs of a replaced file.
#include "tools/snapshot/output_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <string_view>

#include "platform/process/standard_streams.h"
#include "platform/text/escape.h"

namespace {

constexpr std::size_t kBufferSize = std::size_t{1} << 16;
constexpr std::string_view kTempPrefix = ".quarvel-snapshot-";
// As many symbolic links in a row as Linux itself follows.
constexpr int kMaxLinks = 40;

// The temporary file for the signal handler, which may only use
// async-signal-safe calls: its directory and a fixed array for its name, set
// while the signals are blocked.
int TempDirForSignal = -1;
char TempForSignal[NAME_MAX + 1];
volatile std::sig_atomic_t HaveTempForSignal = 0;

constexpr int kCleanupSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveTempAndDie(int Signal) {
  if (HaveTempForSignal) unlinkat(TempDirForSignal, TempForSignal, 0);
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

// Tells the signal handler about a temporary name in Dir, or that there is
// none (an empty Name).
void SetTempForSignal(int Dir, const std::string& Name) {
  BlockedSignals Blocked;
  HaveTempForSignal = 0;
  if (Name.empty() || Name.size() >= sizeof TempForSignal) return;
  std::memcpy(TempForSignal, Name.c_str(), Name.size() + 1);
  TempDirForSignal = Dir;
  HaveTempForSignal = 1;
}

std::string DirectoryOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  if (Slash == std::string::npos) return ".";
  if (Slash == 0) return "/";
  return Path.substr(0, Slash);
}

std::string BaseOf(const std::string& Path) {
  const std::size_t Slash = Path.rfind('/');
  return Slash == std::string::npos ? Path : Path.substr(Slash + 1);
}

// The descriptor a name stands for, as the shell and the kernel mean it:
// "/dev/stdout", "/dev/fd/1" and "/proc/self/fd/1" are descriptor 1 itself,
// not a file to open again. -1 for any other name.
int DescriptorNamed(std::string_view Path) {
  if (Path == "/dev/stdin") return 0;
  if (Path == "/dev/stdout") return 1;
  if (Path == "/dev/stderr") return 2;
  for (std::string_view Prefix : {"/dev/fd/", "/proc/self/fd/", "/proc/thread-self/fd/"}) {
    if (!Path.starts_with(Prefix)) continue;
    const std::string_view Digits = Path.substr(Prefix.size());
    if (Digits.empty() || Digits.size() > 9 || (Digits[0] == '0' && Digits.size() > 1)) return -1;
    int Fd = 0;
    for (char C : Digits) {
      if (C < '0' || C > '9') return -1;
      Fd = Fd * 10 + (C - '0');
    }
    return Fd;
  }
  return -1;
}

// A name no one else picks: the prefix and twelve random letters or digits.
std::string RandomTempName() {
  static constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  unsigned char Random[12] = {};
  if (getrandom(Random, sizeof Random, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof Random)) {
    // Early in boot the pool may not be ready; the name only has to be new,
    // and O_EXCL makes sure of that.
    static unsigned Counter = 0;
    const unsigned long Seed = static_cast<unsigned long>(getpid()) * 2654435761u + ++Counter;
    for (std::size_t I = 0; I < sizeof Random; ++I) Random[I] = static_cast<unsigned char>(Seed >> (I % 8 * 8));
  }
  std::string Name(kTempPrefix);
  for (unsigned char Byte : Random) Name += kAlphabet[Byte % (sizeof kAlphabet - 1)];
  return Name;
}

mode_t CurrentUmask() {
  const mode_t Mask = umask(0);
  umask(Mask);
  return Mask;
}

// The path through which any process (this one) reaches descriptor Fd.
std::string ProcFd(int Fd) { return "/proc/self/fd/" + std::to_string(Fd); }

}  // namespace

OutputFile::~OutputFile() { Abandon(); }

bool OutputFile::Fail(int Code) {
  if (Error_.empty()) Error_ = "cannot write " + Shown_ + ": " + std::strerror(Code);
  Abandon();
  return false;
}

bool OutputFile::FailCreating(const std::string& Directory, int Code) {
  // A temporary name means nothing to the user: name the directory.
  if (Error_.empty())
    Error_ = "cannot write " + Shown_ + ": cannot create a file in " + Escaped(Directory) + ": " + std::strerror(Code);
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
  auto Failed = [&](bool) {
    Error = Error_;
    return false;
  };

  const int Named = Path == "-" ? STDOUT_FILENO : DescriptorNamed(Path);
  if (Named >= 0) {
    // A stream the caller closed has /dev/null on it now: still closed to
    // the caller, who must hear that nothing could be written.
    const int Flags = fcntl(Named, F_GETFL);
    if (Flags == -1 || StandardStreamWasClosed(Named) || (Flags & O_ACCMODE) == O_RDONLY) return Failed(Fail(EBADF));
    struct stat Info {};
    if (fstat(Named, &Info) == 0 && S_ISDIR(Info.st_mode)) return Failed(Fail(EISDIR));
    Fd_ = Named;
    OwnsFd_ = false;
    return true;
  }

  struct stat Info {};
  const bool Exists = stat(Path.c_str(), &Info) == 0;
  if (!Exists && errno != ENOENT) return Failed(Fail(errno));
  if (Exists && S_ISDIR(Info.st_mode)) return Failed(Fail(EISDIR));
  if (Exists && !S_ISREG(Info.st_mode)) {
    Fd_ = open(Path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (Fd_ < 0) return Failed(Fail(errno));
    OwnsFd_ = true;
    return true;
  }
  struct stat Link {};
  if (!Exists && lstat(Path.c_str(), &Link) == 0) {
    Error_ = "cannot write " + Shown_ + ": it is a symbolic link to a missing file";
    return Failed(false);
  }
  // The new file gets what the old one had, or what a new file would get.
  const mode_t Mode = Exists ? (Info.st_mode & 07777) : (0666 & ~CurrentUmask());
  if (!OpenReplacement(Path, Exists, Mode, Info.st_uid, Info.st_gid)) return Failed(false);
  return true;
}

bool OutputFile::OpenReplacement(const std::string& Path, bool Exists, unsigned Mode, unsigned Uid, unsigned Gid) {
  // Through symbolic links, the file they lead to is replaced, not the link:
  // each link is read and its target taken from the link's own directory.
  std::string DirName = DirectoryOf(Path);
  Leaf_ = BaseOf(Path);
  if (Leaf_.empty() || Leaf_ == "." || Leaf_ == "..") return Fail(EISDIR);
  auto OpenDirectory = [this](int From, const std::string& Name) {
    const int Dir = openat(From, Name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DirSyncs_ = Dir >= 0;
    // A directory we may write into but not list: its descriptor can still
    // name files, only not be synced.
    return Dir >= 0 || errno != EACCES ? Dir : openat(From, Name.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  };
  Dir_ = OpenDirectory(AT_FDCWD, DirName);
  if (Dir_ < 0) return FailCreating(DirName, errno);
  for (int Links = 0;; ++Links) {
    struct stat Info {};
    if (fstatat(Dir_, Leaf_.c_str(), &Info, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(Info.st_mode)) break;
    if (Links == kMaxLinks) return Fail(ELOOP);
    std::string Target(PATH_MAX, '\0');
    const ssize_t Length = readlinkat(Dir_, Leaf_.c_str(), Target.data(), Target.size());
    if (Length < 0) return Fail(errno);
    Target.resize(static_cast<std::size_t>(Length));
    DirName = DirectoryOf(Target);
    const int Next = OpenDirectory(Dir_, DirName);
    if (Next < 0) return FailCreating(DirName, errno);
    close(Dir_);
    Dir_ = Next;
    Leaf_ = BaseOf(Target);
  }

  // The unnamed file first; the file system may not offer it (EOPNOTSUPP;
  // EISDIR from kernels older than the flag), and naming it later needs
  // /proc.
  Fd_ = openat(Dir_, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
  if (Fd_ >= 0 && access(ProcFd(Fd_).c_str(), F_OK) != 0) {
    close(Fd_);
    Fd_ = -1;
    errno = EOPNOTSUPP;
  }
  Unnamed_ = Fd_ >= 0;
  if (Fd_ < 0 && errno != EOPNOTSUPP && errno != EISDIR) return FailCreating(DirName, errno);
  for (int Tries = 0; Fd_ < 0 && Tries < 100; ++Tries) {
    const std::string Name = RandomTempName();
    SetTempForSignal(Dir_, Name);
    Fd_ = openat(Dir_, Name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    const int Code = errno;
    if (Fd_ >= 0) {
      Temp_ = Name;
    } else {
      SetTempForSignal(-1, {});
      if (Code != EEXIST) return FailCreating(DirName, Code);
    }
  }
  if (Fd_ < 0) return FailCreating(DirName, EEXIST);
  OwnsFd_ = true;
  if (Exists && (Uid != geteuid() || Gid != getegid())) {
    // Only root may give a file away; anyone else keeps their own.
    [[maybe_unused]] const int Ignored = fchown(Fd_, Uid, Gid);
  }
  if (fchmod(Fd_, Mode) != 0) return Fail(errno);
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

// The complete unnamed file gets a name in Dir_: the target's own when there
// is none yet (nothing to replace, and no moment with a stray name), else a
// temporary one that Commit renames over the target.
bool OutputFile::NameTheFile() {
  const std::string Self = ProcFd(Fd_);
  if (linkat(AT_FDCWD, Self.c_str(), Dir_, Leaf_.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno != EEXIST) return Fail(errno);
  for (int Tries = 0; Tries < 100; ++Tries) {
    const std::string Name = RandomTempName();
    SetTempForSignal(Dir_, Name);
    if (linkat(AT_FDCWD, Self.c_str(), Dir_, Name.c_str(), AT_SYMLINK_FOLLOW) == 0) {
      Temp_ = Name;
      return true;
    }
    const int Code = errno;
    SetTempForSignal(-1, {});
    if (Code != EEXIST) return Fail(Code);
  }
  return Fail(EEXIST);
}

bool OutputFile::Commit() {
  if (Fd_ < 0) return false;
  if (!Flush()) return false;
  if (Dir_ < 0) {
    if (OwnsFd_ && close(Fd_) != 0) {
      Fd_ = -1;
      return Fail(errno);
    }
    Fd_ = -1;
    return true;
  }
  if (fsync(Fd_) != 0) return Fail(errno);
  if (Unnamed_ && !NameTheFile()) return false;
  const int Closed = close(Fd_);
  Fd_ = -1;
  if (Closed != 0) return Fail(errno);
  if (!Temp_.empty()) {
    if (renameat(Dir_, Temp_.c_str(), Dir_, Leaf_.c_str()) != 0) return Fail(errno);
    SetTempForSignal(-1, {});
    Temp_.clear();
  }
  // The new name itself reaches the disk with the directory.
  if (DirSyncs_) fsync(Dir_);
  close(Dir_);
  Dir_ = -1;
  return true;
}

void OutputFile::Abandon() {
  if (Fd_ >= 0 && OwnsFd_) close(Fd_);
  Fd_ = -1;
  OwnsFd_ = false;
  Unnamed_ = false;
  Buffer_.clear();
  if (!Temp_.empty()) {
    BlockedSignals Blocked;
    unlinkat(Dir_, Temp_.c_str(), 0);
    HaveTempForSignal = 0;
    Temp_.clear();
  }
  if (Dir_ >= 0) close(Dir_);
  Dir_ = -1;
}
