#include "gui/runtime/clock.h"

#include "uefi/hardware.h"

namespace gui {

uint64_t TicksToMilliseconds(uint64_t t, uint64_t f) {
  if (f == 0) return 0;
  const uint64_t r = t % f;
  const int h = r == 0 ? 0 : 63 - __builtin_clzll(r);
  const int s = h > 33 ? h - 33 : 0;
  const uint64_t divisor = f >> s;
  return (t / f) * 1000 + (divisor == 0 ? 0 : ((r >> s) * 1000) / divisor);
}

uint64_t TscClock::Frequency() {
  if (frequency_ == 0) {
    const uint64_t before = uefi::Hardware().ReadTimeStampCounter();
    stall_(1000);
    const uint64_t after = uefi::Hardware().ReadTimeStampCounter();
    frequency_ = (after - before) * 1000;
    if (frequency_ == 0) frequency_ = 1000;  // a counter that stands still: one tick a millisecond
  }
  return frequency_;
}

uint64_t TscClock::Milliseconds() { return TicksToMilliseconds(uefi::Hardware().ReadTimeStampCounter(), Frequency()); }

}  // namespace gui
