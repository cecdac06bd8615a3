// The name of a controller as the driver that manages it gives it through Component Name 2 or Component Name.
#pragma once

#include "base/result.h"
#include "uefi/types.h"

namespace engine {

struct ControllerName {
  const char16_t* name = nullptr;  // the driver's own text: not freed, valid while the driver is
  bool of_child = false;           // named by the driver that opened the controller for `child`
};

// Finds the managing driver from the open entries of every protocol on the controller (Disk I/O excepted): an
// agent that opened it BY_DRIVER, or BY_CHILD_CONTROLLER for `child` when a child is given. Each such agent is asked
// through Component Name 2 in "en-US", then "en", else through Component Name in "eng"; the first answer wins.
// kNotFound when no driver names it.
base::Result<ControllerName> GetControllerName(uefi::Handle controller, uefi::Handle child);

}  // namespace engine
