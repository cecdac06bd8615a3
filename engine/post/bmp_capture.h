// A captured screen rectangle as an uncompressed 24-bit BMP file image: the picture that the boot-logo ACPI table
// points the operating system at.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "base/bytes.h"
#include "base/result.h"

namespace engine {

inline constexpr size_t kBmpHeaderSize = 54;

// Bytes a row of `width` pixels takes: three a pixel, padded to a multiple of four.
uint64_t BmpRowStride(uint32_t width);
// The whole file: header and rows. kOutOfResources when it would not fit in 32 bits.
base::Result<uint64_t> BmpFileSize(uint32_t width, uint32_t height);

// Writes the header and the pixels (rows top-down, blue-green-red-reserved) bottom-up into `out`, which must hold
// BmpFileSize bytes (kBufferTooSmall otherwise); padding bytes are written as 0.
base::Result<void> EncodeBmp24(std::span<const uint32_t> pixels, uint32_t width, uint32_t height,
                               base::MutableBytes out);

}  // namespace engine
