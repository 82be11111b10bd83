// See identity.h.
#include "app/identity.h"

#include <string_view>

// Scans in order and returns at the first match, so "--version --help" gives Version and an empty
// span gives ShowWindow.
TCommandLineRequest CommandLineRequest(std::span<const char* const> Args) {
  for (const char* Arg : Args) {
    // The view makes == compare text, not pointers; Arg must not be null.
    const std::string_view A = Arg;
    // Ends the scan, so "-- --help" still gives ShowWindow.
    if (A == "--") break;
    if (A == "--help") return TCommandLineRequest::Help;
    if (A == "--version") return TCommandLineRequest::Version;
  }
  return TCommandLineRequest::ShowWindow;
}

std::string ProgramUsage() {
  return "Usage: quarvel [--help | --version]\n"
         "Open one window, \"Logo Quarvel\", on the X display named by DISPLAY and draw\n"
         "the Quarvel logo in it with OpenGL until the window is closed.\n"
         "\n"
         "  --help     show this text and exit\n"
         "  --version  show the version and exit\n"
         "\n"
         "The program takes no other options; any other argument is ignored.\n"
         "To get the logo as a PNG, SVG or PDF file, see quarvel-snapshot --help.\n"
         "Full documentation: man quarvel\n";
}

// Starting from a std::string makes each + a string concatenation.
std::string ProgramVersion() { return std::string("quarvel ") + QUARVEL_VERSION + "\n"; }
