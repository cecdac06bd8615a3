// What the earlier boot phases would have left in the hand-off blocks for a flash update: the boot mode
// (`boot-mode=0x12` flash update, `0x20` recovery) and a firmware capsule in memory (`memory-capsule=PATH`, a file
// of the USB stick read into memory). The platform's list is copied with the changes and the copy takes its place
// in the configuration table, so that whoever looks for the list later finds them.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"

namespace board {

class HandOffSwitches {
 public:
  // Applies the switches given; nothing when none is.
  static base::Result<void> Apply();

  // "0x12" and "0x20" (or decimal): the boot modes that the switch takes.
  static std::optional<uint32_t> ParseBootMode(std::u16string_view text);
};

}  // namespace board
