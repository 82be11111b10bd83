// The event loop's wait; see event_loop.h.
#include "platform/x11/event_loop.h"

#include <algorithm>
#include <chrono>

#include "platform/x11/placement.h"

namespace {

std::vector<TWaitSource*>& Sources() {
  static std::vector<TWaitSource*> Added;
  return Added;
}

std::vector<TEventFilter>& Filters() {
  static std::vector<TEventFilter> Added;
  return Added;
}

bool Filtered(Display* Dpy, XEvent& Event) {
  for (const TEventFilter Filter : Filters())
    if (Filter(Dpy, Event)) return true;
  return false;
}

}  // namespace

void AddWaitSource(TWaitSource& Source) { Sources().push_back(&Source); }

void RemoveWaitSource(TWaitSource& Source) { std::erase(Sources(), &Source); }

void AddEventFilter(TEventFilter Filter) {
  if (std::find(Filters().begin(), Filters().end(), Filter) == Filters().end()) Filters().push_back(Filter);
}

void NextEvent(Display* Dpy, XEvent& Event) {
  using Clock = std::chrono::steady_clock;
  std::vector<pollfd> Fds;
  std::vector<std::pair<TWaitSource*, std::size_t>> Served;
  for (;;) {
    // XPending flushes what we asked and reads what has come.
    if (XPending(Dpy) > 0) {
      XNextEvent(Dpy, &Event);
      if (Filtered(Dpy, Event)) continue;
      return;
    }
    const Clock::time_point Wake = SettlePlacements(Dpy);
    // Settling may have asked the server, and its answers may be in.
    if (XPending(Dpy) > 0) continue;
    int Timeout = -1;
    if (Wake != Clock::time_point::max()) {
      const auto Left = std::chrono::ceil<std::chrono::milliseconds>(Wake - Clock::now());
      Timeout = static_cast<int>(std::max<long long>(0, Left.count()));
    }
    Fds.assign(1, pollfd{ConnectionNumber(Dpy), POLLIN, 0});
    Served.clear();
    // A copy: a source's Dispatch may add another (accessibility turned on).
    for (TWaitSource* Source : std::vector<TWaitSource*>(Sources())) {
      Served.emplace_back(Source, Fds.size());
      const int Limit = Source->Prepare(Fds);
      if (Limit >= 0 && (Timeout < 0 || Limit < Timeout)) Timeout = Limit;
    }
    poll(Fds.data(), Fds.size(), Timeout);
    for (const auto& [Source, First] : Served)
      if (std::find(Sources().begin(), Sources().end(), Source) != Sources().end()) Source->Dispatch(Fds, First);
  }
}
