// Internal to platform/: the desktop's XSETTINGS (the settings manager that
// owns _XSETTINGS_S<screen> publishes them on its window's
// _XSETTINGS_SETTINGS property), as GTK reads its theme and fonts from
// them where no portal runs.
//
// Needs from the caller: an open Display, one thread. Does not: follow
// later changes, or read integers and colours (no caller needs them).
#pragma once

#include <X11/Xlib.h>

#include <optional>
#include <string>

// The string setting Name (e.g. "Net/ThemeName") on the default screen;
// nothing when no settings manager runs or it does not set Name.
std::optional<std::string> XSettingsString(Display* Dpy, const std::string& Name);
