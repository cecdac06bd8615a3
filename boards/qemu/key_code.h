// The board's KeyCodeProtocol on the console-input handle, over that handle's Simple Text Input Ex (or plain
// Simple Text Input where the console offers no more): key records with shift and toggle state.
#pragma once

#include "base/result.h"

namespace board {

class KeyCodeDevice {
 public:
  static base::Result<void> Install();
  static void Uninstall();
  // A character typed by another device of the board (the on-screen keypad); it is read before the console's keys.
  static void Type(char16_t c);
};

}  // namespace board
