// The running firmware's own flash driver, which the launcher installs. Its Validate is the one that decides
// whether a capsule may be flashed at all: it accepts only a capsule whose signature the build's capsule key
// verifies. Its Flash writes such a capsule as the capsule's own driver would.
#pragma once

#include "base/result.h"

namespace board {

class ResidentFlashDevice {
 public:
  static base::Result<void> Install();
  // With `flash-tool=open`, EnterQvUpdate is set before the driver loads, so that setup opens the flash tool.
  static base::Result<void> ApplySwitch();
};

}  // namespace board
