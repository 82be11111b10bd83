// quarvel-snapshot when writing goes wrong, each failure made real: a full
// filesystem (a small tmpfs), a device node made with mknod, a file size
// limit, a closed pipe, a signal in the middle of writing the picture
// (SIGKILL too, and on a file system without O_TMPFILE through FUSE), two
// runs at once, too little memory. Each must say why, exit 1 (or die of
// the signal it was sent) and leave what was there before exactly as it was,
// with no temporary file behind.
//
// Needs: root for mount and mknod, bindfs and /dev/fuse for FUSE (each test
// that needs them says so and skips without them), Mesa's surfaceless EGL. Does not: time anything.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "cli_run.h"
#include "offscreen/png_reader.h"
#include "render/scene.h"
#include "tools/snapshot/snapshot.h"

namespace {

constexpr unsigned kFullMajor = 1, kFullMinor = 7;  // /dev/full's numbers
constexpr unsigned kNullMajor = 1, kNullMinor = 3;  // /dev/null's

// A good picture to be kept: the default one, written by the tool itself.
std::string GoodPng(const ScratchDir& Dir, const fs::path& Where) {
  const Outcome Made = RunSnapshotCli(Dir, {"-o", Where.string()});
  EXPECT_EQ(Made.Status, 0) << Made.Err;
  return Slurp(Where);
}

bool IsCharDevice(const fs::path& P) {
  struct stat Info {};
  return lstat(P.c_str(), &Info) == 0 && S_ISCHR(Info.st_mode);
}

// A tmpfs of Bytes mounted on Dir/Name, unmounted at the end; empty when
// this process may not mount.
class SmallTmpfs {
 public:
  SmallTmpfs(const ScratchDir& Dir, const std::string& Name, unsigned long Bytes) : Path_(Dir / Name) {
    fs::create_directory(Path_);
    const std::string Options = "size=" + std::to_string(Bytes);
    if (mount("tmpfs", Path_.c_str(), "tmpfs", 0, Options.c_str()) == 0) Mounted_ = true;
    else Why_ = std::string("cannot mount a tmpfs here (") + std::strerror(errno) + "), so no full disk to try";
  }
  ~SmallTmpfs() {
    if (Mounted_) umount2(Path_.c_str(), MNT_DETACH);
  }
  bool Mounted() const { return Mounted_; }
  const std::string& Why() const { return Why_; }
  const fs::path& Path() const { return Path_; }
  std::vector<std::string> Names() const {
    std::vector<std::string> Found;
    for (const auto& E : fs::directory_iterator(Path_)) Found.push_back(E.path().filename().string());
    std::sort(Found.begin(), Found.end());
    return Found;
  }

