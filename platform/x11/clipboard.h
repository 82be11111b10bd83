// Internal to platform/: the program's text on the desktop's clipboard
// (the CLIPBOARD selection), held by a hidden window of the program's own
// so that it stays there after the window it was copied from has gone, and
// handed to a clipboard manager (CLIPBOARD_MANAGER, SAVE_TARGETS) when the
// connection closes, so that it outlives the program.
//
// Needs from the caller: an open Display whose events go through NextEvent
// (event_loop.h), which serves the other clients' requests. Does not: read
// the clipboard, or offer anything but text (as UTF8_STRING, STRING and
// TEXT).
#pragma once

#include <X11/Xlib.h>

#include <string>

// Puts Text (UTF-8) on the clipboard at the server time When (the time of
// the key that asked). False when the server gave the clipboard to someone
// else.
bool SetClipboardText(Display* Dpy, const std::string& Text, Time When);

// The text the program holds on the clipboard; empty when it holds none
// (never copied, or another client has taken the clipboard since).
std::string HeldClipboardText();

// Where the program holds the clipboard and a clipboard manager runs:
// asks the manager to save it and serves the manager's requests until it
// says it is done (or, should it never answer, for a few seconds). Called as
// the connection closes; a program that never copied asks nothing.
void SaveClipboard(Display* Dpy);
