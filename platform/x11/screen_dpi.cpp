// Xft.dpi and the scale it gives; see screen_dpi.h.
#include "platform/x11/screen_dpi.h"

#include <X11/Xresource.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

constexpr double kDefaultDpi = 96;
constexpr double kLeastDpi = 24;
constexpr double kMostDpi = 960;

}  // namespace

std::optional<double> ParseDpi(std::string_view Text) {
  // strtod needs a terminating nul, which a string_view does not promise, so the text is copied
  // first.
  const std::string Value(Text);
  const char* Start = Value.c_str();
  while (*Start == ' ' || *Start == '\t') ++Start;
  char* End = nullptr;
  const double Dpi = std::strtod(Start, &End);
  if (End == Start) return std::nullopt;
  while (*End == ' ' || *End == '\t') ++End;
  // Only blanks may follow the number: "96 " passes, "96dpi" does not. Both limits are themselves
  // accepted.
  if (*End != '\0' || !std::isfinite(Dpi) || Dpi < kLeastDpi || Dpi > kMostDpi) return std::nullopt;
  return Dpi;
}

double ScreenDpi(Display* Dpy) {
  const char* Resources = XResourceManagerString(Dpy);
  if (Resources == nullptr) return kDefaultDpi;
  XrmInitialize();
  XrmDatabase Database = XrmGetStringDatabase(Resources);
  if (Database == nullptr) return kDefaultDpi;
  char* Type = nullptr;
  XrmValue Value{};
  std::optional<double> Dpi;
  // Value.size counts the nul, hence the one taken off. Value.addr points into the database, so
  // the text is parsed before XrmDestroyDatabase.
  if (XrmGetResource(Database, "Xft.dpi", "Xft.Dpi", &Type, &Value) && Value.addr != nullptr)
    Dpi = ParseDpi(std::string_view(Value.addr, Value.size > 0 ? Value.size - 1 : 0));
  XrmDestroyDatabase(Database);
  return Dpi.value_or(kDefaultDpi);
}

// 120 dpi gives 1.25 * 4 = 5, so 1.25; 100 gives 4.17, rounded to 4, so 1. The floor keeps a tiny
// Dpi from giving 0.
double ScaleForDpi(double Dpi) { return std::max(0.25, std::round(Dpi / kDefaultDpi * 4) / 4); }
