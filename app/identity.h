// Who the program is to a user at a terminal: its name and version, and the
// few lines `quarvel --help` prints. The window's identity for the desktop
// (class, icon) is the main form's.
//
// Needs from the caller: nothing. Does not: parse anything beyond the two
// options GNU programs are expected to answer; every other argument is the
// caller's to ignore.
#pragma once

#include <span>
#include <string>

// What the command line asks for: the window (whatever arguments there are),
// or one of the two answers a program gives without starting.
enum class TCommandLineRequest { ShowWindow, Help, Version };

// The first of "--help" and "--version" among Args decides; "--" ends the
// options, as getopt has it, so a "--help" after it is just an argument.
TCommandLineRequest CommandLineRequest(std::span<const char* const> Args);

// "Usage: quarvel ...", what the program does, that it takes no other
// options, and where its manual is.
std::string ProgramUsage();
// "quarvel VERSION", one line.
std::string ProgramVersion();
