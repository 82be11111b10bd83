/*
 * Makes and deletes directories on disk: one kind goes with its owning object, the other is
 * emptied first and then left in place.
 */
#include "harness/scratch.h"

#include <stdlib.h>

#include <filesystem>
#include <stdexcept>
#include <system_error>

ScratchDirectory::ScratchDirectory(const std::string& Prefix) {
  std::string Template = (std::filesystem::temp_directory_path() / (Prefix + "-XXXXXX")).string();
  // mkdtemp replaces the six X's in place, so Template holds the real path only after this call.
  if (mkdtemp(Template.data()) == nullptr)
    throw std::runtime_error("cannot make a scratch directory " + Template);
  Path_ = Template;
}

ScratchDirectory::~ScratchDirectory() {
  // With an error code given, a failed removal does not throw out of the destructor.
  std::error_code Ignored;
  std::filesystem::remove_all(Path_, Ignored);
}

std::string FreshDirectory(const std::string& Path) {
  std::filesystem::remove_all(Path);
  std::filesystem::create_directories(Path);
  return Path;
}
