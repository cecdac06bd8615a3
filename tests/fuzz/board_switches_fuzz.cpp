// Any bytes as the launcher's command line: every switch found lies inside the line and has a key, and any value
// given as settings' bytes stays inside them.
#include <cstddef>
#include <cstdint>

#include "boards/qemu/post_settings.h"
#include "boards/qemu/switches.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  board::Switches::Parse(data, size);
  for (size_t i = 0; i < board::Switches::count(); ++i) {
    const board::Switch& s = board::Switches::at(i);
    if (s.key.empty()) __builtin_trap();
    (void)board::Switches::Find(s.key);
    // A value as the settings' bytes: whatever it says, nothing is written outside them.
    uint8_t setup[452] = {};
    (void)board::ApplySetupBytes(s.value, setup);
  }
  return 0;
}
