/*
 * Asks the condition before it looks at the steady clock, so even a zero or negative timeout asks
 * it once.
 */
#include "harness/wait.h"

#include <thread>

namespace xtest {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

bool WaitUntil(const std::function<bool()>& Condition, Milliseconds Timeout) {
  const auto Deadline = Clock::now() + Timeout;
  for (;;) {
    if (Condition()) return true;
    if (Clock::now() >= Deadline) return false;
    std::this_thread::sleep_for(Milliseconds(5));
  }
}

}  // namespace xtest
