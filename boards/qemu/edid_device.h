// EDID Discovered for the screen, as a monitor would report it: with `edid=WIDTHxHEIGHT` the board installs, on the
// Graphics Output that has a device path, a 128-byte EDID whose first detailed timing is WIDTH x HEIGHT and marked
// as the preferred one. Without the switch the screen has none, as on the platform.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"

namespace board {

inline constexpr size_t kEdidSize = 128;

// The EDID block for a native size: header, feature support with the preferred-timing bit, the first detailed
// timing of that size, and the checksum.
void BuildEdid(uint32_t width, uint32_t height, std::span<uint8_t, kEdidSize> edid);

class EdidDevice {
 public:
  // kNotStarted without the switch; kInvalidParameter when it does not name a size.
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
