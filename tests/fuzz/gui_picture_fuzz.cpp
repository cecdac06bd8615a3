// Pictures from files, firmware volumes and the image-resource protocol: whatever the bytes, the decoder choice
// and the PNG, BMP and JPEG decoders behind it answer with a bitmap of sane size or an error.
#include <cstddef>
#include <cstdint>

#include "gui/graphics/image_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  gui::ImageDecoders decoders;
  auto bitmap = decoders.Decode(base::Bytes(data, size));
  if (bitmap) {
    if (bitmap->width() <= 0 || bitmap->height() <= 0) __builtin_trap();
    volatile gui::Pixel last = bitmap->at(bitmap->width() - 1, bitmap->height() - 1);
    (void)last;
  }
  return 0;
}
