// Reading a selection (the clipboard) from a test's server as any other
// client reads it: ConvertSelection to a window of the test's own, then the
// owner's answer (SelectionNotify) and the property it wrote.
//
// Needs from the caller: a connection of its own (its events are read
// here). Does not: take the large (INCR) transfer, or own a selection.
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

#include "harness/wait.h"

namespace xtest {

struct SelectionValue {
  std::string Type;   // the property's type, by name (UTF8_STRING, STRING, ATOM...)
  std::string Bytes;  // its data as written
};

// Selection converted to Target; nothing when no one owns it, the owner
// refuses, or no answer comes within Timeout (a hang guard).
std::optional<SelectionValue> ReadSelection(Display* Dpy, const char* Selection, const char* Target,
                                            Milliseconds Timeout);

}  // namespace xtest
