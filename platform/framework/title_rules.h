// The application object's two text rules, kept apart from X so that tests
// reach them without a server.
#pragma once

#include <string>
#include <string_view>

// Title rule: the file name without its directory, cut at its first ".",
// every character after the first lower-cased (UTF-8 aware; never yields
// invalid UTF-8).
std::string ApplicationTitle(std::string_view ExecutablePath);

// Full-stop rule: a non-empty message whose last character's code is above
// that of "." gains a ".".
std::string WithFullStop(std::string_view Message);
