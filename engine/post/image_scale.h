// Bilinear scaling of 32-bit pixels (blue, green, red, reserved), in 8.8 fixed point.
#pragma once

#include <cstdint>
#include <span>

namespace engine {

// Scales a source_width x source_height picture into a destination of destination_width x destination_height
// pixels. The destination's reserved bytes are left as they are. Nothing is written when either size is empty or
// a span is shorter than its size says.
void ScaleImageBilinear(std::span<const uint32_t> source, uint32_t source_width, uint32_t source_height,
                        std::span<uint32_t> destination, uint32_t destination_width, uint32_t destination_height);

}  // namespace engine
