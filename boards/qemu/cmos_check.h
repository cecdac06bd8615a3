// The CMOS check and decision protocols, switched on with `cmos=ok` (the check finds nothing) or `cmos=fault` (it
// finds a fault, asks, and the answer enters setup). Every call is logged.
#pragma once

#include <string_view>

#include "base/result.h"

namespace board {

class CmosCheckDevice {
 public:
  static base::Result<void> Install(std::u16string_view mode);
  static void Uninstall();
};

}  // namespace board
