/*
 * Steps simulated time from one deadline to the next, the earlier of the first armed timer and the
 * first scheduled action, and runs what is due at each stop. Due timers fire before due actions.
 * Callbacks may advance the clock themselves, so the time is set only where that moves it forward.
 */
#include "tests/fake_uefi/clock.h"

#include <algorithm>

#include "tests/fake_uefi/firmware.h"

namespace fake {

void Clock::At(Nanoseconds when, std::function<void()> action) { actions_.emplace(when, std::move(action)); }

Nanoseconds Clock::NextDeadline(bool* found) const {
  bool have_timer = false;
  const Nanoseconds timer = firmware_.events().NextTimerDeadline(&have_timer);
  *found = have_timer || !actions_.empty();
  if (!have_timer) return actions_.empty() ? now_ : actions_.begin()->first;
  if (actions_.empty()) return timer;
  return std::min(timer, actions_.begin()->first);
}

void Clock::RunDue() {
  firmware_.events().FireTimersDue(now_);
  while (!actions_.empty() && actions_.begin()->first <= now_) {
    // The action leaves the map before it runs, because it may schedule others or advance the
    // clock and so re-enter this loop.
    auto action = std::move(actions_.begin()->second);
    actions_.erase(actions_.begin());
    action();
  }
}

void Clock::Advance(Nanoseconds duration) {
  const Nanoseconds target = now_ + duration;
  for (;;) {
    bool found = false;
    const Nanoseconds next = NextDeadline(&found);
    if (!found || next > target) break;
    if (next > now_) now_ = next;
    RunDue();
  }
  now_ = std::max(now_, target);  // a notify that stalled may have gone past it
  RunDue();
}

bool Clock::AdvanceToNextDeadline() {
  bool found = false;
  const Nanoseconds next = NextDeadline(&found);
  if (!found) return false;
  if (next > now_) now_ = next;
  RunDue();
  return true;
}

}  // namespace fake
