// What the driver's own allocations (operator new and the C library's malloc) hold of the boot services' pool, as
// the image's runtime counts them: the bytes handed out now and the most handed out at once since the last reset
// of the peak. Nothing counts them in the native build, where both stay 0.
#pragma once

#include <cstdint>

namespace uefi {

struct PoolFigures {
  uint64_t in_use = 0;
  uint64_t peak = 0;
};

PoolFigures& DriverPoolFigures();

inline void CountPoolAllocation(uint64_t bytes) {
  PoolFigures& f = DriverPoolFigures();
  f.in_use += bytes;
  if (f.in_use > f.peak) f.peak = f.in_use;
}
inline void CountPoolRelease(uint64_t bytes) {
  PoolFigures& f = DriverPoolFigures();
  f.in_use = bytes > f.in_use ? 0 : f.in_use - bytes;
}
// The peak starts again from what is in use now.
inline void ResetPoolPeak() { DriverPoolFigures().peak = DriverPoolFigures().in_use; }

}  // namespace uefi
