// The GUI's time base: the processor's time-stamp counter, measured once against a 1 ms stall.
#pragma once

#include <cstdint>

#include "gui/runtime/input.h"

namespace gui {

// t ticks at f ticks a second in milliseconds, without overflowing 64 bits.
uint64_t TicksToMilliseconds(uint64_t t, uint64_t f);

class TscClock : public Clock {
 public:
  // stall waits the given microseconds (the boot services' Stall on the board).
  using Stall = void (*)(uint64_t microseconds);
  explicit TscClock(Stall stall) : stall_(stall) {}
  uint64_t Frequency();
  uint64_t Milliseconds() override;

 private:
  Stall stall_;
  uint64_t frequency_ = 0;
};

}  // namespace gui
