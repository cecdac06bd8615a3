// Any bytes as the board image: a volume that is found lies inside the image, page-aligned, with its signature.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "boards/qemu/board_volume.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto place = board::FindAttachedVolume(base::Bytes(data, size));
  if (place.ok()) {
    if (place->offset % 4096 != 0 || place->offset + place->length > size) __builtin_trap();
    if (std::memcmp(data + place->offset + 40, "_FVH", 4) != 0) __builtin_trap();
  }
  return 0;
}
