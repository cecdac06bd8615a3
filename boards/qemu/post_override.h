// The board's own PostServicesOverride, installed on `--board post-override=on`: it takes the pop-up members of the
// POST services in place of the driver's boxes, answers each at once and logs the call as "override: ...".
#pragma once

#include <string_view>

#include "base/result.h"

namespace board {

class PostOverrideDevice {
 public:
  static base::Result<void> Install();
  static void Uninstall();
};

// `--board password=user:TEXT` and `--board password=admin:TEXT` store an encoded password in the engine's
// settings variable before the driver reads it. kInvalidParameter for another form or a text longer than a slot.
base::Result<void> StorePasswordSwitch(std::u16string_view value);

}  // namespace board