 private:
  fs::path Path_;
  bool Mounted_ = false;
  std::string Why_;
};

void ExpectOneLine(const Outcome& R, const std::string& Cause, const std::string& Context) {
  EXPECT_EQ(R.Status, 1) << Context << ": " << R.Err;
  EXPECT_EQ(R.Err.rfind("quarvel-snapshot: ", 0), 0u) << Context << ": " << R.Err;
  EXPECT_NE(R.Err.find(Cause), std::string::npos) << Context << ": " << R.Err;
  EXPECT_EQ(Lines(R.Err), 1u) << Context << ": " << R.Err;
}

// Fills what is left of the filesystem at Dir with one file.
void FillUp(const fs::path& Dir) {
  std::FILE* F = std::fopen((Dir / "filler").c_str(), "wb");
  ASSERT_NE(F, nullptr);
  const std::vector<char> Block(4096, 0);
  while (std::fwrite(Block.data(), 1, Block.size(), F) == Block.size() && std::fflush(F) == 0) {
  }
  std::fclose(F);
}

// A full disk, straight and through a symbolic link, for each format: the
// old file stays byte for byte, and nothing else is left on the disk.
TEST(WriteFailures, FullDiskKeepsTheOldFile) {
  ScratchDir Dir;
  SmallTmpfs Disk(Dir, "disk", 64 * 1024);
  if (!Disk.Mounted()) GTEST_SKIP() << Disk.Why();
  const std::string Old = GoodPng(Dir, Disk.Path() / "logo.png");
  ASSERT_FALSE(Old.empty());
  FillUp(Disk.Path());
  fs::create_symlink(Disk.Path() / "logo.png", Dir / "link.png");
  const std::vector<std::string> Cases[] = {
      {"-o", "disk/logo.png"},
      {"-o", "link.png"},
      {"-o", "disk/logo.png", "--size", "2000x2240", "--samples", "16"},
      {"-o", "disk/logo.png", "--format", "svg"},
      {"-o", "link.png", "--format", "pdf"},
      // A regular file under /proc is replaced like any other, never
      // truncated where it stands.
      {"-o", "/proc/self/cwd/disk/logo.png"},
  };
  for (const auto& Args : Cases) {
    std::string Context;
    for (const std::string& A : Args) Context += A + " ";
    ExpectOneLine(RunSnapshotCli(Dir, Args), "No space left on device", Context);
    EXPECT_EQ(Slurp(Disk.Path() / "logo.png"), Old) << Context;
    EXPECT_EQ(Disk.Names(), (std::vector<std::string>{"filler", "logo.png"})) << Context;
    EXPECT_TRUE(fs::is_symlink(Dir / "link.png")) << Context;
  }
}

// Device nodes are written straight into and never removed or replaced:
// one like /dev/full fails with its cause, one like /dev/null takes it all;
// /dev/stdout leading to the full one fails the same way and stays.
TEST(WriteFailures, DevicesAreWrittenIntoAndKept) {
  ScratchDir Dir;
  if (mknod((Dir / "full").c_str(), S_IFCHR | 0666, makedev(kFullMajor, kFullMinor)) != 0 ||
      mknod((Dir / "null").c_str(), S_IFCHR | 0666, makedev(kNullMajor, kNullMinor)) != 0)
    GTEST_SKIP() << "cannot make device nodes here (" << std::strerror(errno) << "): mknod needs root";
  for (const char* Format : {"png", "svg", "pdf"}) {
    const Outcome R = RunSnapshotCli(Dir, {"-o", "full", "--format", Format});
    ExpectOneLine(R, "No space left on device", Format);
    EXPECT_TRUE(IsCharDevice(Dir / "full")) << Format;
    const Outcome N = RunSnapshotCli(Dir, {"-o", "null", "--format", Format});
    EXPECT_EQ(N.Status, 0) << Format << ": " << N.Err;
    EXPECT_TRUE(IsCharDevice(Dir / "null")) << Format;
  }
  harness::Process::Options Settings = InDir(Dir);
  Settings.StdoutPath = (Dir / "full").string();
  const Outcome R = RunChild({QUARVEL_SNAPSHOT, "-o", "/dev/stdout"}, Settings);
  ExpectOneLine(R, "No space left on device", "/dev/stdout");
  EXPECT_TRUE(fs::is_symlink("/dev/stdout"));
  EXPECT_TRUE(IsCharDevice(Dir / "full"));
  EXPECT_EQ(Dir.Names(), (std::vector<std::string>{"full", "null"}));
}

// Standard output that fails: full, a closed pipe, closed altogether; for
// the picture and for --help alike.
TEST(WriteFailures, StandardOutputFailuresAreReported) {
  ScratchDir Dir;
  const bool HaveFull = mknod((Dir / "full").c_str(), S_IFCHR | 0666, makedev(kFullMajor, kFullMinor)) == 0;
  struct Case {
    std::vector<std::string> Args;
    enum { Full, BrokenPipe, Closed } Stdout;
    const char* Cause;
  };
  const Case Cases[] = {
      {{"--help"}, Case::Full, "No space left on device"},
      {{"--help"}, Case::BrokenPipe, "Broken pipe"},
      {{"--help"}, Case::Closed, "Bad file descriptor"},
      {{"--version"}, Case::Full, "No space left on device"},
      {{"-o", "-"}, Case::Full, "No space left on device"},
      {{"-o", "-", "--format", "svg"}, Case::BrokenPipe, "Broken pipe"},
      {{"-o", "-", "--format", "pdf"}, Case::Closed, "Bad file descriptor"},
  };
  for (const Case& C : Cases) {
    if (C.Stdout == Case::Full && !HaveFull) continue;
    std::vector<std::string> Argv{QUARVEL_SNAPSHOT};
    Argv.insert(Argv.end(), C.Args.begin(), C.Args.end());
    harness::Process::Options Settings = InDir(Dir);
    if (C.Stdout == Case::Full) Settings.StdoutPath = (Dir / "full").string();
    Settings.StdoutBrokenPipe = C.Stdout == Case::BrokenPipe;
    Settings.StdoutClosed = C.Stdout == Case::Closed;
    const Outcome R = RunChild(Argv, Settings);
    ExpectOneLine(R, C.Cause, C.Args.back() + " " + C.Cause);
  }
  if (!HaveFull) GTEST_SKIP() << "the full-device cases need mknod (root)";
}

// ulimit -f: the write fails with its cause instead of SIGXFSZ killing the
// process silently, and the old file stays.
TEST(WriteFailures, FileSizeLimitKeepsTheOldFile) {
  ScratchDir Dir;
  const std::string Old = GoodPng(Dir, Dir / "logo.png");
  const Outcome R = RunChild(
      Limited("--fsize=51200", {QUARVEL_SNAPSHOT, "--size", "4000x4480", "-o", "logo.png"}), InDir(Dir));
  ExpectOneLine(R, "File too large", "ulimit -f 50");
  EXPECT_EQ(Slurp(Dir / "logo.png"), Old);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"logo.png"});
}

