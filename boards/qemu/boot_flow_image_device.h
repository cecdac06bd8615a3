// The boot-flow image with `boot-flow-image=on`: when the boot flow asks for it, the driver draws this picture (the
// text POST screen's badge from the volume) at (40, 40) and calls Finish, which the log shows as
// `board: boot-flow image finished`.
#pragma once

#include "base/result.h"

namespace board {

class BootFlowImageDevice {
 public:
  // kNotStarted without the switch.
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
