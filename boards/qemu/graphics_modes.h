// The order of the graphics modes. The platform's first mode 1024 pixels wide is 1024x600, and a board offers
// 1024x768 first. Each Graphics Output of the platform gets a thin filter in place: its mode numbers are renumbered
// so that 1024x768 comes first among the modes 1024 wide, the rest keep their order, and Blt stays the platform's.
// The filter works in place, on the platform's own interface, because a client may take the first Graphics Output
// in the database or the console's: a new handle would be found by neither, and reinstalling the interface would
// disconnect the consoles.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/result.h"

namespace board {

struct ModeSize {
  uint32_t width;
  uint32_t height;
};

// The platform's mode numbers in the order that the board offers them: order[offered] = platform mode. Returns
// false, with order the identity, when 1024x768 already comes first or is missing.
bool OfferedModeOrder(std::span<const ModeSize> modes, std::span<uint32_t> order);

class GraphicsModes {
 public:
  // Filters every Graphics Output and sets the console's to 1024x768. Fails with EFI_NOT_FOUND without one.
  static base::Result<void> Install();
  // Gives each interface its own functions and mode back, in the mode it is in.
  static void Remove();
};

}  // namespace board
