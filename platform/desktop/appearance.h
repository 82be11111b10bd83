// The desktop's appearance preferences as the Settings portal publishes
// them on the session bus (org.freedesktop.portal.Settings, namespace
// org.freedesktop.appearance): a dark or light colour scheme, and higher
// contrast. Read where a window is about to be drawn; a portal that is not
// running is not started.
//
// Needs from the caller: nothing (it connects to the session bus itself
// and closes the connection again). Does not: follow later changes, or
// wait longer than the limit given for a bus that does not answer.
#pragma once

#include <chrono>
#include <optional>

struct TAppearance {
  bool PrefersDark = false;   // color-scheme 1
  bool HigherContrast = false;  // contrast 1
};

// The portal's answer; nothing when there is no session bus, no portal on
// it, or no answer within Limit.
std::optional<TAppearance> PortalAppearance(std::chrono::milliseconds Limit);
