// Any bytes as a device path and as a hand-off block list: the walks end, and what they report lies inside the
// bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/support/device_path_builder.h"
#include "engine/support/firmware_tables.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes bytes(data, size);
  const engine::DevicePathExtent extent = engine::MeasureDevicePath(bytes);
  if (extent.size() > size) std::abort();

  size_t offset = 0;
  for (int steps = 0; steps < 1000; ++steps) {
    base::Result<size_t> next = engine::FindNextCapsuleHob(bytes, offset);
    if (!next) break;
    if (*next <= offset || *next + sizeof(uefi::HobHeader) > size) std::abort();
    offset = *next;
  }
  return 0;
}
