// A driver that reports the health of the controllers it manages, one in each state that a repair, a reconnect or a
// reboot answers, and whose repair reports what it did through its messages.
//
// With `health=on` the launcher installs it: a driver handle with Driver Health, Component Name 2 and a string
// package of its messages in the HII Database, and five controller handles, each with a device path under the
// chipset's root port 1C (functions 0 to 4): healthy, repair required, failed, reconnect required, reboot required.
// A repair of the second runs its progress from 0 to 100, makes it healthy and leaves the message "Repaired: the
// cache was rebuilt". Each call is logged (`board: health: ...`).
#pragma once

#include "base/result.h"

namespace board {

class HealthDriver {
 public:
  // True when the switch asks for the driver.
  static bool Wanted();
  static base::Status Install();
  static void Uninstall();
};

}  // namespace board
