// The board's Console Control device: which of text and graphics owns the screen. Switching to text clears the
// screen for the text console; switching to graphics hides the text cursor, so that nothing blinks over a picture.
#pragma once

#include "base/result.h"
#include "protocols/console_control.h"
#include "uefi/types.h"

namespace board {

class ConsoleControlDevice {
 public:
  static base::Result<void> Install();
  static void Uninstall();
};

}  // namespace board
