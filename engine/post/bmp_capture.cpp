#include "engine/post/bmp_capture.h"

#include <cstring>

namespace engine {

uint64_t BmpRowStride(uint32_t width) { return (uint64_t{width} * 3 + 3) / 4 * 4; }

base::Result<uint64_t> BmpFileSize(uint32_t width, uint32_t height) {
  const uint64_t size = kBmpHeaderSize + BmpRowStride(width) * height;
  if (size > UINT32_MAX) return base::kOutOfResources;
  return size;
}

base::Result<void> EncodeBmp24(std::span<const uint32_t> pixels, uint32_t width, uint32_t height,
                               base::MutableBytes out) {
  const uint64_t file_size = TRY(BmpFileSize(width, height));
  if (out.size() < file_size || pixels.size() < uint64_t{width} * height) return base::kBufferTooSmall;
  const uint64_t stride = BmpRowStride(width);
  base::ByteWriter header(out.first(kBmpHeaderSize));
  TRY(header.Le8('B'));
  TRY(header.Le8('M'));
  TRY(header.Le32(static_cast<uint32_t>(file_size)));
  TRY(header.Le32(0));  // two reserved words
  TRY(header.Le32(kBmpHeaderSize));
  TRY(header.Le32(40));  // the info header
  TRY(header.Le32(width));
  TRY(header.Le32(height));  // positive: rows bottom-up
  TRY(header.Le16(1));
  TRY(header.Le16(24));
  TRY(header.Le32(0));  // no compression
  TRY(header.Le32(static_cast<uint32_t>(stride * height)));
  TRY(header.Fill(0, 16));  // resolutions and colour counts
  for (uint32_t row = 0; row < height; ++row) {
    uint8_t* line = out.data() + kBmpHeaderSize + stride * (height - 1 - row);
    const uint32_t* source = pixels.data() + size_t{row} * width;
    for (uint32_t x = 0; x < width; ++x) {
      line[x * 3] = static_cast<uint8_t>(source[x]);
      line[x * 3 + 1] = static_cast<uint8_t>(source[x] >> 8);
      line[x * 3 + 2] = static_cast<uint8_t>(source[x] >> 16);
    }
    std::memset(line + size_t{width} * 3, 0, stride - size_t{width} * 3);
  }
  return {};
}

}  // namespace engine
