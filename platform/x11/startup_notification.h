// Internal to platform/: the launcher's side of freedesktop startup
// notification. A launcher that starts us with DESKTOP_STARTUP_ID shows
// feedback (a busy cursor, a taskbar entry) until we say we are up: our
// windows name the id (_NET_STARTUP_ID), and once the first of them is on
// the screen a "remove" message for it goes to the root.
//
// Needs from the caller: one thread; TakeStartupId before anything starts a
// child process. Does not: send "new" or "change" messages (those are the
// launcher's), or use the id's timestamp.
#pragma once

#include <X11/Xlib.h>

#include <array>
#include <string>
#include <vector>

// Takes DESKTOP_STARTUP_ID from the environment and unsets it there, so
// that no child the program starts claims the same launch. Later calls do
// nothing.
void TakeStartupId();

// Sets _NET_STARTUP_ID on W while there is an id.
void SetStartupId(Display* Dpy, Window W);

// Says the startup is complete: the "remove" message for the id, sent to
// the root from the application's leader window, the first time only; the
// id is forgotten after. Nothing without an id.
void CompleteStartup(Display* Dpy);

// The message's text for an id: "remove: ID=" and the id quoted (double
// quotes, with a backslash before each blank, quote and backslash in it).
std::string StartupRemoveMessage(const std::string& Id);

// The pieces a message goes in: the 20 bytes of one format-8 ClientMessage
// each, the text with its nul byte, the last piece padded with nuls.
std::vector<std::array<char, 20>> StartupMessagePieces(const std::string& Message);
