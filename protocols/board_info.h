// BoardInfoProtocol: the board's clock and memory facts as one record of u32 values. The board driver keeps the
// record current; readers copy the fields they need.
#pragma once

#include <cstddef>
#include <cstdint>

#include "uefi/guid.h"

namespace protocols {

struct BoardInfoProtocol {
  static constexpr uefi::Guid kGuid = uefi::MakeGuid("C95F8BD2-6C07-488D-95D3-603597ACFABF");

  uint32_t cpu_clock_mhz;      // processor clock, MHz
  uint32_t base_clock_tenths;  // base clock, tenths of MHz
  uint32_t cpu_ratio_milli;    // processor ratio x 1000
  uint32_t memory_speed_mhz;   // memory speed, MHz
  uint32_t memory_size_mb;     // installed memory, MB
};
static_assert(offsetof(BoardInfoProtocol, cpu_clock_mhz) == 0);
static_assert(offsetof(BoardInfoProtocol, base_clock_tenths) == 4);
static_assert(offsetof(BoardInfoProtocol, cpu_ratio_milli) == 8);
static_assert(offsetof(BoardInfoProtocol, memory_speed_mhz) == 12);
static_assert(offsetof(BoardInfoProtocol, memory_size_mb) == 16);

}  // namespace protocols
