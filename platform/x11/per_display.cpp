// Hearing of a connection's close; see per_display.h.
#include "platform/x11/per_display.h"

#include <algorithm>
#include <utility>
#include <vector>

// For XESetCloseDisplay alone; last, as it defines min and max as macros.
#include <X11/Xlibint.h>
#undef min
#undef max

namespace {

std::vector<std::pair<Display*, void (*)(Display*)>>& Watchers() {
  static std::vector<std::pair<Display*, void (*)(Display*)>> Known;
  return Known;
}

int Closing(Display* Dpy, XExtCodes*) {
  std::vector<void (*)(Display*)> Due;
  std::erase_if(Watchers(), [&](const auto& Entry) {
    if (Entry.first != Dpy) return false;
    Due.push_back(Entry.second);
    return true;
  });
  for (auto* Forget : Due) Forget(Dpy);
  return 0;
}

}  // namespace

void WhenDisplayCloses(Display* Dpy, void (*Forget)(Display*)) {
  auto& Known = Watchers();
  const bool Hooked = std::any_of(Known.begin(), Known.end(), [Dpy](const auto& Entry) { return Entry.first == Dpy; });
  // A private extension record is Xlib's way to hear of the close.
  if (!Hooked)
    if (XExtCodes* Codes = XAddExtension(Dpy)) XESetCloseDisplay(Dpy, Codes->extension, Closing);
  Known.emplace_back(Dpy, Forget);
}
