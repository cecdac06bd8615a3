// Byte comparison with the sign convention that the engine's sorting and matching rely on.
#pragma once

#include <cstddef>
#include <cstdint>

namespace engine {

// 0 when the first `length` bytes are equal, else the difference of the first differing bytes taken as signed
// 8-bit values (so 0x80 sorts before 0x01).
inline int CompareBytes(const void* a, const void* b, size_t length) {
  const auto* x = static_cast<const uint8_t*>(a);
  const auto* y = static_cast<const uint8_t*>(b);
  for (size_t i = 0; i < length; ++i) {
    if (x[i] != y[i]) return static_cast<int8_t>(x[i]) - static_cast<int8_t>(y[i]);
  }
  return 0;
}

}  // namespace engine
