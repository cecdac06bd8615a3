// Decoded pictures in the graphics output's pixel format: four bytes a pixel (blue, green, red, reserved), rows
// top-down and without padding.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/buffer.h"

namespace codecs {

// A picture holds fewer pixels than this; larger ones are refused before anything is allocated.
inline constexpr uint64_t kMaxPixels = 0x40000000;

inline constexpr size_t kBytesPerPixel = 4;

// What the headers promise: the picture's size and the bytes that its pixels take.
struct PictureSize {
  uint32_t width = 0;
  uint32_t height = 0;
  size_t bytes = 0;
};

struct Picture {
  uint32_t width = 0;
  uint32_t height = 0;
  base::Buffer pixels;  // width x height x 4 bytes
};

}  // namespace codecs
