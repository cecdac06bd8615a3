#include "engine/post/image_scale.h"

namespace engine {

namespace {

int64_t Channel(uint32_t pixel, unsigned shift) { return (pixel >> shift) & 0xFF; }

}  // namespace

void ScaleImageBilinear(std::span<const uint32_t> source, uint32_t source_width, uint32_t source_height,
                        std::span<uint32_t> destination, uint32_t destination_width, uint32_t destination_height) {
  // An empty picture on either side has no step to take: nothing is drawn rather than dividing by zero.
  if (source_width == 0 || source_height == 0 || destination_width == 0 || destination_height == 0) return;
  if (source.size() < uint64_t{source_width} * source_height) return;
  if (destination.size() < uint64_t{destination_width} * destination_height) return;
  const uint64_t step_x = uint64_t{source_width} * 256 / destination_width;
  const uint64_t step_y = uint64_t{source_height} * 256 / destination_height;
  for (uint32_t y = 0; y < destination_height; ++y) {
    const uint64_t sy = y * step_y;
    const uint64_t j = sy / 256;
    const int64_t fy = static_cast<int64_t>(sy % 256);
    const uint64_t j1 = j + 1 < source_height ? j + 1 : j;
    for (uint32_t x = 0; x < destination_width; ++x) {
      const uint64_t sx = x * step_x;
      const uint64_t i = sx / 256;
      const int64_t fx = static_cast<int64_t>(sx % 256);
      const uint64_t i1 = i + 1 < source_width ? i + 1 : i;
      const uint32_t p00 = source[j * source_width + i];
      const uint32_t p01 = source[j * source_width + i1];
      const uint32_t p10 = source[j1 * source_width + i];
      const uint32_t p11 = source[j1 * source_width + i1];
      uint32_t& out = destination[size_t{y} * destination_width + x];
      uint32_t result = out & 0xFF000000;
      for (unsigned shift = 0; shift < 24; shift += 8) {
        const int64_t top = Channel(p00, shift) * 256 + fx * (Channel(p01, shift) - Channel(p00, shift));
        const int64_t bottom = Channel(p10, shift) * 256 + fx * (Channel(p11, shift) - Channel(p10, shift));
        const int64_t value = (top * 256 + (bottom - top) * fy) >> 16;
        result |= static_cast<uint32_t>(value & 0xFF) << shift;
      }
      out = result;
    }
  }
}

}  // namespace engine
