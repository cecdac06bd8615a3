// The change log comes back from NVRAM as it was stored, or as anything else: cutting it into lines never reads
// outside it, and the lines hold no more characters than it has.
#include <cstddef>
#include <cstdint>

#include "setup/frontend/save_summary.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::u16string> lines = setup::SplitEventLog(base::Bytes(data, size));
  size_t characters = 0;
  for (const std::u16string& l : lines) characters += l.size() + 1;
  if (characters > size / 2 + 1) __builtin_trap();
  return 0;
}
