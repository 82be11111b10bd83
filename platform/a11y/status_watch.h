// Whether assistive technology is on, as the desktop's accessibility bus
// launcher says on the session bus (org.a11y.Status: IsEnabled or
// ScreenReaderEnabled), asked once without waiting for the answer and
// followed while the program runs, on a D-Bus connection of its own that
// the event loop serves (event_loop.h).
//
// Needs from the caller: an event loop that waits with NextEvent, one
// thread. Does not: touch the accessibility bus itself, block on the bus,
// or end the program when the bus goes (it then stops listening: off).
#pragma once

#include <functional>

// Starts asking; OnEnabled is called from the event loop's wait, once, the
// first time the answer or a later change says on. False (and nothing
// more happens) when there is no session bus to ask.
bool WatchAccessibilityStatus(std::function<void()> OnEnabled);

// Stops listening and closes the connection.
void StopWatchingAccessibilityStatus();