// A file system without O_TMPFILE: a FUSE mirror (bindfs) of Dir/Name.real
// on Dir/Name, unmounted at the end; not mounted when FUSE is out of reach
// (no /dev/fuse, no bindfs). The kernel answers O_TMPFILE with EOPNOTSUPP
// on FUSE whose daemon does not offer it, as bindfs does not; FAT, the
// usual such file system, needs a loop device and a kernel module that
// machines and containers often lack.
class NoTmpfileDisk {
 public:
  NoTmpfileDisk(const ScratchDir& Dir, const std::string& Name) : Path_(Dir / Name), Real_(Dir / (Name + ".real")) {
    fs::create_directory(Path_);
    fs::create_directory(Real_);
    const Outcome Mounted = RunChild({"bindfs", Real_.string(), Path_.string()}, InDir(Dir));
    if (Mounted.Status != 0) Why_ = "cannot mount a FUSE file system (bindfs): " + Mounted.Err;
    else Mounted_ = true;
  }
  ~NoTmpfileDisk() {
    if (Mounted_) RunChild({"fusermount", "-u", Path_.string()}, {});
  }
  bool Mounted() const { return Mounted_; }
  const std::string& Why() const { return Why_; }
  const fs::path& Path() const { return Path_; }

 private:
  fs::path Path_, Real_;
  bool Mounted_ = false;
  std::string Why_;
};

std::vector<std::string> NamesIn(const fs::path& Dir) {
  std::vector<std::string> Found;
  for (const auto& E : fs::directory_iterator(Dir)) Found.push_back(E.path().filename().string());
  std::sort(Found.begin(), Found.end());
  return Found;
}

// Whether Pid has a file in Dir open with something in it: the picture on its
// way, named or not (an O_TMPFILE file shows in /proc as "Dir/#N (deleted)").
// Sets Named when a hidden .quarvel-snapshot- name is in Dir as well.
bool Writing(pid_t Pid, const fs::path& Dir, bool& Named) {
  std::error_code Error;
  for (const auto& E : fs::directory_iterator("/proc/" + std::to_string(Pid) + "/fd", Error)) {
    std::error_code Gone;
    const std::string Target = fs::read_symlink(E.path(), Gone).string();
    struct stat Info {};
    if (Gone || !Target.starts_with(Dir.string() + "/") || stat(E.path().c_str(), &Info) != 0 || !S_ISREG(Info.st_mode) ||
        Info.st_size == 0)
      continue;
    Named = false;
    for (const std::string& Name : NamesIn(Dir)) Named = Named || Name.starts_with(".quarvel-snapshot-");
    return true;
  }
  return false;
}

