// BMP files from the board's volumes, boot-flow images and the toolkit: whatever the bytes, the decoder answers with
// a picture whose buffer holds exactly its pixels, or an error.
#include <cstddef>
#include <cstdint>

#include "codecs/bmp.h"

namespace {
// Pictures that the headers describe as larger are measured, not decoded, to keep runs quick.
constexpr size_t kMaxDecodedBytes = 16 << 20;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const base::Bytes file(data, size);
  auto measured = codecs::MeasureBmp(file);
  if (!measured || measured->bytes > kMaxDecodedBytes) return 0;
  auto picture = codecs::DecodeBmp(file);
  if (picture && (picture->pixels.size() != size_t(picture->width) * picture->height * 4 ||
                  picture->width != measured->width || picture->height != measured->height)) {
    __builtin_trap();
  }
  return 0;
}
