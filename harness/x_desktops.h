// The desktops a session can start, one row each, for the session's own
// files (x_session.cpp starts the server, x_desktops.cpp the desktop on it):
// the command line, its environment, a compositor beside it, and whether it
// is a Wayland session that brings its own Xwayland in place of Xvfb.
//
// Needs from the caller: a name from WindowManagers(). Does not: start
// anything; XSession does, with the row's command.
#pragma once

#include <string>
#include <vector>

#include "harness/process.h"

namespace xtest {

// How each desktop is started. Each reads its configuration below HOME (or
// the XDG folders), which the session points at a directory of its own.
// "{config}": the i3 configuration file; "{report}": the command a Wayland
// session runs, which reports its Xwayland's DISPLAY; "{socket}": the
// Wayland socket's name; "{weston}": weston's configuration file.
struct TManagerCommand {
  const char* Name = "";
  std::vector<std::string> Argv = {};
  // A Wayland session: Argv is the compositor, there is no Xvfb, and the
  // program runs on the compositor's Xwayland.
  bool Wayland = false;
  // Added to Argv to take over a screen another manager holds; empty when
  // Argv has it already or the manager has no such way.
  std::vector<std::string> Replace = {};
  bool Replaces = false;  // it can take over a held screen (with Replace)
  // Started once the manager manages windows: a compositor of its own.
  std::vector<std::string> Companion = {};
  harness::Process::EnvChanges Env = {};
};

// The row of the desktop called Name; throws std::runtime_error for a name
// the table lacks.
const TManagerCommand& CommandOf(const std::string& Name);

}  // namespace xtest