// First, and after it Rest where there is one, ':' between them (a list of
// preloaded libraries, of sanitizer options).
std::string Joined(const std::string& First, const char* Rest) {
  return Rest == nullptr || *Rest == '\0' ? First : First + ":" + Rest;
}

// Pid's state as /proc/Pid/stat gives it: 'T' stopped, 'Z' ended; '\0'
// once it is gone.
char StateOf(pid_t Pid) {
  std::ifstream Stat("/proc/" + std::to_string(Pid) + "/stat");
  std::string Line;
  std::getline(Stat, Line);
  const std::size_t Close = Line.rfind(')');
  return Close != std::string::npos && Close + 2 < Line.size() ? Line[Close + 2] : '\0';
}

// A signal once the bytes have started to flow: the process dies of that
// signal as before and the old file is untouched. Where the file system
// offers O_TMPFILE (the scratch directory's) the picture has no name until
// it is complete, so nothing is left whatever the signal, SIGKILL included;
// elsewhere a hidden temporary name is used, which the handled signals
// remove (a SIGKILL cannot be handled, and leaves it). The writer stops
// itself right after its first write into the file (a preloaded library),
// and the signal comes while it is stopped there, before the file is synced
// and given its name.
TEST(WriteFailures, SignalDuringTheWriteKeepsTheOldFile) {
  ScratchDir Outer;
  NoTmpfileDisk Fuse(Outer, "fuse");
  struct Case {
    int Signal;
    bool NoTmpfile;
  };
  const Case Cases[] = {{SIGINT, false}, {SIGTERM, false}, {SIGHUP, false}, {SIGKILL, false},
                        {SIGINT, true},  {SIGTERM, true},  {SIGKILL, true}};
  for (const Case& C : Cases) {
    const std::string Context = std::string(strsignal(C.Signal)) + (C.NoTmpfile ? " without O_TMPFILE" : "");
    if (C.NoTmpfile && !Fuse.Mounted()) continue;
    ScratchDir Dir;
    const fs::path Where = C.NoTmpfile ? Fuse.Path() : Dir.Path();
    const std::string Old = GoodPng(Dir, Where / "logo.png");
    harness::Process::Options Settings = InDir(Dir);
    Settings.Env.push_back({"LD_PRELOAD", Joined(STOP_AT_WRITE_SHIM, std::getenv("LD_PRELOAD"))});
    Settings.Env.push_back({"QUARVEL_STOP_WRITING_IN", Where.string()});
    // AddressSanitizer's runtime is no longer the first library then.
    Settings.Env.push_back({"ASAN_OPTIONS", Joined("verify_asan_link_order=0", std::getenv("ASAN_OPTIONS"))});
    harness::Process Started({QUARVEL_SNAPSHOT, "-o", (Where / "logo.png").string()}, Settings);
    // Waits for the stop, or the end of a run that never stopped; the
    // deadline is a hang guard only.
    const auto Deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
    char State = StateOf(Started.Pid());
    while (State != 'T' && State != 'Z' && State != '\0' && std::chrono::steady_clock::now() < Deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
      State = StateOf(Started.Pid());
    }
    ASSERT_EQ(State, 'T') << Context << ": never stopped in its write: " << Started.Stderr();
    bool Named = false;
    EXPECT_TRUE(Writing(Started.Pid(), Where, Named)) << Context << ": stopped with no picture on its way";
    EXPECT_EQ(Named, C.NoTmpfile) << Context << ": a name for the unfinished picture";
    kill(Started.Pid(), C.Signal);
    kill(Started.Pid(), SIGCONT);
    const int Status = Started.WaitForExit(std::chrono::minutes(2)).value_or(-1);
    EXPECT_EQ(Status, 128 + C.Signal) << Context << ": " << Started.Stderr();
    EXPECT_EQ(Slurp(Where / "logo.png"), Old) << Context;
    // A SIGKILL cannot be handled: the hidden name stays, and nothing else.
    std::vector<std::string> Left = NamesIn(Where);
    if (C.Signal == SIGKILL && C.NoTmpfile) {
      const auto Hidden = std::find_if(Left.begin(), Left.end(),
                                       [](const std::string& N) { return N.starts_with(".quarvel-snapshot-"); });
      EXPECT_NE(Hidden, Left.end()) << Context << ": the killed run's hidden file";
      if (Hidden != Left.end()) {
        fs::remove(Where / *Hidden);
        Left.erase(Hidden);
      }
    }
    EXPECT_EQ(Left, std::vector<std::string>{"logo.png"}) << Context;
  }
  if (!Fuse.Mounted()) GTEST_SKIP() << "the cases without O_TMPFILE: " << Fuse.Why();
}

