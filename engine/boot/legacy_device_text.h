// The texts that name a legacy device by its device path, and the BBS node a legacy option's path starts with. The
// paths come from the platform and from NVRAM, so every walk is bounded by the node lengths and the buffer, and a
// node too short for the fields its text shows has no text. Touches no firmware.
#pragma once

#include <cstdint>
#include <optional>

#include "base/bytes.h"

namespace engine {

// The BBS device type of a path that starts with a BBS node; nothing for any other path.
std::optional<uint16_t> BbsDeviceType(base::Bytes path);

// The text of the last messaging node that has one: which engine string, and its arguments. The ATAPI text says
// "SATA" when the drive's IDENTIFY word 76 (`sata_capabilities`, when the BIOS lists the drive) reports SATA speeds.
struct DeviceText {
  uint16_t string_id = 0;
  uint64_t first = 0;
  uint64_t second = 0;
  char address[2 * 32 + 1] = {};  // a MAC address node's address as hex digits, its %a
};
std::optional<DeviceText> ChooseDeviceText(base::Bytes path, std::optional<uint16_t> sata_capabilities);

}  // namespace engine
