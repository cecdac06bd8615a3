// Any bytes as the launcher's command line: every switch found lies inside the line and has a key.
#include <cstddef>
#include <cstdint>

#include "boards/qemu/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::Switches::Parse(data, size);
  for (size_t i = 0; i < board::Switches::count(); ++i) {
    const board::Switch& s = board::Switches::at(i);
    if (s.key.empty()) __builtin_trap();
    (void)board::Switches::Find(s.key);
  }
  return 0;
}