bool EndsWithIend(const std::string& Bytes) {
  return Bytes.size() >= 12 && Bytes.compare(Bytes.size() - 8, 4, "IEND") == 0;
}

// Two runs writing one name at once: both succeed, and the file is one of the
// two pictures whole, with nothing after its end.
TEST(WriteFailures, TwoRunsAtOnceLeaveOneWholeFile) {
  ScratchDir Dir;
  harness::Process A({QUARVEL_SNAPSHOT, "--size", "200x224", "-o", "logo.png"}, InDir(Dir));
  harness::Process B({QUARVEL_SNAPSHOT, "--size", "1000x1120", "-o", "logo.png"}, InDir(Dir));
  EXPECT_EQ(A.WaitForExit(std::chrono::minutes(5)), 0) << A.Stderr();
  EXPECT_EQ(B.WaitForExit(std::chrono::minutes(5)), 0) << B.Stderr();
  const PngFile Png = ReadPng((Dir / "logo.png").string());
  ASSERT_TRUE(Png.Ok) << Png.Error;
  EXPECT_TRUE((Png.Image.Width == 200 && Png.Image.Height == 224) ||
              (Png.Image.Width == 1000 && Png.Image.Height == 1120));
  EXPECT_TRUE(EndsWithIend(Slurp(Dir / "logo.png")));
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"logo.png"});
}

// Too little memory for the framebuffer: one clear line, status 1, the old
// file kept. And an unwritable target is found before anything is drawn:
// under the same limit, the directory is what the message names.
TEST(WriteFailures, TooLittleMemoryAndAMissingDirectory) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "under AddressSanitizer the tool reserves terabytes of address space for its shadow memory, "
                  "so a limit on the address space cannot be tried";
#endif
  ScratchDir Dir;
  const std::string Old = GoodPng(Dir, Dir / "logo.png");
  const std::string Limit = "--as=" + std::to_string(1ul << 30);
  const Outcome R = RunChild(Limited(Limit, {QUARVEL_SNAPSHOT, "--size", "16384x16384", "-o", "logo.png"}), InDir(Dir));
  EXPECT_EQ(R.Status, 1) << R.Err;
  EXPECT_EQ(R.Err.rfind("quarvel-snapshot: ", 0), 0u) << R.Err;
  EXPECT_NE(R.Err.find("16384x16384"), std::string::npos) << R.Err;
  EXPECT_EQ(Lines(R.Err), 1u) << R.Err;
  EXPECT_EQ(Slurp(Dir / "logo.png"), Old);
  EXPECT_EQ(Dir.Names(), std::vector<std::string>{"logo.png"});

  struct Case {
    std::string Target;
    const char* Cause;
  };
  fs::create_directory(Dir / "sub");
  const Case Cases[] = {
      {"/nonexistent/dir/x.png", "/nonexistent/dir: No such file or directory"},
      {"sub", "Is a directory"},
      {"sub/", "Is a directory"},
      {"no\nsuch/x.png", R"(cannot write no\nsuch/x.png: cannot create a file in no\nsuch: No such)"},
      {"no\x9Bsuch/x.png", R"(cannot write no\x9Bsuch/x.png: cannot create a file in no\x9Bsuch: No such)"},
      {"caf\xE9/\xE2\x82.png", R"(cannot write caf\xE9/\xE2\x82.png: cannot create a file in caf\xE9: No such)"},
  };
  for (const Case& C : Cases) {
    ExpectOneLine(RunChild(Limited(Limit, {QUARVEL_SNAPSHOT, "--size", "16384x16384", "-o", C.Target}), InDir(Dir)),
                  C.Cause, C.Target);
  }
  if (getuid() != 0) {
    fs::permissions(Dir / "sub", fs::perms::owner_read | fs::perms::owner_exec);
    ExpectOneLine(RunChild(Limited(Limit, {QUARVEL_SNAPSHOT, "--size", "16384x16384", "-o", "sub/x.png"}), InDir(Dir)),
                  "Permission denied", "read-only directory");
  }
}

