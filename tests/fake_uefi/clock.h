// The fake firmware's time: it stands still until a test advances it, Stall() is called, or WaitForEvent() idles
// until the next timer. Timers and scheduled test actions fire in time order as it moves.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>

namespace fake {

class Firmware;

using Nanoseconds = std::chrono::nanoseconds;

class Clock {
 public:
  explicit Clock(Firmware& firmware) : firmware_(firmware) {}

  // Time since power-on.
  Nanoseconds now() const { return now_; }

  // Moves time forward, firing every timer and action that falls due on the way, each at its own moment.
  void Advance(Nanoseconds duration);
  // Runs action when the time reaches when (at once, on the next advance, if it already has).
  void At(Nanoseconds when, std::function<void()> action);
  void After(Nanoseconds delay, std::function<void()> action) { At(now_ + delay, std::move(action)); }

  // Jumps to the next timer deadline or scheduled action; false when there is none (nothing would ever wake).
  bool AdvanceToNextDeadline();

  // The wall-clock time at power-on, as seconds since 1970 (UTC); GetTime() adds the time since.
  int64_t boot_epoch_seconds = 1798761600;  // 2027-01-01 00:00:00

 private:
  Nanoseconds NextDeadline(bool* found) const;
  void RunDue();

  Firmware& firmware_;
  Nanoseconds now_{0};
  std::multimap<Nanoseconds, std::function<void()>> actions_;
};

}  // namespace fake
