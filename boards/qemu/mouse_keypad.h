// The board's MouseDriverProtocol (switch mouse=keypad): a firmware mouse driver whose window is a small on-screen
// keypad of hexadecimal digits, backspace and enter. While the GUI hosts it, the driver draws through the Graphics
// Output it was handed and reads the pointer through the interface it was handed, once per pass of the GUI's main
// loop (the tablet's end-of-pass member), so it never runs inside the GUI's own work. A key clicked on the keypad
// is typed into the board's key-code input.
#pragma once

#include <cstdint>
#include <span>

#include "base/result.h"
#include "protocols/mouse_driver.h"

namespace board {

// The keypad's look and geometry, apart from any firmware, so that tests can see it.
class Keypad {
 public:
  static constexpr int32_t kWidth = 184;
  static constexpr int32_t kHeight = 208;
  static constexpr int kKeys = 18;  // 16 digits, backspace, enter

  struct Key {
    int32_t x, y, width, height;
    char16_t typed;  // the character the key types
  };
  static const Key& key(int index);
  // The key under a point of the window, or -1.
  static int KeyAt(int32_t x, int32_t y);
  // Whether the key takes input in the mode (protocols::mouse_input).
  static bool Enabled(int index, uint32_t mode);
  // The window's pixels (0xAARRGGBB, kWidth x kHeight, row by row), with the pressed key (or -1) highlighted.
  static void Render(std::span<uint32_t> pixels, uint32_t mode, int pressed);

  // One reading of the pointer: whether it lies in the window (at x, y of the window) and the left button is down.
  // Returns the character of a key that was pressed and released on that key, else 0; pressed() says what to draw.
  char16_t Track(bool inside, int32_t x, int32_t y, bool left, uint32_t mode);
  int pressed() const { return pressed_; }

 private:
  static constexpr int kCancelled = -2;  // held, but no longer over the key it started on
  int pressed_ = -1;
};

class MouseKeypadDevice {
 public:
  // type receives each character the keypad types.
  static base::Result<void> Install(void (*type)(char16_t c), int32_t screen_width, int32_t screen_height);
  static void Uninstall();
  // One look at the pointer; the tablet calls it at the end of every main-loop pass.
  static void Poll();
};

}  // namespace board
