// Any bytes as a device path to show: the walk ends, stays inside the bytes, and the text stays inside its buffer
// and is terminated.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/boot/device_path_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  char16_t text[engine::kDevicePathTextChars];
  const size_t written = engine::FormatDevicePathText(base::Bytes(data, size), text);
  if (written >= engine::kDevicePathTextChars || text[written] != 0) std::abort();
  // A small buffer cuts the text and still terminates it.
  char16_t small[7];
  const size_t cut = engine::FormatDevicePathText(base::Bytes(data, size), small);
  if (cut >= 7 || small[cut] != 0) std::abort();
  return 0;
}
