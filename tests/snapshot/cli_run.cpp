// The snapshot tests' runs on harness::Process.
#include "cli_run.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <sstream>

// Directory iteration has no specified order, so sorting lets tests compare whole lists.
// Subdirectories are named but not entered.
std::vector<std::string> ScratchDir::Names() const {
  std::vector<std::string> Found;
  for (const auto& Entry : fs::directory_iterator(Path_)) Found.push_back(Entry.path().filename().string());
  std::sort(Found.begin(), Found.end());
  return Found;
}

harness::Process::Options InDir(const ScratchDir& Dir) {
  harness::Process::Options Settings;
  Settings.WorkingDirectory = Dir.Path().string();
  // The macro must be a string literal, as it is joined to the text before it.
  // print_suppressions=0 keeps matched suppressions out of the stderr that tests compare.
  Settings.Env = {{"LSAN_OPTIONS", "print_suppressions=0:suppressions=" QUARVEL_MESA_LSAN_SUPPRESSIONS}};
  return Settings;
}

Outcome RunChild(const std::vector<std::string>& Argv, const harness::Process::Options& Settings) {
  harness::Process Child(Argv, Settings);
  Outcome Result;
  // A wait that yields no status becomes -1, so a check for 0 fails.
  Result.Status = Child.WaitForExit(std::chrono::minutes(5)).value_or(-1);
  Result.Out = Child.Stdout();
  Result.Err = Child.Stderr();
  return Result;
}

Outcome RunSnapshotCli(const ScratchDir& Dir, std::vector<std::string> Args) {
  Args.insert(Args.begin(), QUARVEL_SNAPSHOT);
  return RunChild(Args, InDir(Dir));
}

// The "--" ends prlimit's own options, so flags in Argv such as -o reach the command.
std::vector<std::string> Limited(const std::string& Limit, std::vector<std::string> Argv) {
  Argv.insert(Argv.begin(), {"prlimit", Limit, "--"});
  return Argv;
}

// A file that cannot be opened reads as "", the same as an empty one.
std::string Slurp(const fs::path& Path) {
  std::ifstream In(Path, std::ios::binary);
  std::stringstream Text;
  Text << In.rdbuf();
  return Text.str();
}

// Counts newlines, so an unterminated last line is not included: "a\nb" gives 1.
std::size_t Lines(const std::string& Text) { return static_cast<std::size_t>(std::count(Text.begin(), Text.end(), '\n')); }