// A size and sample count past Mesa's limits are refused before the
// full-size framebuffer is made: under an address-space limit that cannot
// hold a 16384x16384 framebuffer (the memory failure above), the refusal is
// still the size's, with status 2, and nothing is written.
TEST(WriteFailures, AnImpossibleSizeIsRefusedBeforeTheFramebufferIsMade) {
#ifdef __SANITIZE_ADDRESS__
  GTEST_SKIP() << "under AddressSanitizer the tool reserves terabytes of address space for its shadow memory, "
                  "so a limit on the address space cannot be tried";
#endif
  const std::string Limit = "--as=" + std::to_string(1ul << 30);
  struct Case {
    std::vector<std::string> Size;
    const char* Names;
  };
  const Case Cases[] = {
      {{"--size", "16384x16384", "--samples", "16"}, "drawn as a 65536x65536 picture"},
      {{"--size", "16384x16384", "--samples", "8"}, "drawn as a 65536x32768 picture"},
      {{"--size", "9000x16384", "--samples", "2"}, "drawn as a 18000x16384 picture"},
  };
  for (const Case& C : Cases) {
    ScratchDir Dir;
    std::vector<std::string> Argv{QUARVEL_SNAPSHOT};
    Argv.insert(Argv.end(), C.Size.begin(), C.Size.end());
    Argv.insert(Argv.end(), {"-o", "logo.png"});
    const Outcome R = RunChild(Limited(Limit, Argv), InDir(Dir));
    EXPECT_EQ(R.Status, 2) << C.Names << ": " << R.Err;
    EXPECT_EQ(R.Err.rfind("quarvel-snapshot: size " + C.Size[1] + " is too large", 0), 0u) << R.Err;
    EXPECT_NE(R.Err.find(C.Names), std::string::npos) << R.Err;
    EXPECT_EQ(Lines(R.Err), 1u) << R.Err;
    EXPECT_TRUE(Dir.Names().empty());
  }
}

// std::bad_alloc thrown anywhere in the run cannot be made to happen at one
// chosen place with the real allocator, so a paint throws it: one line,
// status 1, the old file kept and no temporary file left.
GLenum PaintThatRunsOutOfMemory() {
  PaintScene();
  throw std::bad_alloc();
}

TEST(WriteFailures, RunningOutOfMemoryIsReported) {
  for (OutputFormat Format : {OutputFormat::Png, OutputFormat::Svg}) {
    ScratchDir Dir;
    const std::string Old = GoodPng(Dir, Dir / "logo.png");
    SnapshotOptions Options;
    Options.Output = (Dir / "logo.png").string();
    Options.Format = Format;
    std::ostringstream Err;
    EXPECT_EQ(RunSnapshot(Options, PaintThatRunsOutOfMemory, Err), 1);
    EXPECT_EQ(Err.str(), "quarvel-snapshot: out of memory making the 200x224 picture\n");
    EXPECT_EQ(Slurp(Dir / "logo.png"), Old);
    EXPECT_EQ(Dir.Names(), std::vector<std::string>{"logo.png"});
  }
}

// A replaced file keeps its permission bits; a new one gets the umask's.
TEST(WriteFailures, ReplacedFileKeepsItsMode) {
  ScratchDir Dir;
  GoodPng(Dir, Dir / "logo.png");
  fs::permissions(Dir / "logo.png", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_EQ(RunSnapshotCli(Dir, {"--size", "20x20", "-o", "logo.png"}).Status, 0);
  EXPECT_EQ(fs::status(Dir / "logo.png").permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(ReadPng((Dir / "logo.png").string()).Image.Width, 20);
}

}  // namespace
