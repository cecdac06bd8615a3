// The file of a screen capture: a 32-bit BMP of the screen copy, rows bottom-up, named after the time it was taken.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/result.h"
#include "uefi/simple_file_system.h"
#include "uefi/types.h"

namespace setup {

inline constexpr size_t kBmpHeaderSize = 54;

// The 54 bytes before the pixels of a `width` by `height` picture of 32-bit pixels.
std::array<uint8_t, kBmpHeaderSize> ScreenBmpHeader(uint32_t width, uint32_t height);

// Writes the header and then the rows of `copy` (blue, green, red, alpha, `width` pixels a row, top row first) from
// the last to the first. Anything short of the whole count written is a failure: kVolumeFull for a short write.
base::Result<void> WriteBmpFile(uefi::FileProtocol& file, base::Bytes copy, uint32_t width, uint32_t height);

// "fs1:\190325140512.BMP" for volume "fs1:\" on 25 March 2019 at 14:05:12.
std::u16string CaptureFileName(std::u16string_view volume, const uefi::Time& time);

// Writes all of `bytes` at the file's position; a write that reports fewer bytes than asked is kVolumeFull.
base::Result<void> WriteWhole(uefi::FileProtocol& file, base::Bytes bytes);

}  // namespace setup
