// The variable overlay: the platform's variable store refuses some global variables by the time the driver runs
// (PlatformLangCodes, OsIndicationsSupported and BootOptionSupport are write-protected, and Timeout always reads
// 0), so the board serves them itself. It wraps the runtime services' GetVariable and SetVariable, keeps those
// four in memory and keeps Timeout across boots in a variable of its own. An operating system must see the
// platform as it is: the overlay takes itself away when boot services end.
#pragma once

#include "base/result.h"

namespace board {

class VariableOverlay {
 public:
  static base::Result<void> Install();
  static void Remove();
  // With the switch `nvram-fail=NAME`: from now on every write of a variable of that name (whatever its GUID) fails
  // with EFI_DEVICE_ERROR, as a worn store would, and the log says so for each.
  static void ArmWriteFault();
};

}  // namespace board
