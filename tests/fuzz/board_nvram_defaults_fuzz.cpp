// Any bytes as the board's NVRAM defaults: a parsed image has only records that lie inside it, with terminated names
// and attributes the board may write.
#include <cstddef>
#include <cstdint>

#include "boards/qemu/nvram_defaults.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static board::NvramDefaults defaults;
  if (!board::ParseNvramDefaults(base::Bytes(data, size), defaults).ok()) {
    if (defaults.count != 0) __builtin_trap();
    return 0;
  }
  for (size_t i = 0; i < defaults.count; ++i) {
    const board::NvramDefault& record = defaults.records[i];
    if (!record.data.empty() && (record.data.data() < data || record.data.data() + record.data.size() > data + size))
      __builtin_trap();
    bool terminated = false;
    for (char16_t c : record.name) terminated = terminated || c == u'\0';
    if (!terminated || (record.attributes & ~7u) != 0) __builtin_trap();
  }
  return 0;
}
