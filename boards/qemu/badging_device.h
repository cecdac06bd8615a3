// OEM Badging with `badge=on`: the text POST screen's badge picture of the board's volume, offered once, at the
// bottom right of the logo screen, 24 pixels in from either edge.
#pragma once

#include "base/result.h"

namespace board {

class BadgingDevice {
 public:
  // kNotStarted without the switch.
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
