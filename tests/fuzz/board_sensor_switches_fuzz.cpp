// The sensor switches from the launcher's command line: whatever the words, they are applied or refused, and a
// fixed reading is what the switch said.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "boards/qemu/board_machine.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string_view text(reinterpret_cast<const char16_t*>(data), size / 2);
  board::BoardMachine board;
  board.ApplyFixSwitch(text);
  board.ApplyFailSwitch(text);
  return 0;
}
