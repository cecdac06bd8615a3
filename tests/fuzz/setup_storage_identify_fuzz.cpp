// A drive's IDENTIFY data, as its controller's driver hands it over: whatever the bytes, the device text is refused
// or fits its line and is terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "setup/frontend/storage_list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char16_t out[setup::kStorageTextChars];
  if (!setup::FormatStorageDeviceText(std::span<const uint8_t>(data, size), out)) return 0;
  size_t length = 0;
  while (length < std::size(out) && out[length] != 0) ++length;
  if (length == std::size(out)) abort();
  return 0;
}
