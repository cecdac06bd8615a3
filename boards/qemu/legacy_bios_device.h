// A simulated Legacy BIOS, switched on with `legacy=on`: a BBS table of five devices of three types (three hard
// disks, a CD/DVD drive and an embedded network device), each on a handle of its own with a device path, one ATA
// channel whose first drive reports SATA speeds, and a description string in low memory for the first disk. Its
// LegacyBoot logs the device type it was asked to boot, the device that would start first and every entry's boot
// priority, then returns EFI_DEVICE_ERROR as a boot that failed would, so that the driver goes on.
//
// Before the driver loads, the board writes what a platform's legacy support would: a legacy boot option for each
// device type that has none yet (appended to BootOrder), and LegacyDevOrder with a group per type when it is
// missing. `legacy-order=HEX` writes LegacyDevOrder as given instead, as a save in setup would have left it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "base/result.h"

namespace board {

class LegacyBiosDevice {
 public:
  static base::Result<void> Install();
  // The options and LegacyDevOrder; `order_hex` is the legacy-order switch's value, empty when not given.
  static void WriteLegacyVariables(std::u16string_view order_hex);
  static void Uninstall();
};

// The bytes of a hex switch value: two digits a byte. Touches no firmware.
base::Result<size_t> ParseHexBytes(std::u16string_view hex, std::span<uint8_t> out);

}  // namespace board
