// The one poll the harness waits with where no event tells it a state has
// come: a condition asked again every few milliseconds until it holds or
// its timeout passes.
//
// Needs from the caller: a condition that is cheap to ask and ends the wait
// by holding (or by noticing that it never can, e.g. its process ended).
// Does not: sleep for a fixed time to decide anything, or throw; the timeout
// is a hang guard, not a speed goal.
#pragma once

#include <chrono>
#include <functional>

namespace xtest {

using Milliseconds = std::chrono::milliseconds;

// Polls Condition every few milliseconds until it holds or Timeout passes.
// Returns whether it held.
bool WaitUntil(const std::function<bool()>& Condition, Milliseconds Timeout);

}  // namespace xtest
